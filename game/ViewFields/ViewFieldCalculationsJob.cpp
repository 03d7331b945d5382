#include "game/ViewFields/ViewFieldCalculationsJob.h"

#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

void ViewFieldCalculationsJob::ExecuteRays(int index, int32_t firstRay, int32_t endRay) const {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  CalculateRays(DataArray[static_cast<size_t>(index)], index, firstRay, endRay);
}

void ViewFieldCalculationsJob::CalculateMeshData(int index) {
  CalculateRays(_data, index, 0, RaycastsPerEntity);
}

void ViewFieldCalculationsJob::CalculateRays(const ViewFieldRenderer::Data& data, int index,
                                             int32_t firstRay, int32_t endRay) const {
  if (data.Problem() != nullptr) return;
  const int32_t r = RaycastsPerEntity;
  if (r != data.RaycastsCount() || VerticesCount != r + 1 || TrianglesCount != 3 * r - 3) return;
  const auto entity = static_cast<size_t>(index);
  const size_t vb = entity * static_cast<size_t>(VerticesCount);
  const size_t tb = entity * static_cast<size_t>(TrianglesCount);
  const size_t rb = entity * static_cast<size_t>(r);
  if (Vertices.size() < vb + static_cast<size_t>(VerticesCount) ||
      Triangles.size() < tb + static_cast<size_t>(TrianglesCount) ||
      RaycastResults.size() < rb + static_cast<size_t>(r) ||
      Commands.size() < rb + static_cast<size_t>(r))
    return;
  firstRay = std::max(firstRay, 0);
  endRay = std::min(endRay, r);

  const Engine::Mat4& toLocal = data.WorldToLocalMatrix;
  if (firstRay == 0 && endRay > 0) Vertices[vb] = Engine::Vec3{0.0f};
  const int32_t last = VerticesCount - 2;
#if defined(__SSE2__)
  // The matrix product four-wide, one column per register: each lane does what the scalar
  // product does for its row, (m0 x + m1 y) + (m2 z + m3 w) with w = 1, so the point comes out
  // bit for bit the same.
  const __m128 c0 = _mm_loadu_ps(&toLocal[0].x);
  const __m128 c1 = _mm_loadu_ps(&toLocal[1].x);
  const __m128 c2 = _mm_loadu_ps(&toLocal[2].x);
  const __m128 c3 = _mm_mul_ps(_mm_loadu_ps(&toLocal[3].x), _mm_set1_ps(1.0f));
#endif
  for (int32_t i = firstRay; i < endRay; ++i) {
    const Engine::Vec3 p = GetHitPoint(static_cast<int>(rb) + i);
    Engine::Vec3& out = Vertices[vb + static_cast<size_t>(i) + 1];
#if defined(__SSE2__)
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)),
                                           _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                                _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), c3));
    // Exactly the vertex's twelve bytes: the next one may belong to another piece's thread.
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), q);
    _mm_store_ss(&out.z, _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)));
#else
    out = Engine::Vec3(toLocal * Engine::Vec4(p, 1.0f));
#endif
    if (i < last) {
      const size_t t = tb + 3 * static_cast<size_t>(i);
      Triangles[t] = 0;
      Triangles[t + 1] = i + 1;
      Triangles[t + 2] = i + 2;
    }
  }
}

}  // namespace ViewFields
