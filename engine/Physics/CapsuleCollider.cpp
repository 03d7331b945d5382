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
  out.kind = detail::ShapeKind::Capsule;
  out.center = t.TransformPoint(_center);
  out.radius = _radius * std::fmax(s.x, s.z);
  const float halfHeight = 0.5f * _height * s.y;
  out.halfSegment = std::fmax(halfHeight - out.radius, 0.0f);
  const Vec3 extent(out.radius, out.halfSegment + out.radius, out.radius);
  out.bounds = Aabb{out.center - extent, out.center + extent};
  out.finite = std::isfinite(out.center.x) && std::isfinite(out.center.y) &&
               std::isfinite(out.center.z) && std::isfinite(out.radius) &&
               std::isfinite(out.halfSegment);
}

}  // namespace Engine
