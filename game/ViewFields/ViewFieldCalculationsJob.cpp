#include "game/ViewFields/ViewFieldCalculationsJob.h"

#include <cstddef>

namespace ViewFields {

void ViewFieldCalculationsJob::Execute(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  _data = DataArray[static_cast<size_t>(index)];
  CalculateMeshData(index);
}

Engine::Vec3 ViewFieldCalculationsJob::GetHitPoint(int index) const {
  const auto i = static_cast<size_t>(index);
  const Engine::RaycastHit& hit = RaycastResults[i];
  // A miss is told by its zero normal, as the physics world reports it.
  if (hit.Normal == Engine::Vec3{0.0f}) {
    const Engine::RaycastCommand& ray = Commands[i];
    return ray.Origin + ray.Direction * ray.Distance;
  }
  return hit.Point;
}

void ViewFieldCalculationsJob::CalculateMeshData(int index) {
  if (_data.Problem() != nullptr) return;
  const int32_t r = RaycastsPerEntity;
  if (r != _data.RaycastsCount() || VerticesCount != r + 1 || TrianglesCount != 3 * r - 3) return;
  const auto entity = static_cast<size_t>(index);
  const size_t vb = entity * static_cast<size_t>(VerticesCount);
  const size_t tb = entity * static_cast<size_t>(TrianglesCount);
  const size_t rb = entity * static_cast<size_t>(r);
  if (Vertices.size() < vb + static_cast<size_t>(VerticesCount) ||
      Triangles.size() < tb + static_cast<size_t>(TrianglesCount) ||
      RaycastResults.size() < rb + static_cast<size_t>(r) ||
      Commands.size() < rb + static_cast<size_t>(r))
    return;

  const Engine::Mat4& toLocal = _data.WorldToLocalMatrix;
  Vertices[vb] = Engine::Vec3{0.0f};
  const int32_t last = VerticesCount - 2;
  for (int32_t i = 0; i <= last; ++i) {
    const Engine::Vec3 p = GetHitPoint(static_cast<int>(rb) + i);
    Vertices[vb + static_cast<size_t>(i) + 1] = Engine::Vec3(toLocal * Engine::Vec4(p, 1.0f));
    if (i < last) {
      const size_t t = tb + 3 * static_cast<size_t>(i);
      Triangles[t] = 0;
      Triangles[t + 1] = i + 1;
      Triangles[t + 2] = i + 2;
    }
  }
}

}  // namespace ViewFields
