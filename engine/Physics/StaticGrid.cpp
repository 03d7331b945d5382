#include "engine/Physics/StaticGrid.h"

#include <algorithm>
#include <cmath>

namespace Engine::detail {

namespace {
constexpr size_t kCellStartCapacity = 8;
// Items each cell has room for from the start.
constexpr size_t kCellRoom = 4;
}  // namespace

bool StaticGrid::CellsFor(const Aabb& b, float invCell, CellRect& r) {
  r = CellRect{};
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(b.Min[k]) || !std::isfinite(b.Max[k])) return false;
  CellRect c;
  c.X0 = CellIndex(b.Min.x - kFilingSlack, invCell);
  c.Z0 = CellIndex(b.Min.z - kFilingSlack, invCell);
  c.X1 = CellIndex(b.Max.x + kFilingSlack, invCell);
  c.Z1 = CellIndex(b.Max.z + kFilingSlack, invCell);
  if (int64_t(c.X1) - c.X0 >= kMaxCellsPerSide || int64_t(c.Z1) - c.Z0 >= kMaxCellsPerSide)
    return false;
  r = c;
  return true;
}

bool StaticGrid::Insert(uint32_t item, const Aabb& b, CellRect& rect) {
  rect = CellRect{};
  CellRect r;
  if (!CellsFor(b, r)) return false;
  if (!Reserve(r)) return false;
  for (int z = r.Z0; z <= r.Z1; ++z)
    for (int x = r.X0; x <= r.X1; ++x) {
      std::vector<uint32_t>& c = _cells[size_t(z - _z0) * size_t(_width) + size_t(x - _x0)];
      // Crystals come and go in the same cells all level long: a cell that grows at all grows
      // to room for several, so it seldom allocates again once play has warmed up.
      if (c.size() == c.capacity()) c.reserve(std::max<size_t>(kCellStartCapacity, 2 * c.size()));
      c.push_back(item);
    }
  rect = r;
  return true;
}

void StaticGrid::Remove(uint32_t item, const CellRect& r) {
  if (r.Empty()) return;
  for (int z = r.Z0; z <= r.Z1; ++z)
    for (int x = r.X0; x <= r.X1; ++x) {
      std::vector<uint32_t>& c = _cells[size_t(z - _z0) * size_t(_width) + size_t(x - _x0)];
      auto it = std::find(c.begin(), c.end(), item);
      if (it != c.end()) c.erase(it);
    }
}

void StaticGrid::Clear() {
  _cells.clear();
  _x0 = _z0 = _width = _depth = 0;
}

bool StaticGrid::Reserve(const CellRect& r) {
  if (_width > 0 && r.X0 >= _x0 && r.Z0 >= _z0 && r.X1 < _x0 + _width && r.Z1 < _z0 + _depth)
    return true;
  // Grow with some room to spare, so a maze laid out wall by wall does not regrow every time.
  constexpr int kSpare = 8;
  int64_t nx0 = int64_t(r.X0) - kSpare, nz0 = int64_t(r.Z0) - kSpare;
  int64_t nx1 = int64_t(r.X1) + kSpare, nz1 = int64_t(r.Z1) + kSpare;
  if (_width > 0) {
    nx0 = std::min<int64_t>(nx0, _x0);
    nz0 = std::min<int64_t>(nz0, _z0);
    nx1 = std::max<int64_t>(nx1, int64_t(_x0) + _width - 1);
    nz1 = std::max<int64_t>(nz1, int64_t(_z0) + _depth - 1);
  }
  const int64_t w = nx1 - nx0 + 1;
  const int64_t d = nz1 - nz0 + 1;
  if (w > kMaxCellsPerSide || d > kMaxCellsPerSide || w * d > kMaxCells) return false;
  std::vector<std::vector<uint32_t>> cells(size_t(w * d));
  for (int z = 0; z < _depth; ++z)
    for (int x = 0; x < _width; ++x) {
      const int64_t gx = int64_t(_x0) + x - nx0;
      const int64_t gz = int64_t(_z0) + z - nz0;
      cells[size_t(gz * w + gx)] = std::move(_cells[size_t(z) * size_t(_width) + size_t(x)]);
    }
  // Shapes placed in play (pick-ups, portal parts) land in cells that may never have held one:
  // the room is made with the cells, at load, rather than by the first insert of a frame.
  for (std::vector<uint32_t>& c : cells)
    if (c.capacity() == 0) c.reserve(kCellRoom);
  _cells = std::move(cells);
  _x0 = int(nx0);
  _z0 = int(nz0);
  _width = int(w);
  _depth = int(d);
  return true;
}

CellRect StaticGrid::Cover(float minX, float minZ, float maxX, float maxZ) const {
  CellRect r;
  if (_width == 0) return r;
  if (!(minX <= maxX) || !(minZ <= maxZ)) return r;
  r.X0 = std::max(CellIndex(minX), _x0);
  r.Z0 = std::max(CellIndex(minZ), _z0);
  r.X1 = std::min(CellIndex(maxX), _x0 + _width - 1);
  r.Z1 = std::min(CellIndex(maxZ), _z0 + _depth - 1);
  return r;
}

CellRect StaticGrid::Bounds() const {
  if (_width == 0) return CellRect{};
  return CellRect{_x0, _z0, _x0 + _width - 1, _z0 + _depth - 1};
}

}  // namespace Engine::detail
