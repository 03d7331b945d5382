/*
 * Turns a local centre and radius into a world-space sphere with its bounding box; each setter
 * stores its value before calling ShapeChanged.
 */
#include "engine/Physics/SphereCollider.h"

#include <cmath>

#include "engine/Core/Transform.h"
#include "engine/Physics/WorldShape.h"

namespace Engine {

void SphereCollider::SetCenter(Vec3 center) {
  _center = center;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  // A NaN radius passes through fabs and ends up as Finite == false in BuildWorldShape.
  _radius = std::fabs(radius);
  ShapeChanged();
}

void SphereCollider::BuildWorldShape(detail::WorldShape& out) const {
  const Transform& t = GetTransform();
  const Vec3 s = glm::abs(t.LossyScale());
  // Resets fields this shape doesn't set, so nothing stale survives in a reused out.
  out = detail::WorldShape{};
  out.Kind = detail::ShapeKind::Sphere;
  out.Center = t.TransformPoint(_center);
  // Radius 0.5 under scale (1, -3, 2) gives 0.5 * 3 = 1.5.
  out.Radius = _radius * std::fmax(s.x, std::fmax(s.y, s.z));
  out.Bounds = Aabb{out.Center - Vec3(out.Radius), out.Center + Vec3(out.Radius)};
  out.Finite = std::isfinite(out.Center.x) && std::isfinite(out.Center.y) &&
               std::isfinite(out.Center.z) && std::isfinite(out.Radius);
}

}  // namespace Engine
