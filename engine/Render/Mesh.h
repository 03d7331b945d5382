#pragma once
// A triangle mesh built in code, shared between renderers through MeshPtr. The backend uploads it
// again whenever Version() has changed since its last upload.
//
// Winding: a triangle (a, b, c) faces the side from which it appears clockwise on screen; its
// face normal is normalize(cross(b - a, c - a)).
// Storage is kept by Clear() and reused by the setters, so a mesh rebuilt every frame with the
// same sizes allocates nothing after the first build.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Engine {

class Mesh {
 public:
  explicit Mesh(std::string name = {}) : _name(std::move(name)) {}

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // Replaces the positions. Normals() is resized to match (new entries zero); colours of another
  // count are dropped. Triangles that now point past the end are dropped as well.
  void SetVertices(std::span<const Vec3> vertices);
  // Replaces the index list. Refused (false, logged, triangles left empty) when the count is not
  // a multiple of 3 or an index is negative or not below VertexCount().
  bool SetTriangles(std::span<const int32_t> indices);
  // One normal per vertex; refused (false) for another count.
  bool SetNormals(std::span<const Vec3> normals);
  // SetVertices then SetNormals in one pass, for meshes rebuilt every frame: the normals are not
  // zeroed first only to be replaced. Refused (false, nothing changed) when the counts differ.
  bool SetVerticesAndNormals(std::span<const Vec3> vertices, std::span<const Vec3> normals);
  // For meshes rebuilt every frame by jobs: room for `count` vertices and as many normals in the
  // mesh's own storage, for the caller to fill before the mesh is read again (what they hold
  // until then is unspecified). Colours of another count are dropped, and triangles that now
  // point past the end. Counts as a change. The spans stay valid until the next call that
  // changes the mesh; they may be written from any thread meanwhile, as long as nothing else
  // touches the mesh.
  struct VertexStorage {
    std::span<Vec3> Vertices;
    std::span<Vec3> Normals;
  };
  VertexStorage EditVertices(size_t count);
  // Room made now, at load, for meshes that are first filled in play (a monster's cone first
  // drawn when it comes into view): no change, nothing counted as one.
  void Reserve(size_t vertices, size_t indices);
  // One colour per vertex, or none; refused (false) for another count.
  bool SetColors(std::span<const Rgba> colors);

  // Per-vertex normals from the faces that use each vertex, weighted by face area. Vertices that
  // no triangle uses (or only degenerate ones) get +y. A shared vertex is smoothed; flat shading
  // comes from giving each face its own vertices (see Primitives).
  void RecalculateNormals();
  // What RecalculateNormals gives when the triangles are the fan around vertex 0,
  // (0, k + 1, k + 2) for k = 0 .. n - 3 over n vertices: a single pass without the index list,
  // safe to run on any thread. Bit for bit the same for every vertex but vertex 0, whose sum of
  // all the fan's faces is added up in four interleaved parts and so may differ in the last bits
  // (always alike for the same vertices). Vertices [first, last) of `normals` are written; every
  // vertex's value depends only on its neighbours, so disjoint ranges can run on separate
  // threads, except vertex 0, whose sum runs over the whole fan (it is written when the range
  // starts at 0). Runs four or eight vertices at a time (eight where the CPU has AVX2, chosen on
  // the first call); the bits are the same either way. Reads and writes only through the spans.
  // [Limits: normals.size() == vertices.size(); first <= last <= vertices.size()]
  static void FanNormals(std::span<const Vec3> vertices, std::span<Vec3> normals, size_t first,
                         size_t last);
  // Vertex 0's normal for a fan whose normals are worked out in pieces on several threads: the
  // fan's faces (as FanNormals sees them, non-finite ones left out) in blocks of
  // kFanBlockFaces, block b holding faces [b * kFanBlockFaces, (b + 1) * kFanBlockFaces). Each
  // block is summed in four parts (face k in part k % 4, folded as (0 + 1) + (2 + 3)) and the
  // blocks are added in order, so the result depends on the vertices only, however the blocks
  // were shared out; it agrees with FanNormals' vertex 0 to rounding. FanBlockSums writes
  // sums[b] for the blocks b in [firstBlock, endBlock); disjoint ranges may run at once.
  // [Limits: sums.size() >= FanBlockCount(vertices.size()); blocks past the end are ignored]
  static constexpr size_t kFanBlockFaces = 64;
  static size_t FanBlockCount(size_t vertexCount);
  static void FanBlockSums(std::span<const Vec3> vertices, size_t firstBlock, size_t endBlock,
                           std::span<Vec3> sums);
  // Vertex 0's normal from every block's sum; +y when they add up to (nearly) nothing.
  static Vec3 FanOriginNormal(std::span<const Vec3> sums);
  // FanNormals runs eight vertices at a time where engine/Math/HotLoop.h chooses AVX2, and four
  // at a time (the path every x86-64 CPU has) otherwise, with the same results.
  // Whether the eight-wide path may take its shortcut for fans whose vertices all have the same
  // y (the default), which writes the same bits; tests switch it off to reach the general
  // eight-wide path on such fans. Not while FanNormals runs.
  static void AllowFlatFans(bool allowed);

  // Removes all data, keeping the storage.
  void Clear();

  const std::vector<Vec3>& Vertices() const { return _vertices; }
  const std::vector<int32_t>& Triangles() const { return _triangles; }
  const std::vector<Vec3>& Normals() const { return _normals; }
  const std::vector<Rgba>& Colors() const { return _colors; }
  size_t VertexCount() const { return _vertices.size(); }
  size_t TriangleCount() const { return _triangles.size() / 3; }

  // Local-space bounds of the vertices; both zero for an empty mesh.
  Vec3 BoundsMin() const;
  Vec3 BoundsMax() const;

  // Goes up by one on every change.
  uint64_t Version() const { return _version; }

 private:
  std::string _name;
  std::vector<Vec3> _vertices;
  std::vector<int32_t> _triangles;
  std::vector<Vec3> _normals;
  std::vector<Rgba> _colors;
  uint64_t _version = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace Engine
