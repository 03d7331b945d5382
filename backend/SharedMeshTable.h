#pragma once
// The GPU meshes made for static engine meshes, found again by their whole contents: positions
// brought to the unit cube, normals and triangles. Two meshes share one GPU mesh only when all of
// these are equal; positions and normals are compared to 1/4096 (of the mesh's size, for
// positions), far below a pixel, so boxes of any size still share one mesh. The hash only picks
// the bucket: every hit is compared in full, so a hash collision never shares.
//
// Main thread (the scene collector's). Adding a mesh allocates; finding one does not, once the
// scratch key has grown to the largest mesh seen.
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "backend/DrawList.h"

namespace Backend {

class SharedMeshTable {
 public:
  using Hasher = uint64_t (*)(std::span<const int64_t> key);
  // `hash` is replaceable so tests can force collisions.
  explicit SharedMeshTable(Hasher hash = &SharedMeshTable::Hash) : _hash(hash) {}

  // The GPU mesh recorded for these contents, or null.
  const MeshId* Find(std::span<const Engine::Vec3> unitPositions,
                     std::span<const Engine::Vec3> normals, std::span<const int32_t> triangles);
  // Records `gpu` for these contents; contents already recorded keep their first mesh.
  void Add(std::span<const Engine::Vec3> unitPositions, std::span<const Engine::Vec3> normals,
           std::span<const int32_t> triangles, MeshId gpu);
  size_t Size() const { return _entries.size(); }

  static uint64_t Hash(std::span<const int64_t> key);

 private:
  struct Entry {
    std::vector<int64_t> Key;
    MeshId Gpu = 0;
  };
  // Fills _key: the three counts, then every quantised position, every quantised normal and
  // every index, so no two different contents give the same key.
  void MakeKey(std::span<const Engine::Vec3> unitPositions, std::span<const Engine::Vec3> normals,
               std::span<const int32_t> triangles);
  const MeshId* FindKey(uint64_t hash) const;

  Hasher _hash;
  std::unordered_multimap<uint64_t, Entry> _entries;
  std::vector<int64_t> _key;
};

}  // namespace Backend
