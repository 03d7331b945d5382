#include "engine/Physics/WorldData.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/GameObject.h"

namespace Engine::detail {

bool WorldData::Accepts(const ShapeRecord& r, LayerSet layers, QueryTriggers triggers) const {
  return r.shape.finite && layers.Contains(r.object->Layer()) &&
         (!r.trigger || triggers == QueryTriggers::Collide);
}

void WorldData::TestRay(uint32_t slot, const Ray& ray, BestHit& best) const {
  const ShapeRecord& r = records[slot];
  const WorldShape& s = r.shape;
  ShapeHit h;
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::AlignedBox:
      hit = RayAlignedBox(s.lo - ray.origin, s.hi - ray.origin, ray.inv, h);
      break;
    case ShapeKind::Box:
      hit = RayBox(s, BoxLocalOrigin(s, ray.origin), ray.dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(ray.origin - s.center, ray.dir, s.radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(ray.origin - s.center, ray.dir, s.radius, s.halfSegment, h);
      break;
  }
  if (hit) best.Offer(h, r, slot);
}

namespace {

// Plain compares: std::fmin and std::fmax are library calls without -ffast-math. A NaN second
// argument is ignored, as with fmin/fmax.
inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }

bool ClipAxis(float o, float d, float inv, float lo, float hi, float& t0, float& t1) {
  if (d == 0.0f) return o >= lo && o <= hi;
  float ta = (lo - o) * inv;
  float tb = (hi - o) * inv;
  if (ta > tb) std::swap(ta, tb);
  t0 = Max(t0, ta);
  t1 = Min(t1, tb);
  return true;
}

}  // namespace

bool WorldData::Raycast(const Ray& ray, LayerSet layers, QueryTriggers triggers,
                        BestHit& best) const {
  best = BestHit{};
  best.t = ray.maxT;
  const Vec3& o = ray.origin;
  if (!grid.EmptyGrid()) {
    // Walk the cells the ray crosses on x/z, nearest first, and stop once the best hit lies
    // clearly before the cell just left: nothing filed further on can come closer.
    const CellRect gb = grid.Bounds();
    const float cs = grid.CellSize();
    float t0 = 0.0f;
    float t1 = ray.maxT;
    if (ClipAxis(o.x, ray.dir.x, ray.inv.x, float(gb.x0) * cs, float(gb.x1 + 1) * cs, t0, t1) &&
        ClipAxis(o.z, ray.dir.z, ray.inv.z, float(gb.z0) * cs, float(gb.z1 + 1) * cs, t0, t1) &&
        t0 <= t1) {
      const Vec3 p = o + ray.dir * t0;
      int ix = std::clamp(grid.CellIndex(p.x), gb.x0, gb.x1);
      int iz = std::clamp(grid.CellIndex(p.z), gb.z0, gb.z1);
      const int stepX = ray.dir.x > 0.0f ? 1 : (ray.dir.x < 0.0f ? -1 : 0);
      const int stepZ = ray.dir.z > 0.0f ? 1 : (ray.dir.z < 0.0f ? -1 : 0);
      int px = 0;
      int pz = 0;
      bool hasPrev = false;
      for (;;) {
        const float nextX = stepX > 0   ? (float(ix + 1) * cs - o.x) * ray.inv.x
                            : stepX < 0 ? (float(ix) * cs - o.x) * ray.inv.x
                                        : kInfinity;
        const float nextZ = stepZ > 0   ? (float(iz + 1) * cs - o.z) * ray.inv.z
                            : stepZ < 0 ? (float(iz) * cs - o.z) * ray.inv.z
                                        : kInfinity;
        const float exitT = Min(Min(nextX, nextZ), t1);
        for (uint32_t slot : grid.Cell(ix, iz)) {
          const ShapeRecord& r = records[slot];
          // The walk is a monotone staircase, so a shape met before was met in the previous cell.
          if (hasPrev && r.rect.Contains(px, pz)) continue;
          if (Accepts(r, layers, triggers)) TestRay(slot, ray, best);
        }
        if (best.found && best.t + SafetyMargin(best.t) < exitT) break;
        if (!(exitT < t1)) break;
        px = ix;
        pz = iz;
        hasPrev = true;
        if (nextX < nextZ) {
          ix += stepX;
        } else {
          iz += stepZ;
        }
        if (ix < gb.x0 || ix > gb.x1 || iz < gb.z0 || iz > gb.z1) break;
      }
    }
  }
  for (uint32_t slot : unfiled)
    if (Accepts(records[slot], layers, triggers)) TestRay(slot, ray, best);
  for (uint32_t slot : moving)
    if (Accepts(records[slot], layers, triggers)) TestRay(slot, ray, best);
  return best.found;
}

void WorldData::WriteHit(const Ray& ray, const BestHit& best, RaycastHit& out) const {
  out.Point = ray.origin + ray.dir * best.t;
  out.Normal = best.normal;
  out.Distance = best.t;
  out.Collider = records[best.slot].collider;
}

// ---- batches and view fans ------------------------------------------------------------------

namespace {

// Below this many rays from one origin, walking the grid ray by ray is cheaper than a fan.
constexpr size_t kMinFanRays = 24;
// Bins over the full circle of pseudo-angle [0, 4), about 1.4 degrees each: finer bins cost
// more to fill than they save per ray.
constexpr int kFanBins = 256;
constexpr float kBinScale = float(kFanBins) / 4.0f;
// Slack on a shape's angular extent, in pseudo-angle units (about 0.1 degree): orders of
// magnitude above the rounding of the corner angles.
constexpr float kAngleSlack = 1e-3f;
// Slack on "the origin stands above the shape's footprint", metres.
constexpr float kFootprintSlack = 1e-3f;

// A cheap angle on x/z: monotone in the true angle, continuous, in [0, 4). (x, z) != (0, 0).
float PseudoAngle(float x, float z) {
  const float s = std::fabs(x) + std::fabs(z);
  if (z >= 0.0f) return x >= 0.0f ? z / s : 1.0f - x / s;
  return x < 0.0f ? 2.0f - z / s : 3.0f + x / s;
}

// Inputs are sums and differences of a few pseudo-angles, so a couple of turns at most. No
// floor (a library call on baseline x86-64) and no loop: this runs per ray, and branches on
// the angle mispredict.
int BinOf(float pseudoAngle) {
  const int bin = int(pseudoAngle * kBinScale);
  return bin < 0 ? 0 : (bin >= kFanBins ? kFanBins - 1 : bin);
}

float Wrap4(float a) {
  if (!(std::fabs(a) < 64.0f)) return 0.0f;
  a -= 4.0f * float(int(a * 0.25f));  // truncation: now in (-4, 4)
  a += a < 0.0f ? 4.0f : 0.0f;
  return a >= 4.0f ? 0.0f : a;
}

float WrapDelta(float a) {
  a = Wrap4(a);
  return a > 2.0f ? a - 4.0f : a;
}

float BoundsDistance(const Vec3& p, const Aabb& b) {
  const float dx = Max(Max(b.Min.x - p.x, p.x - b.Max.x), 0.0f);
  const float dy = Max(Max(b.Min.y - p.y, p.y - b.Max.y), 0.0f);
  const float dz = Max(Max(b.Min.z - p.z, p.z - b.Max.z), 0.0f);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct FanCandidate {
  const ShapeRecord* rec;
  uint32_t slot;
  float nearDist;  // from the origin to the shape's bounds
  Vec3 a;          // origin-relative inputs, worked out as TestRay does
  Vec3 b;
  int binLo[2];
  int binHi[2];
};

// Per thread, grown once and reused: a fan allocates nothing after warm-up.
struct FanScratch {
  std::vector<Ray> rays;
  std::vector<int> rayBin;  // -2: no ray, -1: vertical ray (no x/z direction)
  std::vector<FanCandidate> cands;
  std::vector<uint32_t> binStart;
  std::vector<uint32_t> binCursor;
  std::vector<uint32_t> binItems;
};

thread_local FanScratch t_fan;

bool SameFan(const RaycastCommand& a, const RaycastCommand& b) {
  return a.Origin == b.Origin && a.Distance == b.Distance && a.LayerMask == b.LayerMask &&
         a.Triggers == b.Triggers;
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

}  // namespace

void WorldData::RaycastRun(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  size_t i = 0;
  while (i < n) {
    size_t j = i + 1;
    while (j < n && SameFan(commands[i], commands[j])) ++j;
    if (j - i >= kMinFanRays) {
      RaycastFan(commands.subspan(i, j - i), results.subspan(i, j - i));
    } else {
      for (size_t k = i; k < j; ++k) {
        const RaycastCommand& c = commands[k];
        results[k] = RaycastHit{};
        Ray ray;
        BestHit best;
        if (PrepareRay(c.Origin, c.Direction, c.Distance, ray) &&
            Raycast(ray, c.LayerMask, c.Triggers, best))
          WriteHit(ray, best, results[k]);
      }
    }
    i = j;
  }
}

// All commands share origin, distance, layers and trigger rule. The shapes within reach are
// gathered once and filed by the angle at which they are seen from the origin; each ray then
// tests only the shapes of its angle bin, nearest first, and stops as soon as the next one
// starts beyond its best hit. The culling is conservative, so the answer is the exact one.
void WorldData::RaycastFan(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  FanScratch& s = t_fan;
  if (s.rays.size() < n) {
    s.rays.resize(n);
    s.rayBin.resize(n);
  }
  const Vec3 o = commands[0].Origin;
  const float reach = commands[0].Distance;
  const LayerSet layers = commands[0].LayerMask;
  const QueryTriggers triggers = commands[0].Triggers;

  // Rays are filed in fixed bins of the full circle of pseudo-angle; only the bins between the
  // lowest and highest one used are built.
  size_t valid = 0;
  int minBin = kFanBins;
  int maxBin = -1;
  for (size_t i = 0; i < n; ++i) {
    results[i] = RaycastHit{};
    Ray& ray = s.rays[i];
    if (!PrepareRay(commands[i].Origin, commands[i].Direction, commands[i].Distance, ray)) {
      s.rayBin[i] = -2;
      continue;
    }
    ++valid;
    if (ray.dir.x == 0.0f && ray.dir.z == 0.0f) {
      s.rayBin[i] = -1;
      continue;
    }
    const int bin = BinOf(PseudoAngle(ray.dir.x, ray.dir.z));
    s.rayBin[i] = bin;
    minBin = bin < minBin ? bin : minBin;
    maxBin = bin > maxBin ? bin : maxBin;
  }
  if (valid == 0) return;
  if (maxBin < minBin) minBin = maxBin = 0;  // vertical rays only
  const int bins = maxBin - minBin + 1;

  // Gather the shapes within reach.
  s.cands.clear();
  const float limit = reach + SafetyMargin(reach);
  const Aabb region{o - Vec3(reach), o + Vec3(reach)};
  ForEachNear(region, [&](uint32_t slot) {
    const ShapeRecord& r = records[slot];
    if (!Accepts(r, layers, triggers)) return;
    const float near = BoundsDistance(o, r.shape.bounds);
    if (near > limit) return;
    FanCandidate c;
    c.rec = &r;
    c.slot = slot;
    c.nearDist = near;
    switch (r.shape.kind) {
      case ShapeKind::AlignedBox:
        c.a = r.shape.lo - o;
        c.b = r.shape.hi - o;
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
    s.cands.push_back(c);
  });
  std::sort(s.cands.begin(), s.cands.end(), [](const FanCandidate& x, const FanCandidate& y) {
    return x.nearDist < y.nearDist || (x.nearDist == y.nearDist && x.rec->id < y.rec->id);
  });

  // Angular extent of each shape's footprint on x/z, as bin ranges (relative to minBin).
  auto setRange = [&](FanCandidate& c, int k, float a0, float a1) {
    const int lo = BinOf(a0) > minBin ? BinOf(a0) : minBin;
    const int hi = BinOf(a1) < maxBin ? BinOf(a1) : maxBin;
    c.binLo[k] = lo - minBin;
    c.binHi[k] = hi - minBin;
  };
  for (FanCandidate& c : s.cands) {
    c.binLo[0] = c.binLo[1] = 0;
    c.binHi[0] = c.binHi[1] = -1;
    const Aabb& b = c.rec->shape.bounds;
    if (o.x >= b.Min.x - kFootprintSlack && o.x <= b.Max.x + kFootprintSlack &&
        o.z >= b.Min.z - kFootprintSlack && o.z <= b.Max.z + kFootprintSlack) {
      c.binHi[0] = bins - 1;
      continue;
    }
    const float x0 = b.Min.x - o.x, x1 = b.Max.x - o.x;
    const float z0 = b.Min.z - o.z, z1 = b.Max.z - o.z;
    const float centre = PseudoAngle(0.5f * (x0 + x1), 0.5f * (z0 + z1));
    const float d00 = WrapDelta(PseudoAngle(x0, z0) - centre);
    const float d01 = WrapDelta(PseudoAngle(x0, z1) - centre);
    const float d10 = WrapDelta(PseudoAngle(x1, z0) - centre);
    const float d11 = WrapDelta(PseudoAngle(x1, z1) - centre);
    const float a0 = centre + Min(Min(d00, d01), Min(d10, d11)) - kAngleSlack;
    const float a1 = centre + Max(Max(d00, d01), Max(d10, d11)) + kAngleSlack;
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

  // Bins as one array of candidate indices; each bin keeps the nearest-first order.
  s.binStart.assign(size_t(bins) + 1, 0);
  for (const FanCandidate& c : s.cands)
    for (int k = 0; k < 2; ++k)
      for (int bin = c.binLo[k]; bin <= c.binHi[k]; ++bin) ++s.binStart[size_t(bin) + 1];
  for (int bin = 0; bin < bins; ++bin) s.binStart[size_t(bin) + 1] += s.binStart[size_t(bin)];
  s.binCursor.assign(s.binStart.begin(), s.binStart.end() - 1);
  if (s.binItems.size() < s.binStart.back()) s.binItems.resize(s.binStart.back());
  for (uint32_t ci = 0; ci < s.cands.size(); ++ci) {
    const FanCandidate& c = s.cands[ci];
    for (int k = 0; k < 2; ++k)
      for (int bin = c.binLo[k]; bin <= c.binHi[k]; ++bin) s.binItems[s.binCursor[size_t(bin)]++] = ci;
  }

  const FanCandidate* cands = s.cands.data();
  const uint32_t* items = s.binItems.data();
  for (size_t i = 0; i < n; ++i) {
    const int rayBin = s.rayBin[i];
    if (rayBin == -2) continue;
    const int bin = rayBin - (rayBin >= 0 ? minBin : 0);
    const Ray& ray = s.rays[i];
    BestHit best;
    best.t = ray.maxT;
    if (bin == -1) {
      for (size_t ci = 0; ci < s.cands.size(); ++ci) {
        if (cands[ci].nearDist > best.t + SafetyMargin(best.t)) break;
        TestPrepared(cands[ci], ray, best);
      }
    } else {
      const uint32_t end = s.binStart[size_t(bin) + 1];
      for (uint32_t k = s.binStart[size_t(bin)]; k < end; ++k) {
        const FanCandidate& c = cands[items[k]];
        if (c.nearDist > best.t + SafetyMargin(best.t)) break;
        TestPrepared(c, ray, best);
      }
    }
    if (best.found) WriteHit(ray, best, results[i]);
  }
}

}  // namespace Engine::detail
