/*
 * Finds a GPU mesh again by comparing mesh contents turned into a list of integers. Find and Add
 * both rebuild the scratch member _key through MakeKey, hash it, and let FindKey compare it with
 * the stored keys in that bucket. FindKey therefore depends on _key and the hash coming from the
 * same contents, and calls must not overlap.
 */
#include "backend/SharedMeshTable.h"

#include <algorithm>
#include <cmath>

namespace Backend {

namespace {

// Steps per unit: 0.5 becomes 2048, and so does 0.50005, since 2048.2 rounds down.
constexpr float kSteps = 4096.0f;
// Far beyond any unit-cube position or normal, and far inside int64, so the cast is defined.
constexpr float kLimit = 1.0e12f;

// Infinities and NaN get values outside the clamped range, so they never equal a finite number,
// and a NaN matches another NaN, which a float comparison would refuse.
int64_t Quantise(float f) {
  if (!std::isfinite(f)) return f > 0.0f ? INT64_MAX : (f < 0.0f ? INT64_MIN : INT64_MAX - 1);
  return static_cast<int64_t>(std::clamp(std::round(f * kSteps), -kLimit, kLimit));
}

}  // namespace

uint64_t SharedMeshTable::Hash(std::span<const int64_t> key) {
  uint64_t h = 0;
  for (int64_t v : key) h ^= static_cast<uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

void SharedMeshTable::MakeKey(std::span<const Engine::Vec3> unitPositions,
                              std::span<const Engine::Vec3> normals,
                              std::span<const int32_t> triangles) {
  _key.clear();
  _key.push_back(static_cast<int64_t>(unitPositions.size()));
  _key.push_back(static_cast<int64_t>(normals.size()));
  _key.push_back(static_cast<int64_t>(triangles.size()));
  for (const Engine::Vec3& p : unitPositions)
    for (int k = 0; k < 3; ++k) _key.push_back(Quantise(p[k]));
  for (const Engine::Vec3& n : normals)
    for (int k = 0; k < 3; ++k) _key.push_back(Quantise(n[k]));
  for (int32_t index : triangles) _key.push_back(index);
}

const MeshId* SharedMeshTable::FindKey(uint64_t hash) const {
  const auto [first, last] = _entries.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (it->second.Key == _key) return &it->second.Gpu;
  return nullptr;
}

// The returned pointer survives later Add calls, because a rehash does not move the map's
// elements.
const MeshId* SharedMeshTable::Find(std::span<const Engine::Vec3> unitPositions,
                                    std::span<const Engine::Vec3> normals,
                                    std::span<const int32_t> triangles) {
  MakeKey(unitPositions, normals, triangles);
  return FindKey(_hash(_key));
}

void SharedMeshTable::Add(std::span<const Engine::Vec3> unitPositions,
                          std::span<const Engine::Vec3> normals, std::span<const int32_t> triangles,
                          MeshId gpu) {
  MakeKey(unitPositions, normals, triangles);
  const uint64_t hash = _hash(_key);
  if (FindKey(hash)) return;
  _entries.emplace(hash, Entry{_key, gpu});
}

}  // namespace Backend
