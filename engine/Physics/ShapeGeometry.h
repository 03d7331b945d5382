#pragma once
// Exact tests between rays, spheres and the world shapes. Private to the physics module.
//
// Every query path (grid walk, view fan, overlap) calls these same functions with the same
// precomputed inputs, so a batched raycast gives bit for bit what a single one gives.
#include <cmath>
#include <limits>

#include "engine/Physics/WorldShape.h"

namespace Engine::detail {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Ray {
  Vec3 Origin{0.0f};
  Vec3 Dir{0.0f};  // unit
  Vec3 Inv{0.0f};  // 1 / dir per axis (infinite for a zero component)
  float MaxT = 0.0f;
};

// False for a zero or non-finite direction, a non-finite origin or a NaN or negative distance.
inline bool PrepareRay(Vec3 origin, Vec3 direction, float maxDistance, Ray& out) {
  if (!(maxDistance >= 0.0f)) return false;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    return false;
  const float len =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  out.Origin = origin;
  out.Dir = direction * (1.0f / len);
  out.Inv = Vec3(1.0f / out.Dir.x, 1.0f / out.Dir.y, 1.0f / out.Dir.z);
  out.MaxT = maxDistance;
  return true;
}

struct ShapeHit {
  float T = kInfinity;
  Vec3 Normal{0.0f};
};

// Slab test against [lo, hi] given relative to the ray origin. A ray running exactly in a face
// plane of a parallel slab counts as outside (0 * inf is NaN and is skipped on purpose).
inline bool Slab(const Vec3& loRel, const Vec3& hiRel, const Vec3& inv, float& tNear, int& axis) {
  float tn = -kInfinity;
  float tf = kInfinity;
  axis = -1;
  for (int k = 0; k < 3; ++k) {
    const float t1 = loRel[k] * inv[k];
    const float t2 = hiRel[k] * inv[k];
    const bool order = t1 < t2;
    const float a = order ? t1 : t2;
    const float b = order ? t2 : t1;
    if (a > tn) {
      tn = a;
      axis = k;
    }
    if (b < tf) tf = b;
  }
  tNear = tn;
  return tn <= tf && tn >= 0.0f && axis >= 0;
}

inline bool RayAlignedBox(const Vec3& loRel, const Vec3& hiRel, const Vec3& inv, ShapeHit& hit) {
  float t;
  int axis;
  if (!Slab(loRel, hiRel, inv, t, axis)) return false;
  hit.T = t;
  hit.Normal = Vec3(0.0f);
  hit.Normal[axis] = inv[axis] > 0.0f ? -1.0f : 1.0f;
  return true;
}

// localOrigin: the ray origin in the box's frame (see BoxLocalOrigin).
inline Vec3 BoxLocalOrigin(const WorldShape& s, const Vec3& origin) {
  const Vec3 m = origin - s.Center;
  return Vec3(glm::dot(m, s.Axis[0]), glm::dot(m, s.Axis[1]), glm::dot(m, s.Axis[2]));
}

inline bool RayBox(const WorldShape& s, const Vec3& localOrigin, const Vec3& dir, ShapeHit& hit) {
  const Vec3 ld(glm::dot(dir, s.Axis[0]), glm::dot(dir, s.Axis[1]), glm::dot(dir, s.Axis[2]));
  const Vec3 inv(1.0f / ld.x, 1.0f / ld.y, 1.0f / ld.z);
  float t;
  int axis;
  if (!Slab(-s.Half - localOrigin, s.Half - localOrigin, inv, t, axis)) return false;
  hit.T = t;
  hit.Normal = s.Axis[axis] * (inv[axis] > 0.0f ? -1.0f : 1.0f);
  return true;
}

// m = ray origin - sphere centre.
inline bool RaySphere(const Vec3& m, const Vec3& dir, float radius, ShapeHit& hit) {
  const float r2 = radius * radius;
  const float m2 = glm::dot(m, m);
  if (m2 < r2) return false;  // starts inside
  const float b = glm::dot(m, dir);
  if (b > 0.0f) return false;
  // The perpendicular offset is taken from the vector itself rather than m2 - b*b, which loses
  // the digits that matter for rays passing near the rim.
  const Vec3 perp = m - dir * b;
  const float disc = r2 - glm::dot(perp, perp);
  if (disc < 0.0f) return false;
  float t = -b - std::sqrt(disc);
  if (t < 0.0f) t = 0.0f;
  const Vec3 p = m + dir * t;
  const float len = glm::length(p);
  hit.T = t;
  hit.Normal = len > 0.0f ? p / len : -dir;
  return true;
}

// m = ray origin - capsule centre. Kept out of line: capsules are few, and inlined it doubles
// the loops that test a ray against every kind of shape.
[[gnu::noinline]] inline bool RayCapsule(const Vec3& m, const Vec3& dir, float radius,
                                         float halfSegment, ShapeHit& hit) {
  const float r2 = radius * radius;
  {
    const float y = std::fmin(std::fmax(m.y, -halfSegment), halfSegment);
    const Vec3 q(m.x, m.y - y, m.z);
    if (glm::dot(q, q) < r2) return false;  // starts inside
  }
  ShapeHit best;
  bool found = false;
  const float a = dir.x * dir.x + dir.z * dir.z;
  const float along = m.x * dir.x + m.z * dir.z;
  // The side is met only from outside the infinite cylinder, heading towards its axis.
  if (a > 0.0f && m.x * m.x + m.z * m.z >= r2 && along <= 0.0f) {
    const float tc = -along / a;
    const float px = m.x + dir.x * tc;
    const float pz = m.z + dir.z * tc;
    const float disc = r2 - (px * px + pz * pz);
    if (disc >= 0.0f) {
      float t = tc - std::sqrt(disc / a);
      if (t < 0.0f) t = 0.0f;
      const float y = m.y + dir.y * t;
      if (y >= -halfSegment && y <= halfSegment) {
        const Vec3 n(m.x + dir.x * t, 0.0f, m.z + dir.z * t);
        const float len = glm::length(n);
        best.T = t;
        best.Normal = len > 0.0f ? n / len : -dir;
        found = true;
      }
    }
  }
  ShapeHit cap;
  if (RaySphere(m - Vec3(0.0f, halfSegment, 0.0f), dir, radius, cap) && cap.T < best.T) {
    best = cap;
    found = true;
  }
  if (RaySphere(m + Vec3(0.0f, halfSegment, 0.0f), dir, radius, cap) && cap.T < best.T) {
    best = cap;
    found = true;
  }
  if (found) hit = best;
  return found;
}

// Closest point of the core segment of a capsule to p, as a y offset from its centre.
inline float CapsuleClosestY(const WorldShape& s, const Vec3& p) {
  return std::fmin(std::fmax(p.y - s.Center.y, -s.HalfSegment), s.HalfSegment);
}

inline Vec3 ClampToBox(const Vec3& q, const Vec3& half) {
  return Vec3(std::fmin(std::fmax(q.x, -half.x), half.x),
              std::fmin(std::fmax(q.y, -half.y), half.y),
              std::fmin(std::fmax(q.z, -half.z), half.z));
}

// Touching counts.
inline bool SphereOverlapsShape(const WorldShape& s, const Vec3& c, float r) {
  switch (s.Kind) {
    case ShapeKind::AlignedBox: {
      const Vec3 q = glm::clamp(c, s.Lo, s.Hi) - c;
      return glm::dot(q, q) <= r * r;
    }
    case ShapeKind::Box: {
      const Vec3 local = BoxLocalOrigin(s, c);
      const Vec3 q = ClampToBox(local, s.Half) - local;
      return glm::dot(q, q) <= r * r;
    }
    case ShapeKind::Sphere: {
      const Vec3 q = c - s.Center;
      const float rr = r + s.Radius;
      return glm::dot(q, q) <= rr * rr;
    }
    case ShapeKind::Capsule: {
      const Vec3 q = c - (s.Center + Vec3(0.0f, CapsuleClosestY(s, c), 0.0f));
      const float rr = r + s.Radius;
      return glm::dot(q, q) <= rr * rr;
    }
  }
  return false;
}

// Squared distance from the segment a + t*d, t in [0, 1], to the box [-half, half]. The distance
// along the segment is a convex piecewise quadratic; each piece is minimised exactly.
float SegmentBoxDistanceSquared(const Vec3& a, const Vec3& d, const Vec3& half);

// Touching counts.
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);

// The smallest translation that takes the sphere out of the box (AlignedBox or Box), or false
// when the sphere does not reach into it (touching is not inside).
bool SpherePushOut(const WorldShape& box, const Vec3& c, float r, Vec3& push);

}  // namespace Engine::detail
