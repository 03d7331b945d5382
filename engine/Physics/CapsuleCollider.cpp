/*
 * Turns the capsule's local centre, radius and height into a world shape with bounds; setters
 * store the value before ShapeChanged, so a registered collider is re-filed with the new figures.
 */
#include "engine/Physics/CapsuleCollider.h"

#include <cmath>

#include "engine/Core/Transform.h"
#include "engine/Physics/WorldShape.h"

namespace Engine {

void CapsuleCollider::SetCenter(Vec3 center) {
  _center = center;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  _radius = std::fabs(radius);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  _height = std::fabs(height);
  ShapeChanged();
}

void CapsuleCollider::BuildWorldShape(detail::WorldShape& out) const {
  const Transform& t = GetTransform();
  const Vec3 s = glm::abs(t.LossyScale());
  out = detail::WorldShape{};
  out.Kind = detail::ShapeKind::Capsule;
  out.Center = t.TransformPoint(_center);
  out.Radius = _radius * std::fmax(s.x, s.z);
  const float halfHeight = 0.5f * _height * s.y;
  // Half the segment between the cap centres: height 2 and radius 0.5 at scale 1 give 1 - 0.5 =
  // 0.5; at x scale 3 the radius is 1.5, and the clamp gives 0, a sphere.
  out.HalfSegment = std::fmax(halfHeight - out.Radius, 0.0f);
  const Vec3 extent(out.Radius, out.HalfSegment + out.Radius, out.Radius);
  out.Bounds = Aabb{out.Center - extent, out.Center + extent};
  out.Finite = std::isfinite(out.Center.x) && std::isfinite(out.Center.y) &&
               std::isfinite(out.Center.z) && std::isfinite(out.Radius) &&
               std::isfinite(out.HalfSegment);
}

}  // namespace Engine
