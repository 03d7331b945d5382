#include "engine/Physics/ViewFan.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Physics/FanKernels.h"
#include "engine/Physics/Lanes.h"

namespace Engine::detail {

FanScratch& ThreadFanScratch() {
  thread_local FanScratch scratch;
  return scratch;
}

namespace {

float BoundsDistance(const Vec3& p, const Aabb& b) {
  const float dx = Max(Max(b.Min.x - p.x, p.x - b.Max.x), 0.0f);
  const float dy = Max(Max(b.Min.y - p.y, p.y - b.Max.y), 0.0f);
  const float dz = Max(Max(b.Min.z - p.z, p.z - b.Max.z), 0.0f);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline void TestPrepared(const FanCandidate& c, const Ray& ray, BestHit& best) {
  const WorldShape& s = c.rec->shape;
  ShapeHit h;
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::AlignedBox:
      if (!RayAlignedBox(c.a, c.b, ray.inv, h)) return;
      best.Offer(h, *c.rec, c.slot);
      return;
    case ShapeKind::Box:
      hit = RayBox(s, c.a, ray.dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(c.a, ray.dir, s.radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(c.a, ray.dir, s.radius, s.halfSegment, h);
      break;
  }
  if (hit) best.Offer(h, *c.rec, c.slot);
}

// A direction on x/z with the given pseudo-angle (not of unit length).
Vec3 PseudoDirection(float a) {
  const int quadrant = std::clamp(int(a), 0, 3);
  const float f = a - float(quadrant);
  switch (quadrant) {
    case 0:
      return {1.0f - f, 0.0f, f};
    case 1:
      return {-f, 0.0f, 1.0f - f};
    case 2:
      return {f - 1.0f, 0.0f, -f};
    default:
      return {f, 0.0f, f - 1.0f};
  }
}

// The first x in [lo, hi] where `holds` fails (hi + 1 if none), for a `holds` that is true on a
// prefix of the range and false after it.
template <typename P>
int FirstFailing(int lo, int hi, P&& holds) {
  int count = hi - lo + 1;
  while (count > 0) {
    const int half = count / 2;
    if (holds(lo + half)) {
      lo += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return lo;
}

// Slack on the wedge's edges, in pseudo-angle units (about 1 degree): far more than the shapes'
// own angular slack, so the wedge never drops what their ranges would keep.
constexpr float kWedgeSlack = 1e-2f;

}  // namespace

template <typename F>
bool WorldData::GatherInWedge(const Vec3& o, const Aabb& region, int minBin, int maxBin,
                              std::vector<uint32_t>& seen, uint32_t& stamp, F&& visit) const {
  // A fan narrower than a half turn sees only the wedge between its first and last bins: the
  // grid cells wholly outside it hold nothing the rays can meet, which for a long forward fan
  // is most of the square around its origin. Wider fans take the whole square.
  const float a0 = float(minBin) / kBinScale - kWedgeSlack;
  const float a1 = float(maxBin + 1) / kBinScale + kWedgeSlack;
  if (!(a1 - a0 < 1.9f) || grid.EmptyGrid()) return false;
  const Vec3 e0 = PseudoDirection(a0 < 0.0f ? a0 + 4.0f : a0);
  const Vec3 e1 = PseudoDirection(a1 >= 4.0f ? a1 - 4.0f : a1);
  // A shape filed in several visited cells is taken once.
  // Sized with the fan's scratch; a caller's own list may still be short.
  if (seen.size() < records.size()) seen.resize(records.capacity(), 0);
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  const CellRect q = grid.Cover(region.Min.x, region.Min.z, region.Max.x, region.Max.z);
  const float cs = grid.CellSize();
  // Inside the wedge is to the left of e0 and to the right of e1 (turning from +x to +z); a
  // cell with no corner on the inner side of one edge lies wholly outside. Along a row each
  // test is monotone in x (every corner's side moves the same way as the cell does, rounding
  // included), so the cells that pass both are one run, found by bisection at its two ends
  // rather than by testing every cell of the square: the same cells, in the same order.
  auto left = [](const Vec3& e, float px, float pz) { return e.x * pz - e.z * px; };
  for (int z = q.z0; z <= q.z1; ++z) {
    const float z0 = float(z) * cs - o.z;
    const float z1 = z0 + cs;
    auto inside0 = [&](int x) {
      const float x0 = float(x) * cs - o.x;
      const float x1 = x0 + cs;
      const float l0 = std::max(std::max(left(e0, x0, z0), left(e0, x1, z0)),
                                std::max(left(e0, x0, z1), left(e0, x1, z1)));
      return !(l0 < 0.0f);
    };
    auto inside1 = [&](int x) {
      const float x0 = float(x) * cs - o.x;
      const float x1 = x0 + cs;
      const float l1 = std::min(std::min(left(e1, x0, z0), left(e1, x1, z0)),
                                std::min(left(e1, x0, z1), left(e1, x1, z1)));
      return !(l1 > 0.0f);
    };
    int xa = q.x0;
    int xb = q.x1;
    // An edge leaning towards +z keeps the cells to its -x side, one leaning away the +x side.
    auto clip = [&](auto inside, bool keepsLow, bool constant) {
      if (xa > xb) return;
      if (constant) {
        if (!inside(xa)) xb = xa - 1;
        return;
      }
      if (keepsLow) {
        xb = FirstFailing(xa, xb, inside) - 1;
      } else {
        xa = FirstFailing(xa, xb, [&](int x) { return !inside(x); });
      }
    };
    clip(inside0, e0.z > 0.0f, e0.z == 0.0f);
    clip(inside1, e1.z < 0.0f, e1.z == 0.0f);
    for (int x = xa; x <= xb; ++x)
      for (uint32_t slot : grid.Cell(x, z)) {
        if (seen[slot] == stamp) continue;
        seen[slot] = stamp;
        visit(slot);
      }
  }
  for (uint32_t slot : unfiled) visit(slot);
  return true;
}

namespace {

// The range of bins a fan's rays fill (bin 0 alone for vertical rays only).
std::pair<int, int> FanBins(const FanRaySummary& summary) {
  if (summary.maxBin < summary.minBin) return {0, 0};
  return {summary.minBin, summary.maxBin};
}

// The shapes within a fan's reach and in its angles, into s.cands nearest first (ties to the
// lower id), each with the bins it is seen in. Vertical rays, which have no angle, test every
// candidate and so keep them all.
void GatherFanCandidates(const WorldData& w, const Vec3& o, float reach, LayerSet layers,
                         QueryTriggers triggers, const FanRaySummary& summary, FanScratch& s) {
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.anySloped;
  const bool anyVertical = summary.anyVertical;
  const int bins = maxBin - minBin + 1;
  const auto& records = w.records;
  // Angular extent of each shape's footprint on x/z, as bin ranges (relative to minBin).
  auto setRange = [&](FanCandidate& c, int k, float a0, float a1) {
    const int lo = BinOf(a0) > minBin ? BinOf(a0) : minBin;
    const int hi = BinOf(a1) < maxBin ? BinOf(a1) : maxBin;
    c.binLo[k] = lo - minBin;
    c.binHi[k] = hi - minBin;
  };
  auto setRanges = [&](FanCandidate& c) {
    c.binLo[0] = c.binLo[1] = 0;
    c.binHi[0] = c.binHi[1] = -1;
    const Aabb& b = c.rec->shape.bounds;
    if (o.x >= b.Min.x - kFootprintSlack && o.x <= b.Max.x + kFootprintSlack &&
        o.z >= b.Min.z - kFootprintSlack && o.z <= b.Max.z + kFootprintSlack) {
      c.binHi[0] = bins - 1;
    } else {
      const float x0 = b.Min.x - o.x, x1 = b.Max.x - o.x;
      const float z0 = b.Min.z - o.z, z1 = b.Max.z - o.z;
      // Seen from outside, a box's footprint spans less than a half turn between two of its
      // corners, fixed by where the origin lies: to its +x, -x or neither side, and its +z, -z
      // or neither. The first corner is the one furthest clockwise (lowest pseudo-angle).
      const bool right = x0 > 0.0f, left = x1 < 0.0f;
      const bool above = z0 > 0.0f, below = z1 < 0.0f;
      float cwX, cwZ, ccwX, ccwZ;
      if (right) {
        cwX = above ? x1 : x0;
        cwZ = z0;
        ccwX = below ? x1 : x0;
        ccwZ = z1;
      } else if (left) {
        cwX = below ? x0 : x1;
        cwZ = z1;
        ccwX = above ? x0 : x1;
        ccwZ = z0;
      } else {
        cwX = above ? x1 : x0;
        cwZ = above ? z0 : z1;
        ccwX = above ? x0 : x1;
        ccwZ = cwZ;
      }
      const float a0 = PseudoAngle(cwX, cwZ) - kAngleSlack;
      float a1 = PseudoAngle(ccwX, ccwZ) + kAngleSlack;
      // Spanning the zero of the pseudo-angle, the range ends past a full turn.
      if (a1 < a0 + 2.0f * kAngleSlack) a1 += 4.0f;
      if (a0 < 0.0f) {
        setRange(c, 0, 0.0f, a1);
        setRange(c, 1, a0 + 4.0f, 4.0f);
      } else if (a1 >= 4.0f) {
        setRange(c, 0, 0.0f, a1 - 4.0f);
        setRange(c, 1, a0, 4.0f);
      } else {
        setRange(c, 0, a0, a1);
      }
    }
    return c.binLo[0] <= c.binHi[0] || c.binLo[1] <= c.binHi[1];
  };

  // Gather the shapes within reach and in the fan's angles. Vertical rays, which have no angle,
  // test every candidate and so keep them all.
  s.cands.clear();
  const float limit = reach + SafetyMargin(reach);
  const Aabb region{o - Vec3(reach), o + Vec3(reach)};
  auto gather = [&](uint32_t slot) {
    const ShapeRecord& r = records[slot];
    if (!w.Accepts(r, layers, triggers)) return;
    const float near = BoundsDistance(o, r.shape.bounds);
    if (near > limit) return;
    FanCandidate c;
    c.rec = &r;
    c.slot = slot;
    c.entry = FanEntry{near, 0.0f, 0.0f, 0.0f, 0.0f, r.id, 0, FanTest::Full};
    switch (r.shape.kind) {
      case ShapeKind::AlignedBox:
        c.a = r.shape.lo - o;
        c.b = r.shape.hi - o;
        c.entry.loX = c.a.x;
        c.entry.hiX = c.b.x;
        c.entry.loZ = c.a.z;
        c.entry.hiZ = c.b.z;
        if (c.a.y < 0.0f && c.b.y > 0.0f)
          c.entry.test = FanTest::Flat;
        else if (c.a.y > 0.0f || c.b.y < 0.0f)
          c.entry.test = FanTest::Never;
        break;
      case ShapeKind::Box:
        c.a = BoxLocalOrigin(r.shape, o);
        c.b = Vec3(0.0f);
        break;
      case ShapeKind::Sphere:
      case ShapeKind::Capsule:
        c.a = o - r.shape.center;
        c.b = Vec3(0.0f);
        break;
    }
    // With every ray flat, a box above or below the origin can be left out altogether.
    if (c.entry.test == FanTest::Never && !anySloped) return;
    if (!setRanges(c) && !anyVertical) return;
    s.cands.push_back(c);
  };
  if (anyVertical || !w.GatherInWedge(o, region, minBin, maxBin, s.seen, s.stamp, gather))
    w.ForEachNear(region, gather, false);
  // Every fan meets every moving shape, and most are on layers it does not look at: turned
  // away here rather than each through a call.
  for (uint32_t slot : w.moving)
    if (w.Accepts(records[slot], layers, triggers)) gather(slot);
  std::sort(s.cands.begin(), s.cands.end(), [](const FanCandidate& x, const FanCandidate& y) {
    return x.entry.nearDist < y.entry.nearDist ||
           (x.entry.nearDist == y.entry.nearDist && x.rec->id < y.rec->id);
  });
}

}  // namespace

// All commands share origin, distance, layers and trigger rule. The shapes within reach are
// gathered once and filed by the angle at which they are seen from the origin; each ray then
// tests only the shapes of its angle bin, nearest first, and stops as soon as the next one
// starts beyond its best hit. The culling is conservative, so the answer is the exact one.
SHARD_HOT_LOOP_BODY void WorldData::RaycastFanBody(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  const Vec3 o = commands[0].Origin;
  const float reach = commands[0].Distance;
  const LayerSet layers = commands[0].LayerMask;
  const QueryTriggers triggers = commands[0].Triggers;
  // What PrepareRay checks of origin and distance holds for the whole fan or for none of it.
  if (!(reach >= 0.0f) || !std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) {
    std::fill(results.begin(), results.end(), RaycastHit{});
    return;
  }
  FanScratch& s = ThreadFanScratch();
  s.Reserve(n, records.capacity());

  // Rays are filed in fixed bins of the full circle of pseudo-angle; only the bins between the
  // lowest and highest one used are built.
  const FanPath path = WidestFanPath();
  const FanRaySummary summary = PrepareFanRays(path, CommandRays{commands}, s);
  if (summary.valid == 0) {
    std::fill(results.begin(), results.end(), RaycastHit{});
    return;
  }
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.anySloped;
  const bool anyVertical = summary.anyVertical;
  const int bins = maxBin - minBin + 1;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);

#if defined(__SSE2__)
  // Every ray flat and every shape an aligned box: shape by shape over the rays it can meet.
  if (summary.valid == n && !anySloped && !anyVertical &&
      std::none_of(s.cands.begin(), s.cands.end(),
                   [](const FanCandidate& c) { return c.entry.test == FanTest::Full; }) &&
      CastFlatFan(path, s, n, summary, minBin, reach)) {
    WriteFlatHits(path, s, n, o, results);
    return;
  }
#endif

  s.binStart.assign(size_t(bins) + 2, 0);
  uint32_t* start = s.binStart.data();
  s.colliders.resize(s.cands.size());
  for (uint32_t ci = 0; ci < s.cands.size(); ++ci) {
    FanCandidate& c = s.cands[ci];
    c.entry.cand = ci;
    s.colliders[ci] = c.rec->collider;
    // Counted as differences (+1 where a range starts, -1 past its end): wide ranges of near
    // shapes cost two writes, not one per bin.
    for (int k = 0; k < 2; ++k) {
      if (c.binHi[k] < c.binLo[k]) continue;
      ++start[c.binLo[k] + 1];
      --start[c.binHi[k] + 2];
    }
  }
  // Differences to counts, counts to starts.
  for (int bin = 1; bin <= bins; ++bin) start[bin + 1] += start[bin];
  for (int bin = 0; bin < bins; ++bin) start[bin + 1] += start[bin];
  s.binCursor.assign(s.binStart.begin(), s.binStart.begin() + bins);
  s.ReserveEntries(start[bins]);
  // Candidates go in nearest first, so each bin keeps that order.
  FanEntry* entries = s.entries.data();
  uint32_t* cursor = s.binCursor.data();
  for (const FanCandidate& c : s.cands)
    for (int k = 0; k < 2; ++k)
      for (int bin = c.binLo[k]; bin <= c.binHi[k]; ++bin) entries[cursor[bin]++] = c.entry;

  const FanCandidate* cands = s.cands.data();
  auto castOne = [&](size_t i) {
    const int rayBin = s.rayBin[i];
    if (rayBin == -2) {
      results[i] = RaycastHit{};
      return;
    }
    // Only the full tests and the hit need the ray as a whole; the flat test reads two floats.
    auto makeRay = [&] {
      Ray ray;
      ray.origin = o;
      ray.dir = Vec3(s.dirX[i], s.dirY[i], s.dirZ[i]);
      ray.inv = Vec3(s.invX[i], s.invY[i], s.invZ[i]);
      ray.maxT = reach;
      return ray;
    };
    BestHit best;
    best.t = reach;
    float stop = best.t + SafetyMargin(best.t);
    if (rayBin == -1) {
      for (size_t ci = 0; ci < s.cands.size(); ++ci) {
        if (cands[ci].entry.nearDist > stop) break;
        TestPrepared(cands[ci], makeRay(), best);
        stop = best.t + SafetyMargin(best.t);
      }
    } else {
      const int bin = rayBin - minBin;
      const FanEntry* e = entries + start[bin];
      const FanEntry* const end = entries + start[bin + 1];
      const float ix = s.invX[i];
      const float iz = s.invZ[i];
      if (std::fabs(s.invY[i]) == kInfinity) {
        for (; e != end; ++e) {
          if (e->nearDist > stop) break;
          if (e->test == FanTest::Flat) {
            // Slab's own steps for x and z; its y step changes nothing here.
            float t1 = e->loX * ix;
            float t2 = e->hiX * ix;
            bool order = t1 < t2;
            float tn = -kInfinity;
            float tf = kInfinity;
            int axis = -1;
            float a = order ? t1 : t2;
            float b = order ? t2 : t1;
            if (a > tn) {
              tn = a;
              axis = 0;
            }
            if (b < tf) tf = b;
            t1 = e->loZ * iz;
            t2 = e->hiZ * iz;
            order = t1 < t2;
            a = order ? t1 : t2;
            b = order ? t2 : t1;
            if (a > tn) {
              tn = a;
              axis = 2;
            }
            if (b < tf) tf = b;
            if (!(tn <= tf && tn >= 0.0f && axis >= 0)) continue;
            if (tn < best.t || (tn == best.t && (!best.found || e->id < best.id))) {
              best.t = tn;
              best.normal = Vec3(0.0f);
              best.normal[axis] = (axis == 0 ? ix : iz) > 0.0f ? -1.0f : 1.0f;
              best.slot = cands[e->cand].slot;
              best.id = e->id;
              best.found = true;
              stop = best.t + SafetyMargin(best.t);
            }
          } else if (e->test == FanTest::Full) {
            TestPrepared(cands[e->cand], makeRay(), best);
            stop = best.t + SafetyMargin(best.t);
          }
        }
      } else {
        for (; e != end; ++e) {
          if (e->nearDist > stop) break;
          TestPrepared(cands[e->cand], makeRay(), best);
          stop = best.t + SafetyMargin(best.t);
        }
      }
    }
    if (best.found) {
      WriteHit(makeRay(), best, results[i]);
    } else {
      results[i] = RaycastHit{};
    }
  };

  size_t i = 0;
#if defined(__SSE2__)
  // Four neighbouring flat rays at a time, when they fall in one bin or two adjacent ones and
  // every shape there takes the flat test: each lane walks both bins' shapes until the next one
  // starts beyond the farthest lane's best hit, so it tests at least what it would alone, and
  // extra shapes cannot change a closest hit. Each lane does the scalar loop's operations. Four
  // lanes on every CPU: eight neighbouring rays of a view fan span more than two bins.
  using L = Lanes<4>;
  using F = L::F;
  using I = L::I;
  bool anyFull = false;
  for (const FanCandidate& c : s.cands) anyFull |= c.entry.test == FanTest::Full;
  if (!anyFull) {
    const F minusInf = L::Set(-kInfinity);
    const F plusInf = L::Set(kInfinity);
    const F zero = L::Zero();
    const F allOnes = L::AsF(L::SetI(-1));
    const F marginBase = L::Set(1e-3f);
    const F marginScale = L::Set(1e-5f);
    const I idBias = L::SetI(int32_t(0x80000000u));
    const float firstStop = reach + SafetyMargin(reach);
    for (; i + 4 <= n; i += 4) {
      const int* rb = &s.rayBin[i];
      const int lo = std::min(std::min(rb[0], rb[1]), std::min(rb[2], rb[3]));
      const int hi = std::max(std::max(rb[0], rb[1]), std::max(rb[2], rb[3]));
      const bool flat =
          std::fabs(s.invY[i]) == kInfinity && std::fabs(s.invY[i + 1]) == kInfinity &&
          std::fabs(s.invY[i + 2]) == kInfinity && std::fabs(s.invY[i + 3]) == kInfinity;
      if (lo < 0 || hi - lo > 1 || !flat) {
        for (size_t k = 0; k < 4; ++k) castOne(i + k);
        continue;
      }
      const F ix = L::Load(&s.invX[i]);
      const F iz = L::Load(&s.invZ[i]);
      F bestT = L::Set(reach);
      F found = zero;
      F alongZ = zero;  // the hit face is a z face
      I bestId = L::SetI(0);
      I bestCand = L::SetI(0);
      float maxStop = firstStop;
      for (int bin = lo - minBin; bin <= hi - minBin; ++bin) {
        const FanEntry* const end = entries + start[bin + 1];
        for (const FanEntry* e = entries + start[bin]; e != end; ++e) {
          if (e->nearDist > maxStop) break;
          if (e->test != FanTest::Flat) continue;  // Never: flat rays pass above or below it
          // Min and Max return their second operand unless the compare holds, which is the
          // scalar loop's ternaries, NaN and signed zeros included, without the mask blends.
          F t1 = L::Mul(L::Set(e->loX), ix);
          F t2 = L::Mul(L::Set(e->hiX), ix);
          F a = L::Min(t1, t2);
          F b = L::Max(t2, t1);
          const F xWins = L::Gt(a, minusInf);
          F tn = L::Max(a, minusInf);
          F tf = L::Min(b, plusInf);
          t1 = L::Mul(L::Set(e->loZ), iz);
          t2 = L::Mul(L::Set(e->hiZ), iz);
          a = L::Min(t1, t2);
          b = L::Max(t2, t1);
          const F zWins = L::Gt(a, tn);
          tn = L::Max(a, tn);
          tf = L::Min(b, tf);
          const F hit = L::And(L::And(L::Le(tn, tf), L::Ge(tn, zero)), L::Or(xWins, zWins));
          const I id = L::SetI(int32_t(e->id));
          const F idLess = L::AsF(L::GtI(L::XorI(bestId, idBias), L::XorI(id, idBias)));
          const F better = L::And(
              hit, L::Or(L::Lt(tn, bestT),
                         L::And(L::Eq(tn, bestT), L::Or(L::AndNot(found, allOnes), idLess))));
          if (L::MoveMask(better) == 0) continue;
          const I betterI = L::AsI(better);
          bestT = L::Select(better, tn, bestT);
          found = L::Or(found, better);
          alongZ = L::Select(better, zWins, alongZ);
          bestId = L::SelectI(betterI, id, bestId);
          bestCand = L::SelectI(betterI, L::SetI(int32_t(e->cand)), bestCand);
          const F stop = L::Add(bestT, L::Add(marginBase, L::Mul(marginScale, bestT)));
          float stops[4];
          L::Store(stops, stop);
          maxStop = std::max(std::max(stops[0], stops[1]), std::max(stops[2], stops[3]));
        }
      }
      // The hits' points and normals four-wide too: o + dir * t in the same two operations.
      float t[4];
      float px[4], py[4], pz[4];
      float nx[4], nz[4];
      int32_t cand[4];
      L::Store(t, bestT);
      L::Store(px, L::Add(L::Set(o.x), L::Mul(L::Load(&s.dirX[i]), bestT)));
      L::Store(py, L::Add(L::Set(o.y), L::Mul(L::Load(&s.dirY[i]), bestT)));
      L::Store(pz, L::Add(L::Set(o.z), L::Mul(L::Load(&s.dirZ[i]), bestT)));
      const F minusOne = L::Set(-1.0f);
      const F plusOne = L::Set(1.0f);
      const F nX = L::Select(L::Gt(ix, zero), minusOne, plusOne);
      const F nZ = L::Select(L::Gt(iz, zero), minusOne, plusOne);
      L::Store(nx, L::AndNot(alongZ, nX));
      L::Store(nz, L::And(alongZ, nZ));
      L::StoreI(cand, bestCand);
      const int foundMask = L::MoveMask(found);
      for (int k = 0; k < 4; ++k) {
        RaycastHit& out = results[i + size_t(k)];
        if (!(foundMask & (1 << k))) {
          out = RaycastHit{};
          continue;
        }
        out.Point = Vec3(px[k], py[k], pz[k]);
        out.Normal = Vec3(nx[k], 0.0f, nz[k]);
        out.Distance = t[k];
        out.Collider = s.colliders[size_t(cand[k])];
      }
    }
  }
#endif
  for (; i < n; ++i) castOne(i);
}

// RaycastFanBody's flat case for a fan given as directions on x and z, answered with the rays'
// ends: the same preparation, gathering and shape-by-shape cast, so the same best hits.
SHARD_HOT_LOOP_BODY bool WorldData::FlatFanEndsBody(const Vec3& o, float reach, LayerSet layers,
                                                    QueryTriggers triggers, const float* dirX,
                                                    const float* dirZ, size_t n, float* endX,
                                                    float* endY, float* endZ) const {
#if defined(__SSE2__)
  // A run this short is cast ray by ray in a batch; what the batch refuses it answers with
  // misses, which the general path gives as well.
  if (n < kMinFanRays || !(reach >= 0.0f) || !std::isfinite(o.x) || !std::isfinite(o.y) ||
      !std::isfinite(o.z))
    return false;
  FanScratch& s = ThreadFanScratch();
  s.Reserve(n, records.capacity());
  const FlatRays rays{dirX, dirZ, n, o, reach};
  const FanPath path = WidestFanPath();
  const FanRaySummary summary = PrepareFanRays(path, rays, s);
  if (summary.valid != n || summary.anySloped || summary.anyVertical) return false;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);
  if (std::any_of(s.cands.begin(), s.cands.end(),
                  [](const FanCandidate& c) { return c.entry.test == FanTest::Full; }) ||
      !CastFlatFan(path, s, n, summary, FanBins(summary).first, reach))
    return false;
  WriteFlatEnds(path, s, rays, endX, endY, endZ);
  return true;
#else
  (void)o, (void)reach, (void)layers, (void)triggers, (void)dirX, (void)dirZ, (void)n;
  (void)endX, (void)endY, (void)endZ;
  return false;
#endif
}

SHARD_HOT_LOOP_AVX2 bool WorldData::FlatFanEndsAvx2(const Vec3& o, float reach, LayerSet layers,
                                                    QueryTriggers triggers, const float* dirX,
                                                    const float* dirZ, size_t n, float* endX,
                                                    float* endY, float* endZ) const {
  return FlatFanEndsBody(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
}

bool WorldData::FlatFanEnds(const Vec3& o, float reach, LayerSet layers, QueryTriggers triggers,
                            const float* dirX, const float* dirZ, size_t n, float* endX,
                            float* endY, float* endZ) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2())
    return FlatFanEndsAvx2(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
#endif
  return FlatFanEndsBody(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
}

SHARD_HOT_LOOP_AVX2 void WorldData::RaycastFanAvx2(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  RaycastFanBody(commands, results);
}

void WorldData::RaycastFan(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2()) return RaycastFanAvx2(commands, results);
#endif
  RaycastFanBody(commands, results);
}

}  // namespace Engine::detail

namespace Engine {

// Defined with the fans it runs: the batch's own entry is in PhysicsWorld.cpp.
bool PhysicsWorld::RaycastFlatFanEnds(Vec3 origin, float distance, LayerSet layers,
                                      QueryTriggers triggers, std::span<const float> dirX,
                                      std::span<const float> dirZ, std::span<float> endX,
                                      std::span<float> endY, std::span<float> endZ) const {
  const size_t n = dirX.size();
  if (dirZ.size() != n || endX.size() != n || endY.size() != n || endZ.size() != n) return false;
  return _data->FlatFanEnds(origin, distance, layers, triggers, dirX.data(), dirZ.data(), n,
                            endX.data(), endY.data(), endZ.data());
}

}  // namespace Engine
