#pragma once
// Uniform grid on x/z over the static shapes; items are slot numbers. Private to the physics
// module. Cells are addressed by absolute indices floor(x / cell), so a rect stays valid when the
// grid grows. Reading is thread-safe while nobody inserts or removes.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Physics/Aabb.h"

namespace Engine::detail {

struct CellRect {
  int X0 = 0, Z0 = 0, X1 = -1, Z1 = -1;  // inclusive; empty when x1 < x0
  bool Empty() const { return X1 < X0 || Z1 < Z0; }
  bool Contains(int x, int z) const { return x >= X0 && x <= X1 && z >= Z0 && z <= Z1; }
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

class StaticGrid {
 public:
  // Shapes are filed with this much slack, so a ray walk rounding its way past a cell corner
  // still meets every box it touches.
  static constexpr float kFilingSlack = 1e-3f;
  // Beyond this many cells on a side the grid does not grow; shapes outside stay unfiled.
  static constexpr int kMaxCellsPerSide = 4096;
  static constexpr int64_t kMaxCells = int64_t(1) << 21;

  explicit StaticGrid(float cellSize) : _cell(cellSize), _invCell(1.0f / cellSize) {}

  float CellSize() const { return _cell; }
  // Files the item; false when the bounds are not finite or lie beyond the grid's limits.
  bool Insert(uint32_t item, const Aabb& bounds, CellRect& rect);
  void Remove(uint32_t item, const CellRect& rect);
  // The cells Insert would file `bounds` in, the grid left as it is; false where Insert would
  // refuse them.
  static bool CellsFor(const Aabb& bounds, float invCell, CellRect& rect);
  bool CellsFor(const Aabb& bounds, CellRect& rect) const {
    return CellsFor(bounds, _invCell, rect);
  }
  void Clear();

  // Cells of the grid that the x/z range [minX, maxX] x [minZ, maxZ] touches (clamped).
  CellRect Cover(float minX, float minZ, float maxX, float maxZ) const;
  CellRect Bounds() const;
  std::span<const uint32_t> Cell(int x, int z) const {
    const std::vector<uint32_t>& c = _cells[size_t(z - _z0) * size_t(_width) + size_t(x - _x0)];
    return std::span<const uint32_t>(c.data(), c.size());
  }
  // Cells x0..x1 of row z, for walks that go along a row. [Limits: within Bounds()]
  std::span<const std::vector<uint32_t>> Row(int z, int x0, int x1) const {
    return std::span<const std::vector<uint32_t>>(
        _cells.data() + size_t(z - _z0) * size_t(_width) + size_t(x0 - _x0), size_t(x1 - x0 + 1));
  }
  float CellMinX(int x) const { return float(x) * _cell; }
  float CellMinZ(int z) const { return float(z) * _cell; }
  int CellIndex(float coordinate) const { return CellIndex(coordinate, _invCell); }
  // floor(coordinate * invCell), held within +-1e8 (NaN goes low) so it always fits an int.
  static int CellIndex(float coordinate, float invCell) {
    constexpr float kLimit = 1.0e8f;
    const float c = coordinate * invCell;
    if (!(c > -kLimit)) return int(-kLimit);
    if (!(c < kLimit)) return int(kLimit);
    // The floor without a library call; the same value, as every float this far out is whole.
    const int i = int(c);
    return float(i) > c ? i - 1 : i;
  }
  bool EmptyGrid() const { return _width == 0; }

 private:
  bool Reserve(const CellRect& rect);

  float _cell;
  float _invCell;
  int _x0 = 0;
  int _z0 = 0;
  int _width = 0;
  int _depth = 0;
  std::vector<std::vector<uint32_t>> _cells;
};

}  // namespace Engine::detail
