#pragma once
// One mesh in GPU buffers: interleaved position, normal and uv, and 32-bit indices. Re-uploading
// reuses the buffers and a staging array, so a mesh rewritten every frame (a view-field cone)
// costs no allocation once it has reached its largest size. Needs a current GL context.
#include <cstdint>
#include <span>
#include <vector>

#include "backend/GlApi.h"
#include "engine/Math/Vec.h"

namespace Backend {

struct MeshData;

class GpuMesh {
 public:
  static constexpr GLuint kPosition = 0;
  static constexpr GLuint kNormal = 1;
  static constexpr GLuint kUv = 2;

  GpuMesh() = default;
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  void Upload(const MeshData& mesh);
  // Normals and uvs may be empty (zeros are sent). Indices outside the positions drop their
  // triangle.
  void Upload(std::span<const Engine::Vec3> positions, std::span<const Engine::Vec3> normals,
              std::span<const Engine::Vec2> uvs, std::span<const int32_t> indices);

  GLuint Vao() const { return _vao; }
  GLsizei IndexCount() const { return _indexCount; }
  bool Empty() const { return _indexCount == 0; }
  uint64_t SourceVersion() const { return _sourceVersion; }
  void SetSourceVersion(uint64_t version) { _sourceVersion = version; }

 private:
  template <typename Index>
  void UploadImpl(std::span<const Engine::Vec3> positions, std::span<const Engine::Vec3> normals,
                  std::span<const Engine::Vec2> uvs, std::span<const Index> indices);
  void Create();

  GLuint _vao = 0;
  GLuint _vertices = 0;
  GLuint _indices = 0;
  GLsizeiptr _vertexCapacity = 0;
  GLsizeiptr _indexCapacity = 0;
  GLsizei _indexCount = 0;
  uint64_t _sourceVersion = ~uint64_t{0};
  std::vector<float> _stagingVertices;
  std::vector<uint32_t> _stagingIndices;
};

}  // namespace Backend
