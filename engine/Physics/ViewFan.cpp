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
  const WorldShape& s = c.Rec->Shape;
  ShapeHit h;
  bool hit = false;
  switch (s.Kind) {
    case ShapeKind::AlignedBox:
      if (!RayAlignedBox(c.A, c.B, ray.Inv, h)) return;
      best.Offer(h, *c.Rec, c.Slot);
      return;
    case ShapeKind::Box:
      hit = RayBox(s, c.A, ray.Dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(c.A, ray.Dir, s.Radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(c.A, ray.Dir, s.Radius, s.HalfSegment, h);
      break;
  }
  if (hit) best.Offer(h, *c.Rec, c.Slot);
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
  if (!(a1 - a0 < 1.9f) || Grid.EmptyGrid()) return false;
  const Vec3 e0 = PseudoDirection(a0 < 0.0f ? a0 + 4.0f : a0);
  const Vec3 e1 = PseudoDirection(a1 >= 4.0f ? a1 - 4.0f : a1);
  // A shape filed in several visited cells is taken once.
  // Sized with the fan's scratch; a caller's own list may still be short.
  if (seen.size() < Records.size()) seen.resize(Records.capacity(), 0);
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  const CellRect q = Grid.Cover(region.Min.x, region.Min.z, region.Max.x, region.Max.z);
  const float cs = Grid.CellSize();
  // Inside the wedge is to the left of e0 and to the right of e1 (turning from +x to +z); a
  // cell with no corner on the inner side of one edge lies wholly outside. Along a row each
  // test is monotone in x (every corner's side moves the same way as the cell does, rounding
  // included), so the cells that pass both are one run, found by bisection at its two ends
  // rather than by testing every cell of the square: the same cells, in the same order.
  auto left = [](const Vec3& e, float px, float pz) { return e.x * pz - e.z * px; };
  for (int z = q.Z0; z <= q.Z1; ++z) {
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
    int xa = q.X0;
    int xb = q.X1;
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
      for (uint32_t slot : Grid.Cell(x, z)) {
        if (seen[slot] == stamp) continue;
        seen[slot] = stamp;
        visit(slot);
      }
  }
  for (uint32_t slot : Unfiled) visit(slot);
  return true;
}

namespace {

// The range of bins a fan's rays fill (bin 0 alone for vertical rays only).
std::pair<int, int> FanBins(const FanRaySummary& summary) {
  if (summary.MaxBin < summary.MinBin) return {0, 0};
  return {summary.MinBin, summary.MaxBin};
}

// The shapes within a fan's reach and in its angles, into s.cands nearest first (ties to the
// lower id), each with the bins it is seen in. Vertical rays, which have no angle, test every
// candidate and so keep them all.
void GatherFanCandidates(const WorldData& w, const Vec3& o, float reach, LayerSet layers,
                         QueryTriggers triggers, const FanRaySummary& summary, FanScratch& s) {
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.AnySloped;
  const bool anyVertical = summary.AnyVertical;
  const int bins = maxBin - minBin + 1;
  const auto& records = w.Records;
  // Angular extent of each shape's footprint on x/z, as bin ranges (relative to minBin).
  auto setRange = [&](FanCandidate& c, int k, float a0, float a1) {
    const int lo = BinOf(a0) > minBin ? BinOf(a0) : minBin;
    const int hi = BinOf(a1) < maxBin ? BinOf(a1) : maxBin;
    c.BinLo[k] = lo - minBin;
    c.BinHi[k] = hi - minBin;
  };
  auto setRanges = [&](FanCandidate& c) {
    c.BinLo[0] = c.BinLo[1] = 0;
    c.BinHi[0] = c.BinHi[1] = -1;
    const Aabb& b = c.Rec->Shape.Bounds;
    if (o.x >= b.Min.x - kFootprintSlack && o.x <= b.Max.x + kFootprintSlack &&
        o.z >= b.Min.z - kFootprintSlack && o.z <= b.Max.z + kFootprintSlack) {
      c.BinHi[0] = bins - 1;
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
    return c.BinLo[0] <= c.BinHi[0] || c.BinLo[1] <= c.BinHi[1];
  };

  // Gather the shapes within reach and in the fan's angles. Vertical rays, which have no angle,
  // test every candidate and so keep them all.
  s.Cands.clear();
  const float limit = reach + SafetyMargin(reach);
  const Aabb region{o - Vec3(reach), o + Vec3(reach)};
  auto gather = [&](uint32_t slot) {
    const ShapeRecord& r = records[slot];
    if (!w.Accepts(r, layers, triggers)) return;
    const float near = BoundsDistance(o, r.Shape.Bounds);
    if (near > limit) return;
    FanCandidate c;
    c.Rec = &r;
    c.Slot = slot;
    c.Entry = FanEntry{near, 0.0f, 0.0f, 0.0f, 0.0f, r.Id, 0, FanTest::Full};
    switch (r.Shape.Kind) {
      case ShapeKind::AlignedBox:
        c.A = r.Shape.Lo - o;
        c.B = r.Shape.Hi - o;
        c.Entry.LoX = c.A.x;
        c.Entry.HiX = c.B.x;
        c.Entry.LoZ = c.A.z;
        c.Entry.HiZ = c.B.z;
        if (c.A.y < 0.0f && c.B.y > 0.0f)
          c.Entry.Test = FanTest::Flat;
        else if (c.A.y > 0.0f || c.B.y < 0.0f)
          c.Entry.Test = FanTest::Never;
        break;
      case ShapeKind::Box:
        c.A = BoxLocalOrigin(r.Shape, o);
        c.B = Vec3(0.0f);
        break;
      case ShapeKind::Sphere:
      case ShapeKind::Capsule:
        c.A = o - r.Shape.Center;
        c.B = Vec3(0.0f);
        break;
    }
    // With every ray flat, a box above or below the origin can be left out altogether.
    if (c.Entry.Test == FanTest::Never && !anySloped) return;
    if (!setRanges(c) && !anyVertical) return;
    s.Cands.push_back(c);
  };
  if (anyVertical || !w.GatherInWedge(o, region, minBin, maxBin, s.Seen, s.Stamp, gather))
    w.ForEachNear(region, gather, false);
  // Every fan meets every moving shape, and most are on layers it does not look at: turned
  // away here rather than each through a call.
  for (uint32_t slot : w.Moving)
    if (w.Accepts(records[slot], layers, triggers)) gather(slot);
  std::sort(s.Cands.begin(), s.Cands.end(), [](const FanCandidate& x, const FanCandidate& y) {
    return x.Entry.NearDist < y.Entry.NearDist ||
           (x.Entry.NearDist == y.Entry.NearDist && x.Rec->Id < y.Rec->Id);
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
  s.Reserve(n, Records.capacity());

  // Rays are filed in fixed bins of the full circle of pseudo-angle; only the bins between the
  // lowest and highest one used are built.
  const FanPath path = WidestFanPath();
  const FanRaySummary summary = PrepareFanRays(path, CommandRays{commands}, s);
  if (summary.Valid == 0) {
    std::fill(results.begin(), results.end(), RaycastHit{});
    return;
  }
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.AnySloped;
  const bool anyVertical = summary.AnyVertical;
  const int bins = maxBin - minBin + 1;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);

#if defined(__SSE2__)
  // Every ray flat and every shape an aligned box: shape by shape over the rays it can meet.
  if (summary.Valid == n && !anySloped && !anyVertical &&
      std::none_of(s.Cands.begin(), s.Cands.end(),
                   [](const FanCandidate& c) { return c.Entry.Test == FanTest::Full; }) &&
      CastFlatFan(path, s, n, summary, minBin, reach)) {
    WriteFlatHits(path, s, n, o, results);
    return;
  }
#endif

  s.BinStart.assign(size_t(bins) + 2, 0);
  uint32_t* start = s.BinStart.data();
  s.Colliders.resize(s.Cands.size());
  for (uint32_t ci = 0; ci < s.Cands.size(); ++ci) {
    FanCandidate& c = s.Cands[ci];
    c.Entry.Cand = ci;
    s.Colliders[ci] = c.Rec->Collider;
    // Counted as differences (+1 where a range starts, -1 past its end): wide ranges of near
    // shapes cost two writes, not one per bin.
    for (int k = 0; k < 2; ++k) {
      if (c.BinHi[k] < c.BinLo[k]) continue;
      ++start[c.BinLo[k] + 1];
      --start[c.BinHi[k] + 2];
    }
  }
  // Differences to counts, counts to starts.
  for (int bin = 1; bin <= bins; ++bin) start[bin + 1] += start[bin];
  for (int bin = 0; bin < bins; ++bin) start[bin + 1] += start[bin];
  s.BinCursor.assign(s.BinStart.begin(), s.BinStart.begin() + bins);
  s.ReserveEntries(start[bins]);
  // Candidates go in nearest first, so each bin keeps that order.
  FanEntry* entries = s.Entries.data();
  uint32_t* cursor = s.BinCursor.data();
  for (const FanCandidate& c : s.Cands)
    for (int k = 0; k < 2; ++k)
      for (int bin = c.BinLo[k]; bin <= c.BinHi[k]; ++bin) entries[cursor[bin]++] = c.Entry;

  const FanCandidate* cands = s.Cands.data();
  auto castOne = [&](size_t i) {
    const int rayBin = s.RayBin[i];
    if (rayBin == -2) {
      results[i] = RaycastHit{};
      return;
    }
    // Only the full tests and the hit need the ray as a whole; the flat test reads two floats.
    auto makeRay = [&] {
      Ray ray;
      ray.Origin = o;
      ray.Dir = Vec3(s.DirX[i], s.DirY[i], s.DirZ[i]);
      ray.Inv = Vec3(s.InvX[i], s.InvY[i], s.InvZ[i]);
      ray.MaxT = reach;
      return ray;
    };
    BestHit best;
    best.T = reach;
    float stop = best.T + SafetyMargin(best.T);
    if (rayBin == -1) {
      for (size_t ci = 0; ci < s.Cands.size(); ++ci) {
        if (cands[ci].Entry.NearDist > stop) break;
        TestPrepared(cands[ci], makeRay(), best);
        stop = best.T + SafetyMargin(best.T);
      }
    } else {
      const int bin = rayBin - minBin;
      const FanEntry* e = entries + start[bin];
      const FanEntry* const end = entries + start[bin + 1];
      const float ix = s.InvX[i];
      const float iz = s.InvZ[i];
      if (std::fabs(s.InvY[i]) == kInfinity) {
        for (; e != end; ++e) {
          if (e->NearDist > stop) break;
          if (e->Test == FanTest::Flat) {
            // Slab's own steps for x and z; its y step changes nothing here.
            float t1 = e->LoX * ix;
            float t2 = e->HiX * ix;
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
            t1 = e->LoZ * iz;
            t2 = e->HiZ * iz;
            order = t1 < t2;
            a = order ? t1 : t2;
            b = order ? t2 : t1;
            if (a > tn) {
              tn = a;
              axis = 2;
            }
            if (b < tf) tf = b;
            if (!(tn <= tf && tn >= 0.0f && axis >= 0)) continue;
            if (tn < best.T || (tn == best.T && (!best.Found || e->Id < best.Id))) {
              best.T = tn;
              best.Normal = Vec3(0.0f);
              best.Normal[axis] = (axis == 0 ? ix : iz) > 0.0f ? -1.0f : 1.0f;
              best.Slot = cands[e->Cand].Slot;
              best.Id = e->Id;
              best.Found = true;
              stop = best.T + SafetyMargin(best.T);
            }
          } else if (e->Test == FanTest::Full) {
            TestPrepared(cands[e->Cand], makeRay(), best);
            stop = best.T + SafetyMargin(best.T);
          }
        }
      } else {
        for (; e != end; ++e) {
          if (e->NearDist > stop) break;
          TestPrepared(cands[e->Cand], makeRay(), best);
          stop = best.T + SafetyMargin(best.T);
        }
      }
    }
    if (best.Found) {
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
  for (const FanCandidate& c : s.Cands) anyFull |= c.Entry.Test == FanTest::Full;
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
      const int* rb = &s.RayBin[i];
      const int lo = std::min(std::min(rb[0], rb[1]), std::min(rb[2], rb[3]));
      const int hi = std::max(std::max(rb[0], rb[1]), std::max(rb[2], rb[3]));
      const bool flat =
          std::fabs(s.InvY[i]) == kInfinity && std::fabs(s.InvY[i + 1]) == kInfinity &&
          std::fabs(s.InvY[i + 2]) == kInfinity && std::fabs(s.InvY[i + 3]) == kInfinity;
      if (lo < 0 || hi - lo > 1 || !flat) {
        for (size_t k = 0; k < 4; ++k) castOne(i + k);
        continue;
      }
      const F ix = L::Load(&s.InvX[i]);
      const F iz = L::Load(&s.InvZ[i]);
      F bestT = L::Set(reach);
      F found = zero;
      F alongZ = zero;  // the hit face is a z face
      I bestId = L::SetI(0);
      I bestCand = L::SetI(0);
      float maxStop = firstStop;
      for (int bin = lo - minBin; bin <= hi - minBin; ++bin) {
        const FanEntry* const end = entries + start[bin + 1];
        for (const FanEntry* e = entries + start[bin]; e != end; ++e) {
          if (e->NearDist > maxStop) break;
          if (e->Test != FanTest::Flat) continue;  // Never: flat rays pass above or below it
          // Min and Max return their second operand unless the compare holds, which is the
          // scalar loop's ternaries, NaN and signed zeros included, without the mask blends.
          F t1 = L::Mul(L::Set(e->LoX), ix);
          F t2 = L::Mul(L::Set(e->HiX), ix);
          F a = L::Min(t1, t2);
          F b = L::Max(t2, t1);
          const F xWins = L::Gt(a, minusInf);
          F tn = L::Max(a, minusInf);
          F tf = L::Min(b, plusInf);
          t1 = L::Mul(L::Set(e->LoZ), iz);
          t2 = L::Mul(L::Set(e->HiZ), iz);
          a = L::Min(t1, t2);
          b = L::Max(t2, t1);
          const F zWins = L::Gt(a, tn);
          tn = L::Max(a, tn);
          tf = L::Min(b, tf);
          const F hit = L::And(L::And(L::Le(tn, tf), L::Ge(tn, zero)), L::Or(xWins, zWins));
          const I id = L::SetI(int32_t(e->Id));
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
          bestCand = L::SelectI(betterI, L::SetI(int32_t(e->Cand)), bestCand);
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
      L::Store(px, L::Add(L::Set(o.x), L::Mul(L::Load(&s.DirX[i]), bestT)));
      L::Store(py, L::Add(L::Set(o.y), L::Mul(L::Load(&s.DirY[i]), bestT)));
      L::Store(pz, L::Add(L::Set(o.z), L::Mul(L::Load(&s.DirZ[i]), bestT)));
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
        out.Collider = s.Colliders[size_t(cand[k])];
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
  s.Reserve(n, Records.capacity());
  const FlatRays rays{dirX, dirZ, n, o, reach};
  const FanPath path = WidestFanPath();
  const FanRaySummary summary = PrepareFanRays(path, rays, s);
  if (summary.Valid != n || summary.AnySloped || summary.AnyVertical) return false;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);
  if (std::any_of(s.Cands.begin(), s.Cands.end(),
                  [](const FanCandidate& c) { return c.Entry.Test == FanTest::Full; }) ||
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
