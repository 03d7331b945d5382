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
  _radius = std::fabs(radius);
  ShapeChanged();
}

void SphereCollider::BuildWorldShape(detail::WorldShape& out) const {
  const Transform& t = GetTransform();
  const Vec3 s = glm::abs(t.LossyScale());
  out = detail::WorldShape{};
  out.kind = detail::ShapeKind::Sphere;
  out.center = t.TransformPoint(_center);
  out.radius = _radius * std::fmax(s.x, std::fmax(s.y, s.z));
  out.bounds = Aabb{out.center - Vec3(out.radius), out.center + Vec3(out.radius)};
  out.finite = std::isfinite(out.center.x) && std::isfinite(out.center.y) &&
               std::isfinite(out.center.z) && std::isfinite(out.radius);
}

}  // namespace Engine
