/*
 * Finds the closest shape along one ray. Raycast walks the grid cells under the ray from near to
 * far, then goes through the unfiled and moving lists, which no cell holds. Accepted shapes go to
 * TestRay, and BestHit.Offer keeps the nearest, so best.T shrinks as the search runs and lets the
 * walk end early. WriteHit turns the winner into the caller's result.
 */
#include "engine/Physics/WorldData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine::detail {

void WorldData::TestRay(uint32_t slot, const Ray& ray, BestHit& best) const {
  const ShapeRecord& r = Records[slot];
  const WorldShape& s = r.Shape;
  ShapeHit h;
  bool hit = false;
  switch (s.Kind) {
    case ShapeKind::AlignedBox:
      hit = RayAlignedBox(s.Lo - ray.Origin, s.Hi - ray.Origin, ray.Inv, h);
      break;
    case ShapeKind::Box:
      hit = RayBox(s, BoxLocalOrigin(s, ray.Origin), ray.Dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(ray.Origin - s.Center, ray.Dir, s.Radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(ray.Origin - s.Center, ray.Dir, s.Radius, s.HalfSegment, h);
      break;
  }
  if (hit) best.Offer(h, r, slot);
}

namespace {

// Narrows [t0, t1] to the part of the ray between lo and hi. With o = -4, inv = 2, lo = 0 and hi =
// 16 the borders lie at 8 and 40. A parallel ray is decided by position alone, since 0 times an
// infinite inv would be NaN. True does not mean the interval is non-empty: the caller checks t0 <=
// t1.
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
  // Starting at MaxT with Found false makes Offer refuse anything farther, yet take a hit at
  // exactly MaxT.
  best.T = ray.MaxT;
  const Vec3& o = ray.Origin;
  if (!Grid.EmptyGrid()) {
    // Walk the cells the ray crosses on x/z, nearest first, and stop once the best hit lies
    // clearly before the cell just left: nothing filed further on can come closer.
    const CellRect gb = Grid.Bounds();
    const float cs = Grid.CellSize();
    float t0 = 0.0f;
    float t1 = ray.MaxT;
    if (ClipAxis(o.x, ray.Dir.x, ray.Inv.x, float(gb.X0) * cs, float(gb.X1 + 1) * cs, t0, t1) &&
        ClipAxis(o.z, ray.Dir.z, ray.Inv.z, float(gb.Z0) * cs, float(gb.Z1 + 1) * cs, t0, t1) &&
        t0 <= t1) {
      const Vec3 p = o + ray.Dir * t0;
      // Rounding can put the entry point just outside the border cell, hence the clamp.
      int ix = std::clamp(Grid.CellIndex(p.x), gb.X0, gb.X1);
      int iz = std::clamp(Grid.CellIndex(p.z), gb.Z0, gb.Z1);
      const int stepX = ray.Dir.x > 0.0f ? 1 : (ray.Dir.x < 0.0f ? -1 : 0);
      const int stepZ = ray.Dir.z > 0.0f ? 1 : (ray.Dir.z < 0.0f ? -1 : 0);
      int px = 0;
      int pz = 0;
      bool hasPrev = false;
      for (;;) {
        const float nextX = stepX > 0   ? (float(ix + 1) * cs - o.x) * ray.Inv.x
                            : stepX < 0 ? (float(ix) * cs - o.x) * ray.Inv.x
                                        : kInfinity;
        const float nextZ = stepZ > 0   ? (float(iz + 1) * cs - o.z) * ray.Inv.z
                            : stepZ < 0 ? (float(iz) * cs - o.z) * ray.Inv.z
                                        : kInfinity;
        const float exitT = Min(Min(nextX, nextZ), t1);
        for (uint32_t slot : Grid.Cell(ix, iz)) {
          const ShapeRecord& r = Records[slot];
          // The walk is a monotone staircase, so a shape met before was met in the previous cell.
          if (hasPrev && r.Rect.Contains(px, pz)) continue;
          if (Accepts(r, layers, triggers)) TestRay(slot, ray, best);
        }
        // A shape filed here may be hit beyond this cell, so the hit must lie before the exit. At
        // T = 10 the margin is 0.0011.
        if (best.Found && best.T + SafetyMargin(best.T) < exitT) break;
        if (!(exitT < t1)) break;
        px = ix;
        pz = iz;
        hasPrev = true;
        if (nextX < nextZ) {
          ix += stepX;
        } else {
          iz += stepZ;
        }
        if (ix < gb.X0 || ix > gb.X1 || iz < gb.Z0 || iz > gb.Z1) break;
      }
    }
  }
  for (uint32_t slot : Unfiled)
    if (Accepts(Records[slot], layers, triggers)) TestRay(slot, ray, best);
  for (uint32_t slot : Moving)
    if (Accepts(Records[slot], layers, triggers)) TestRay(slot, ray, best);
  return best.Found;
}

// Call only after a hit: on a miss Slot is still 0, which would name an unrelated record.
void WorldData::WriteHit(const Ray& ray, const BestHit& best, RaycastHit& out) const {
  out.Point = ray.Origin + ray.Dir * best.T;
  out.Normal = best.Normal;
  out.Distance = best.T;
  out.Collider = Records[best.Slot].Collider;
}

}  // namespace Engine::detail
