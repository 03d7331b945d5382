#include "engine/Physics/BoxCollider.h"

#include <cmath>

#include "engine/Core/Transform.h"
#include "engine/Physics/WorldShape.h"

namespace Engine {

namespace {

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Quarter turns are what mazes are made of: such a box is kept as an axis-aligned one, whose
// ray test is the cheapest. The tolerance is far below what a query could notice on a wall.
constexpr float kAxisTolerance = 1e-6f;

bool SignedPermutation(const glm::mat3& r, int (&source)[3]) {
  for (int w = 0; w < 3; ++w) {
    source[w] = -1;
    for (int k = 0; k < 3; ++k) {
      const float v = std::fabs(r[k][w]);  // column k is the world direction of local axis k
      if (v > 1.0f - kAxisTolerance) {
        if (source[w] >= 0) return false;
        source[w] = k;
      } else if (v > kAxisTolerance) {
        return false;
      }
    }
    if (source[w] < 0) return false;
  }
  return true;
}

}  // namespace

void BoxCollider::SetCenter(Vec3 center) {
  _center = center;
  ShapeChanged();
}

void BoxCollider::SetSize(Vec3 size) {
  _size = glm::abs(size);
  ShapeChanged();
}

void BoxCollider::BuildWorldShape(detail::WorldShape& out) const {
  const Transform& t = GetTransform();
  const glm::mat3 r = glm::mat3_cast(t.Rotation());
  const Vec3 half = _size * 0.5f * glm::abs(t.LossyScale());
  out = detail::WorldShape{};
  out.Center = t.TransformPoint(_center);
  out.Half = half;
  int source[3];
  if (SignedPermutation(r, source)) {
    out.Kind = detail::ShapeKind::AlignedBox;
    out.Half = Vec3(half[source[0]], half[source[1]], half[source[2]]);
    out.Lo = out.Center - out.Half;
    out.Hi = out.Center + out.Half;
    out.Bounds = Aabb{out.Lo, out.Hi};
  } else {
    out.Kind = detail::ShapeKind::Box;
    for (int k = 0; k < 3; ++k) out.Axis[k] = glm::normalize(r[k]);
    const Vec3 extent = glm::abs(out.Axis[0]) * half.x + glm::abs(out.Axis[1]) * half.y +
                        glm::abs(out.Axis[2]) * half.z;
    out.Bounds = Aabb{out.Center - extent, out.Center + extent};
  }
  out.Finite =
      Finite(out.Center) && Finite(out.Half) && Finite(out.Bounds.Min) && Finite(out.Bounds.Max);
}

}  // namespace Engine
