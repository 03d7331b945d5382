/*
 * Interleaves separate vertex arrays into one staging array, filters the triangles, and copies
 * both into GL buffers. The first upload creates the GL objects, so constructing a mesh needs no
 * context. Both Upload overloads share one template that differs only in index type. Buffers grow
 * but never shrink, and the index count decides how much of them is in use.
 */
#include "backend/GpuMesh.h"

#include "backend/MeshData.h"

namespace Backend {

namespace {
constexpr size_t kFloatsPerVertex = 8;
}

// The names stay 0 until the first upload, so a mesh that was never filled makes no GL calls here.
GpuMesh::~GpuMesh() {
  if (_vao) glDeleteVertexArrays(1, &_vao);
  if (_vertices) glDeleteBuffers(1, &_vertices);
  if (_indices) glDeleteBuffers(1, &_indices);
}

void GpuMesh::Create() {
  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vertices);
  glGenBuffers(1, &_indices);
  // The vertex array must be bound first: it records the index buffer binding, and each attribute
  // pointer captures the array buffer bound at that moment.
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vertices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices);
  const auto stride = static_cast<GLsizei>(kFloatsPerVertex * sizeof(float));
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(kNormal);
  // Offsets are in bytes: normals start at 12 and uvs at 24 within a 32-byte vertex.
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(kUv);
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  glBindVertexArray(0);
}

void GpuMesh::Upload(const MeshData& mesh) {
  UploadImpl<uint32_t>(mesh.Positions, mesh.Normals, mesh.Uvs, mesh.Indices);
}

void GpuMesh::Upload(std::span<const Engine::Vec3> positions, std::span<const Engine::Vec3> normals,
                     std::span<const Engine::Vec2> uvs, std::span<const int32_t> indices) {
  UploadImpl<int32_t>(positions, normals, uvs, indices);
}

template <typename Index>
void GpuMesh::UploadImpl(std::span<const Engine::Vec3> positions,
                         std::span<const Engine::Vec3> normals, std::span<const Engine::Vec2> uvs,
                         std::span<const Index> indices) {
  if (!_vao) Create();
  // An array whose length differs from the positions is ignored whole, which keeps the loop from
  // reading past its end; those vertices get an upward normal or a zero uv.
  const bool hasNormals = normals.size() == positions.size();
  const bool hasUvs = uvs.size() == positions.size();
  _stagingVertices.resize(positions.size() * kFloatsPerVertex);
  for (size_t i = 0; i < positions.size(); ++i) {
    float* v = &_stagingVertices[i * kFloatsPerVertex];
    v[0] = positions[i].x;
    v[1] = positions[i].y;
    v[2] = positions[i].z;
    const Engine::Vec3 n = hasNormals ? normals[i] : Engine::Vec3(0.0f, 1.0f, 0.0f);
    v[3] = n.x;
    v[4] = n.y;
    v[5] = n.z;
    const Engine::Vec2 uv = hasUvs ? uvs[i] : Engine::Vec2(0.0f);
    v[6] = uv.x;
    v[7] = uv.y;
  }
  _stagingIndices.clear();
  const auto count = static_cast<int64_t>(positions.size());
  // Written as i + 2 so that an empty list cannot underflow and one or two leftover indices are
  // skipped.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    // Widening lets one range test serve both index types: a signed -1 stays negative, and a large
    // unsigned value stays large.
    const auto a = static_cast<int64_t>(indices[i]);
    const auto b = static_cast<int64_t>(indices[i + 1]);
    const auto c = static_cast<int64_t>(indices[i + 2]);
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    _stagingIndices.push_back(static_cast<uint32_t>(a));
    _stagingIndices.push_back(static_cast<uint32_t>(b));
    _stagingIndices.push_back(static_cast<uint32_t>(c));
  }

  glBindVertexArray(_vao);
  const auto vertexBytes = static_cast<GLsizeiptr>(_stagingVertices.size() * sizeof(float));
  // The array buffer binding is not part of the vertex array, so it is set again here, while the
  // index buffer came back with the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, _vertices);
  // After 100 vertices (3200 bytes), 60 vertices rewrite the first 1920 bytes in place, and 120
  // need 3840 and reallocate. Old data left beyond the new end is not drawn, since the kept
  // indices refer only to the new vertices.
  if (vertexBytes > _vertexCapacity) {
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, _stagingVertices.data(), GL_DYNAMIC_DRAW);
    _vertexCapacity = vertexBytes;
  } else if (vertexBytes > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, _stagingVertices.data());
  }
  const auto indexBytes = static_cast<GLsizeiptr>(_stagingIndices.size() * sizeof(uint32_t));
  if (indexBytes > _indexCapacity) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, _stagingIndices.data(), GL_DYNAMIC_DRAW);
    _indexCapacity = indexBytes;
  } else if (indexBytes > 0) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, _stagingIndices.data());
  }
  glBindVertexArray(0);
  _indexCount = static_cast<GLsizei>(_stagingIndices.size());
}

template void GpuMesh::UploadImpl<uint32_t>(std::span<const Engine::Vec3>,
                                            std::span<const Engine::Vec3>,
                                            std::span<const Engine::Vec2>,
                                            std::span<const uint32_t>);
template void GpuMesh::UploadImpl<int32_t>(std::span<const Engine::Vec3>,
                                           std::span<const Engine::Vec3>,
                                           std::span<const Engine::Vec2>, std::span<const int32_t>);

}  // namespace Backend
