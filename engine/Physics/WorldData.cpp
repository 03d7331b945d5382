#include "engine/Physics/WorldData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine::detail {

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

}  // namespace Engine::detail
