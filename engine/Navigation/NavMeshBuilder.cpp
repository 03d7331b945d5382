/*
 * Runs the Recast pipeline over collected triangles and packs the result into a single-tile Detour
 * mesh. AddTriangles fills two parallel arrays, and Build takes them through a solid heightfield,
 * a compact heightfield, regions, contours, polygons and a detail mesh, each stage reading the
 * output of earlier ones. A failing stage writes its reason to the report and returns null; the
 * smart pointers then release the intermediate Recast data. Build does not change the collected
 * triangles, so it can be repeated with other settings.
 */
#include "engine/Navigation/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <memory>

#include "engine/Navigation/NavigationSystem.h"

namespace Engine {

namespace {

// Recast objects must go back through their own free functions, not delete; the overloads let one
// deleter serve each stage's type.
struct RecastFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastFree>;

// A single-tile heightfield beyond this many columns would take seconds and hundreds of
// megabytes; a course that big has been authored wrong.
constexpr long long kMaxColumns = 16LL * 1024 * 1024;

// Comparisons with NaN are false, so clamping alone would not remove it; the fallback goes in
// before the range is applied.
float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

}  // namespace

void NavMeshBuilder::AddTriangles(std::span<const Vec3> triangleVertices, int area) {
  // Tags end up in -1..15, so area 20 is stored as 15 and tag + 1 stays within 1..16 in Build.
  const int tag = area < 0 ? -1 : std::min(area, 15);
  // An incomplete triangle at the end of the span is ignored.
  for (size_t i = 0; i + 2 < triangleVertices.size(); i += 3) {
    const Vec3& a = triangleVertices[i];
    const Vec3& b = triangleVertices[i + 1];
    const Vec3& c = triangleVertices[i + 2];
    // One NaN or infinity makes the whole sum non-finite, so a single test covers all nine
    // coordinates.
    const bool finite = std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z + c.x + c.y + c.z);
    if (!finite) continue;
    _vertices.push_back(a);
    _vertices.push_back(b);
    _vertices.push_back(c);
    _areas.push_back(tag);
  }
}

void NavMeshBuilder::Clear() {
  _vertices.clear();
  _areas.clear();
}

dtNavMesh* NavMeshBuilder::Build(const NavMeshBuildSettings& s, NavMeshBuildReport& report) const {
  report.TriangleCount = TriangleCount();
  report.PolygonCount = 0;
  if (_areas.empty()) {
    report.Message = "no navigation sources";
    return nullptr;
  }

  const float cs = std::clamp(Finite(s.CellSize, 0.25f), 0.05f, 2.0f);
  const float ch = std::clamp(Finite(s.CellHeight, 0.1f), 0.05f, 2.0f);
  const float radius = std::max(Finite(s.AgentRadius, 0.5f), 0.0f);
  // At least one voxel, so that walkableHeight below cannot become 0.
  const float height = std::max(Finite(s.AgentHeight, 2.0f), ch);
  const float climb = std::max(Finite(s.AgentClimb, 0.4f), 0.0f);
  const float slope = std::clamp(Finite(s.MaxSlope, 45.0f), 0.0f, 89.0f);

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = slope;
  // Sizes turn into voxel counts on the cautious side: clearance and radius round up, climb rounds
  // down. With 0.25 m cells a radius of 0.6 m becomes 3 cells; with 0.1 m cell height a climb of
  // 0.45 m becomes 4.
  cfg.walkableHeight = static_cast<int>(std::ceil(height / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(climb / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(radius / cs));
  cfg.maxEdgeLen = static_cast<int>(std::max(Finite(s.MaxEdgeLength, 12.0f), 0.0f) / cs);
  cfg.maxSimplificationError = 1.3f;
  const float minArea = std::max(Finite(s.MinRegionArea, 2.0f), 0.0f);
  // Square metres become cells: 2 / (0.25 * 0.25) = 32. The cap keeps the conversion to int in
  // range.
  cfg.minRegionArea = static_cast<int>(std::min(minArea / (cs * cs), 1.0e8f));
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch;

  // The vertices are read as one flat float array, three per Vec3. Element 0 exists because an
  // empty build returned above.
  const float* verts = &_vertices[0].x;
  const int vertexCount = static_cast<int>(_vertices.size());
  rcCalcBounds(verts, vertexCount, cfg.bmin, cfg.bmax);
  // Room above the highest floor for the agent, below the lowest for a clean first span.
  cfg.bmax[1] += height;
  cfg.bmin[1] -= ch;
  // cfg.width and cfg.height receive the grid's cell counts along x and z; the agent's height is
  // the separate local variable.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Widened before multiplying, since 50000 * 50000 cells would overflow a 32-bit int.
  if (static_cast<long long>(cfg.width) * cfg.height > kMaxColumns) {
    report.Message = "course too large for one navigation tile at this cell size";
    return nullptr;
  }

  // Our areas go into Recast as 1..16: 0 is Recast's "not walkable".
  const int triCount = TriangleCount();
  // A face counts as floor when the y part of its unit normal exceeds this cosine. At a 45 degree
  // limit that is about 0.707: a 30 degree ramp has 0.866 and passes, a vertical wall has 0 and
  // fails.
  const float walkableY = std::cos(slope * 3.14159265f / 180.0f);
  std::vector<unsigned char> areas(static_cast<size_t>(triCount), RC_NULL_AREA);
  for (int i = 0; i < triCount; ++i) {
    const int tag = _areas[static_cast<size_t>(i)];
    // Obstacles keep RC_NULL_AREA but are still rasterized below, so they block space without
    // being marked as floor.
    if (tag < 0) continue;
    const Vec3& a = _vertices[static_cast<size_t>(i) * 3];
    const Vec3 n = glm::cross(_vertices[static_cast<size_t>(i) * 3 + 1] - a,
                              _vertices[static_cast<size_t>(i) * 3 + 2] - a);
    const float len = glm::length(n);
    // The length test comes first to keep degenerate triangles out of the division.
    if (len > 0.0f && n.y / len > walkableY)
      areas[static_cast<size_t>(i)] = static_cast<unsigned char>(tag + 1);
  }

  rcContext ctx(false);
  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    report.Message = "out of memory for the heightfield";
    return nullptr;
  }
  if (!rcRasterizeTriangles(&ctx, verts, areas.data(), triCount, *solid, cfg.walkableClimb)) {
    report.Message = "rasterizing the sources failed";
    return nullptr;
  }
  // This filter can make low spans walkable, so it runs before the two that take walkability away
  // at ledges and under low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    report.Message = "building the compact heightfield failed";
    return nullptr;
  }
  // The compact heightfield replaces the solid one, which is freed now to lower peak memory.
  solid.reset();
  // Order matters: erosion shrinks the floor by the agent radius before regions are formed, and
  // rcBuildRegions needs the distance field.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    report.Message = "building the regions failed";
    return nullptr;
  }

  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    report.Message = "building the contours failed";
    return nullptr;
  }
  RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) {
    report.Message = "building the polygons failed";
    return nullptr;
  }
  RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail)) {
    report.Message = "building the detail mesh failed";
    return nullptr;
  }
  if (poly->npolys == 0) {
    report.Message = "nothing walkable in the sources";
    return nullptr;
  }
  // Polygons refer to vertices by 16-bit index, with 0xffff reserved. Checking here gives a
  // clearer message than a failure in dtCreateNavMeshData.
  if (poly->nverts >= 0xffff) {
    report.Message = "too many navigation vertices for one tile";
    return nullptr;
  }

  // Detour filters by flags, so each polygon's flag is the bit of its area.
  for (int i = 0; i < poly->npolys; ++i) {
    const int area = poly->areas[i];
    // Undoes the + 1 from above: source area 3 is stored as 4 and gets flag 1 << 3 = 8, matching
    // bit 3 of an agent's mask.
    poly->flags[i] = area >= 1 && area <= 16 ? static_cast<unsigned short>(1u << (area - 1)) : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Detour takes these three in metres, unlike the voxel counts in cfg.
  params.walkableHeight = height;
  params.walkableRadius = radius;
  params.walkableClimb = climb;
  // Voxel tops round up, so the surface floats up to a cell above the floor; half a cell down
  // centres that error, keeping feet within CellHeight / 2 of the authored floor.
  const float sink = 0.5f * cfg.ch;
  // Detail vertices hold world heights and are lowered one by one. Polygon vertices are cell
  // offsets from bmin, so lowering the bounds below moves them by the same amount; both shifts
  // must stay equal.
  for (int i = 0; i < detail->nverts; ++i) detail->verts[i * 3 + 1] -= sink;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.bmin[1] -= sink;
  params.bmax[1] -= sink;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    report.Message = "creating the navigation data failed";
    return nullptr;
  }
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh) {
    dtFree(data);
    report.Message = "out of memory for the navigation mesh";
    return nullptr;
  }
  // With DT_TILE_FREE_DATA the mesh owns the data once init succeeds. After a failure it does not,
  // so the buffer is freed by hand.
  if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    report.Message = "initialising the navigation mesh failed";
    return nullptr;
  }
  report.PolygonCount = poly->npolys;
  return mesh;
}

// Runs the complete build and discards the mesh, so it costs as much as Build.
bool NavMeshBuilder::CanBuild(const NavMeshBuildSettings& settings,
                              NavMeshBuildReport& report) const {
  dtNavMesh* mesh = Build(settings, report);
  if (!mesh) return false;
  dtFreeNavMesh(mesh);
  return true;
}

}  // namespace Engine
