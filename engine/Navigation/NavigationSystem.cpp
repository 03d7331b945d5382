/*
 * Gathers level geometry into one walkable mesh, answers point, edge, ray and path queries on it,
 * and steers the registered agents across it with Detour's crowd. A build replaces the mesh, its
 * query object and the crowd together, then puts the registered agents back in and asks again for
 * their targets. Per frame, outside moves are read from the transforms first, the crowd is stepped
 * with an arrival check after each step, and the poses are written back last. An agent's crowd
 * index ties the two sides together: -1 means it is out of the crowd, though it may still be
 * registered. The const queries share scratch buffers, so two of them must not overlap.
 */
#include "engine/Navigation/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <limits>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshBuilder.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavMeshSurface.h"

namespace Engine {

namespace {

// Answered as the remaining distance while a path is still being worked out, so a caller polling
// for arrival does not take the wait for the end.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// An outside move smaller than this is float noise from writing a world position through a
// parent, not a teleport.
constexpr float kTeleportThreshold = 1.0e-3f;
// Below this speed the heading is left alone: a standing agent's velocity has no direction.
constexpr float kTurnMinSpeed = 0.1f;
// Size of the search node pool. A path search that runs out of nodes ends early with a partial
// path.
constexpr int kQueryNodes = 2048;
// Priorities are split into bands of 25, so 0..24 is band 0 and 75 upward is band 3. BuildFrom
// fills exactly this many avoidance slots and MakeParams must not pick one beyond them.
constexpr int kAvoidanceBands = 4;

// Detour keeps 16 flag bits per polygon, so the mask is cut to that width; kAllAreas (-1) becomes
// 0xffff and matches any polygon with at least one flag set.
unsigned short FlagsOf(int areaMask) {
  return static_cast<unsigned short>(areaMask & 0xffff);
}

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 ToVec(const float* p) {
  return Vec3(p[0], p[1], p[2]);
}

// The flags double as the area mask. A stale or bad reference gives 0, which matches no area.
int MaskOfPoly(const dtNavMesh& mesh, dtPolyRef ref) {
  unsigned short flags = 0;
  if (dtStatusFailed(mesh.getPolyFlags(ref, &flags))) return 0;
  return flags;
}

// Shortest signed turn in degrees. From 350 to 10 the raw difference is -340, which lies below
// -180 and becomes +20, so the agent turns through north and not the long way round.
float AngleDelta(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace

// Owns the Detour objects. The filter masks live here and not in the crowd, so the filter indices
// held by agents stay valid when a rebuild replaces the crowd.
struct NavigationSystem::Impl {
  dtNavMesh* Mesh = nullptr;
  dtNavMeshQuery* Query = nullptr;
  dtCrowd* Crowd = nullptr;
  // Crowd filters by area mask; slot 0 is every area.
  int FilterMasks[DT_CROWD_MAX_QUERY_FILTER_TYPE] = {};
  // Starts at 1 because slot 0 is taken from the start. Slots are handed out in order and are not
  // given back.
  int FilterCount = 1;
  bool FilterOverflowLogged = false;
  // Scratch for path queries, sized once so that queries allocate nothing.
  mutable dtPolyRef Polys[kMaxPathCorners];
  // Three floats per corner, filled by CalculatePath and AgentRemainingDistance; the contents last
  // only until the next of those calls.
  mutable float Straight[kMaxPathCorners * 3];
  mutable unsigned char StraightFlags[kMaxPathCorners];
  std::vector<const NavMeshSource*> Sources;
  std::vector<Vec3> Triangles;
  NavMeshBuilder Builder;

  ~Impl() { Free(); }
  // Users go before what they use: the crowd and the query both point into the mesh. Each pointer
  // is nulled, so a second call, as from the destructor after Clear, does nothing.
  void Free() {
    dtFreeCrowd(Crowd);
    Crowd = nullptr;
    dtFreeNavMeshQuery(Query);
    Query = nullptr;
    dtFreeNavMesh(Mesh);
    Mesh = nullptr;
  }
};

NavigationSystem::NavigationSystem(Scene& scene)
    : SceneSystem(scene), _impl(std::make_unique<Impl>()) {
  // Slot 0 must hold every area before any agent registers, since FilterFor falls back to it when
  // the slots run out.
  _impl->FilterMasks[0] = kAllAreas;
  // Agents register when they are first enabled, monsters of later mazes in the middle of play;
  // room for a full default crowd keeps that from allocating.
  _agents.reserve(static_cast<size_t>(NavMeshBuildSettings{}.MaxAgents));
}

// Agents may outlive the system, so their back pointers are cut here; otherwise a later disable
// would call into a destroyed object.
NavigationSystem::~NavigationSystem() {
  for (NavMeshAgent* a : _agents) {
    a->_crowdIndex = -1;
    a->_registered = false;
    a->_system = nullptr;
  }
}

// ---- building ---------------------------------------------------------------------------------

void NavigationSystem::CollectSources(std::vector<const NavMeshSource*>& out) const {
  out.clear();
  std::vector<GameObject*> roots;
  GetScene().GetRootObjects(roots);
  std::vector<NavMeshSurface*> surfaces;
  for (GameObject* root : roots) root->GetComponentsInChildren(surfaces);
  // Runs before the emptiness test below, so a scene whose surfaces are all disabled is treated
  // like one without surfaces and is collected whole.
  std::erase_if(surfaces, [](const NavMeshSurface* s) { return !s->IsActiveAndEnabled(); });

  std::vector<NavMeshSource*> found;
  // A single surface in All mode widens the collection to the whole scene, whatever the scopes of
  // the others.
  const bool wholeScene =
      surfaces.empty() ||
      std::any_of(surfaces.begin(), surfaces.end(), [](const NavMeshSurface* s) {
        return s->CollectMode() == NavMeshCollectMode::All;
      });
  if (wholeScene) {
    for (GameObject* root : roots) root->GetComponentsInChildren(found);
  } else {
    for (const NavMeshSurface* s : surfaces) s->GetGameObject().GetComponentsInChildren(found);
  }
  for (const NavMeshSource* s : found)
    if (s->IsActiveAndEnabled() && !s->GetGameObject().IsDestroyed()) out.push_back(s);
  // Nested surfaces reach the same source twice.
  std::sort(out.begin(), out.end());
  // Unique only removes neighbours, hence the sort by address just above. The sources therefore
  // reach the builder in address order, not in hierarchy order.
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool NavigationSystem::Build(const NavMeshBuildSettings& settings) {
  std::vector<const NavMeshSource*> sources;
  CollectSources(sources);
  return BuildFrom(settings, sources);
}

bool NavigationSystem::Build(const NavMeshBuildSettings& settings,
                             std::span<const NavMeshSource* const> sources) {
  return BuildFrom(settings, sources);
}

// The order matters: triangles are gathered first, the old crowd and mesh are dropped next, and
// only then is the new mesh made. A failed build therefore leaves no mesh at all, not the previous
// one, while the agents stay registered for the next attempt.
bool NavigationSystem::BuildFrom(const NavMeshBuildSettings& settings,
                                 std::span<const NavMeshSource* const> sources) {
  const auto start = std::chrono::steady_clock::now();
  // Kept for later as well: the queries and the agent placement read their search extents from
  // here.
  _settings = settings;
  _report = NavMeshBuildReport{};

  NavMeshBuilder& builder = _impl->Builder;
  builder.Clear();
  int used = 0;
  for (const NavMeshSource* s : sources) {
    if (!s) continue;
    // One buffer serves all sources in turn, so it has to be emptied before each or earlier
    // triangles would be added again under the wrong area.
    _impl->Triangles.clear();
    s->AppendWorldTriangles(_impl->Triangles);
    // An obstacle's own area is ignored; it goes in as -1, outside the 0..15 that areas use.
    builder.AddTriangles(_impl->Triangles,
                         s->Role() == NavMeshSourceRole::Obstacle ? -1 : s->Area());
    ++used;
  }
  // Null entries are not counted, but a source that contributed no triangles is.
  _report.SourceCount = used;

  // The crowd points into the old mesh, so it goes first; agents rejoin below.
  DropCrowd();
  _impl->Free();

  dtNavMesh* mesh = builder.Build(settings, _report);
  builder.Clear();
  const auto stop = std::chrono::steady_clock::now();
  // Covers reading the triangles and making the mesh, not the search for sources before it or the
  // crowd setup after it.
  _report.Milliseconds = std::chrono::duration<double, std::milli>(stop - start).count();
  if (!mesh) {
    Log::Warning("Navigation mesh not built: " + _report.Message);
    return false;
  }

  // From here Impl owns the mesh, so the Free in the failure branch below releases it too.
  _impl->Mesh = mesh;
  _impl->Query = dtAllocNavMeshQuery();
  _impl->Crowd = dtAllocCrowd();
  // The crowd has a fixed number of slots; a setting of 0 still gives one and 5000 gives 1024.
  const int maxAgents = std::clamp(settings.MaxAgents, 1, 1024);
  _agents.reserve(static_cast<size_t>(maxAgents));
  // A NaN, infinite, zero or negative radius would spoil the sizes the crowd derives from it, so
  // those fall back to 1.5.
  const float maxRadius = std::isfinite(settings.MaxAgentRadius) && settings.MaxAgentRadius > 0.0f
                              ? settings.MaxAgentRadius
                              : 1.5f;
  // The tests run left to right, so neither init is reached when an allocation failed. On failure
  // everything is freed, which keeps mesh, query and crowd either all present or all null.
  if (!_impl->Query || !_impl->Crowd || dtStatusFailed(_impl->Query->init(mesh, kQueryNodes)) ||
      !_impl->Crowd->init(maxAgents, maxRadius, mesh)) {
    _impl->Free();
    _report.Message = "initialising the navigation queries failed";
    Log::Warning("Navigation mesh not built: " + _report.Message);
    return false;
  }

  // One avoidance setup per priority band; see NavMeshAgent.h for what the bands mean.
  for (int band = 0; band < kAvoidanceBands; ++band) {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    // Higher bands weigh the choice of passing side more: 0.75, 1.0, 1.25 and 1.5 for bands 0 to
    // 3.
    p.weightSide = 0.75f + 0.25f * static_cast<float>(band);
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    // Higher bands also test more candidate velocities: 5, 5, 7, 7 directions, 2, 2, 2, 3 rings
    // and 1 to 4 refinement passes. Better avoidance is paid for in time per agent.
    p.adaptiveDivs = static_cast<unsigned char>(band < 2 ? 5 : 7);
    p.adaptiveRings = static_cast<unsigned char>(band < 3 ? 2 : 3);
    p.adaptiveDepth = static_cast<unsigned char>(1 + band);
    _impl->Crowd->setObstacleAvoidanceParams(band, &p);
  }
  // The new crowd starts with default filters, so each mask recorded so far is written into its
  // slot before any agent is added and searches with it.
  for (int i = 0; i < _impl->FilterCount; ++i)
    if (dtQueryFilter* f = _impl->Crowd->getEditableFilter(i))
      f->setIncludeFlags(FlagsOf(_impl->FilterMasks[i]));

  _report.Success = true;
  // AddToCrowd leaves the wanted destination alone, so it can be requested again on the new mesh.
  // An agent with no mesh nearby stays registered but out of the crowd.
  for (NavMeshAgent* a : _agents) {
    if (!AddToCrowd(*a, a->GetTransform().Position())) continue;
    if (a->_wantsPath) RequestTarget(*a, a->_destination);
  }
  return true;
}

// Indices are cleared along with the crowd because they would otherwise name slots of a freed
// object. Registration and destinations are left as they are.
void NavigationSystem::DropCrowd() {
  for (NavMeshAgent* a : _agents) a->_crowdIndex = -1;
  dtFreeCrowd(_impl->Crowd);
  _impl->Crowd = nullptr;
}

// The settings and the recorded filter masks survive, so agents registered now can join after the
// next build.
void NavigationSystem::Clear() {
  DropCrowd();
  _impl->Free();
  _report = NavMeshBuildReport{};
}

bool NavigationSystem::HasNavMesh() const {
  return _impl->Mesh != nullptr;
}

void NavigationSystem::AppendBoundaryEdges(std::vector<Vec3>& out) const {
  const dtNavMesh* mesh = _impl->Mesh;
  if (mesh == nullptr) return;
  for (int t = 0; t < mesh->getMaxTiles(); ++t) {
    const dtMeshTile* tile = mesh->getTile(t);
    // The tile array has a fixed size, and unused slots have no header.
    if (tile == nullptr || tile->header == nullptr) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Off-mesh connections are links between two points and have no border to draw.
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int e = 0; e < poly.vertCount; ++e) {
        // Zero means nothing lies beyond this edge. A link to a neighbouring tile is also
        // non-zero, so seams between tiles are not reported.
        if (poly.neis[e] != 0) continue;  // shared with a neighbour
        const float* a = &tile->verts[poly.verts[e] * 3];
        // The modulo closes the outline: in a polygon of 4 vertices, edge 3 runs from vertex 3
        // back to vertex 0.
        const float* b = &tile->verts[poly.verts[(e + 1) % poly.vertCount] * 3];
        out.push_back({a[0], a[1], a[2]});
        out.push_back({b[0], b[1], b[2]});
      }
    }
  }
}

int NavigationSystem::ActiveAgentCount() const {
  int n = 0;
  for (const NavMeshAgent* a : _agents)
    if (a->_crowdIndex >= 0) ++n;
  return n;
}

void NavigationSystem::OnUnload() {
  Clear();
}

// ---- queries ----------------------------------------------------------------------------------

bool NavigationSystem::SamplePosition(Vec3 source, NavMeshHit& hit, float maxDistance,
                                      int areaMask) const {
  hit = NavMeshHit{};
  // Written as a negated comparison so that a NaN distance is refused as well as a negative one.
  if (!_impl->Query || !Finite(source) || !(maxDistance >= 0.0f) || !std::isfinite(maxDistance))
    return false;
  dtQueryFilter filter;
  filter.setIncludeFlags(FlagsOf(areaMask));
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  // Finding nothing is not an error to Detour: the call succeeds and leaves the reference at 0, so
  // both must be tested. The same pair of tests recurs in the other searches.
  if (dtStatusFailed(_impl->Query->findNearestPoly(&source.x, extents, &filter, &ref, nearest)) ||
      !ref)
    return false;
  const Vec3 p = ToVec(nearest);
  const float d = glm::distance(p, source);
  // The search covers a box, whose corners lie beyond the asked distance. With 2 allowed, a point
  // 1.5 away in both x and z is in the box but about 2.12 off, and is refused.
  if (d > maxDistance) return false;
  hit.Position = p;
  hit.Distance = d;
  hit.Mask = MaskOfPoly(*_impl->Mesh, ref);
  hit.Hit = true;
  return true;
}

bool NavigationSystem::FindClosestEdge(Vec3 source, NavMeshHit& hit, int areaMask,
                                       float searchRadius) const {
  hit = NavMeshHit{};
  hit.Position = source;
  if (!_impl->Query || !Finite(source)) return false;
  // A bad radius becomes 0, and since a hit needs a distance below the radius, such a call ends
  // without a hit but still reports the mesh point.
  if (!std::isfinite(searchRadius) || searchRadius < 0.0f) searchRadius = 0.0f;
  dtQueryFilter filter;
  filter.setIncludeFlags(FlagsOf(areaMask));
  const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                            _settings.QueryExtentXZ};
  dtPolyRef ref = 0;
  float start[3];
  if (dtStatusFailed(_impl->Query->findNearestPoly(&source.x, extents, &filter, &ref, start)) ||
      !ref)
    return false;
  // Stored before the wall search so that a miss still tells the caller where on the mesh it
  // stands.
  hit.Position = ToVec(start);
  hit.Mask = MaskOfPoly(*_impl->Mesh, ref);
  float dist = 0.0f;
  float wall[3];
  float normal[3];
  const dtStatus status =
      _impl->Query->findDistanceToWall(ref, start, searchRadius, &filter, &dist, wall, normal);
  // Detour reports the search radius and leaves the point unset when no wall is in range.
  if (dtStatusFailed(status) || !(dist < searchRadius)) return false;
  hit.Position = ToVec(wall);
  hit.Distance = dist;
  // The direction from the wall point back to the start points into the walkable area. Height is
  // removed so that a slope does not tilt the normal.
  Vec3 n = ToVec(start) - hit.Position;
  n.y = 0.0f;
  const float len = glm::length(n);
  // Standing on the edge itself gives no direction; Detour's own normal is NaN there.
  hit.Normal = len > 1.0e-6f ? n / len : (Finite(ToVec(normal)) ? ToVec(normal) : Vec3(0.0f));
  hit.Hit = true;
  return true;
}

bool NavigationSystem::Raycast(Vec3 from, Vec3 to, NavMeshHit& hit, int areaMask) const {
  hit = NavMeshHit{};
  // False covers both a clear walk and a query that could not run. After a failure Position is
  // still `from`; after a clear walk it is the far end.
  hit.Position = from;
  if (!_impl->Query || !Finite(from) || !Finite(to)) return false;
  dtQueryFilter filter;
  filter.setIncludeFlags(FlagsOf(areaMask));
  const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                            _settings.QueryExtentXZ};
  dtPolyRef ref = 0;
  float start[3];
  if (dtStatusFailed(_impl->Query->findNearestPoly(&from.x, extents, &filter, &ref, start)) || !ref)
    return false;
  float t = 0.0f;
  float normal[3] = {0.0f, 0.0f, 0.0f};
  int count = 0;
  if (dtStatusFailed(_impl->Query->raycast(ref, start, &to.x, &filter, &t, normal, _impl->Polys,
                                           &count, kMaxPathCorners)))
    return false;
  const Vec3 s = ToVec(start);
  // Detour returns a huge t when the ray reaches its end and a fraction of the way otherwise. With
  // t = 0.25, a start at x = 0 and a target at x = 8, the walk stops at x = 2.
  const bool blocked = t <= 1.0f;
  const Vec3 end = blocked ? s + (to - s) * t : to;
  float h = end.y;
  const dtPolyRef last = count > 0 ? _impl->Polys[count - 1] : ref;
  // The ray is walked in the ground plane and ignores height, so y is read from the last polygon
  // crossed. If that fails, the height on the straight line is kept.
  if (dtStatusSucceed(_impl->Query->getPolyHeight(last, &end.x, &h)))
    hit.Position = Vec3(end.x, h, end.z);
  else
    hit.Position = end;
  hit.Distance = glm::distance(s, hit.Position);
  hit.Mask = MaskOfPoly(*_impl->Mesh, last);
  hit.Normal = blocked ? ToVec(normal) : Vec3(0.0f);
  hit.Hit = blocked;
  return blocked;
}

NavMeshPathStatus NavigationSystem::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                                  int areaMask) const {
  corners.clear();
  if (!_impl->Query || !Finite(from) || !Finite(to)) return NavMeshPathStatus::Invalid;
  dtQueryFilter filter;
  filter.setIncludeFlags(FlagsOf(areaMask));
  const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                            _settings.QueryExtentXZ};
  // The end point has its own sideways reach, separate from that of the start; the vertical reach
  // is shared.
  const float destExtents[3] = {_settings.DestinationExtentXZ, _settings.QueryExtentY,
                                _settings.DestinationExtentXZ};
  dtPolyRef startRef = 0, endRef = 0;
  float start[3], end[3];
  // The two statuses are not looked at: the references start at 0 and remain so on failure, which
  // the next test catches.
  _impl->Query->findNearestPoly(&from.x, extents, &filter, &startRef, start);
  _impl->Query->findNearestPoly(&to.x, destExtents, &filter, &endRef, end);
  if (!startRef || !endRef) return NavMeshPathStatus::Invalid;

  int count = 0;
  const dtStatus status = _impl->Query->findPath(startRef, endRef, start, end, &filter,
                                                 _impl->Polys, &count, kMaxPathCorners);
  if (dtStatusFailed(status) || count == 0) return NavMeshPathStatus::Invalid;
  // Without a connection the search returns the way to the polygon nearest the goal, so a last
  // polygon other than the goal's marks the path as partial.
  bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || _impl->Polys[count - 1] != endRef;
  // The end is pulled onto the last polygon reached; the corner search below needs an end point
  // inside the polygons it is given.
  if (_impl->Polys[count - 1] != endRef)
    _impl->Query->closestPointOnPoly(_impl->Polys[count - 1], end, end, nullptr);

  int n = 0;
  // Turns the chain of polygons into the few points where the way bends, start and end included.
  if (dtStatusFailed(_impl->Query->findStraightPath(start, end, _impl->Polys, count,
                                                    _impl->Straight, _impl->StraightFlags, nullptr,
                                                    &n, kMaxPathCorners)))
    return NavMeshPathStatus::Invalid;
  for (int i = 0; i < n; ++i) corners.push_back(ToVec(&_impl->Straight[i * 3]));
  return partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

// ---- agents -----------------------------------------------------------------------------------

void NavigationSystem::Register(NavMeshAgent& agent) {
  // Makes a second call harmless; a double entry in the list would update the agent twice per
  // step.
  if (agent._registered) return;
  agent._registered = true;
  _agents.push_back(&agent);
  // Must precede AddToCrowd, which searches the mesh with this filter.
  agent._filterIndex = FilterFor(agent._areaMask);
  // The result is ignored on purpose of keeping the agent listed: with no mesh yet, or none
  // nearby, the next build tries again.
  AddToCrowd(agent, agent.GetTransform().Position());
}

// The crowd slot is released first, while the index is still known, and then the agent leaves the
// list.
void NavigationSystem::Unregister(NavMeshAgent& agent) {
  if (!agent._registered) return;
  RemoveFromCrowd(agent);
  agent._registered = false;
  std::erase(_agents, &agent);
}

// Finds or claims the crowd filter for a mask. Only the low 16 bits are compared, so -1 and 0xffff
// share slot 0.
int NavigationSystem::FilterFor(int areaMask) {
  const int flags = FlagsOf(areaMask);
  for (int i = 0; i < _impl->FilterCount; ++i)
    if (FlagsOf(_impl->FilterMasks[i]) == flags) return i;
  if (_impl->FilterCount == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    if (!_impl->FilterOverflowLogged)
      Log::Warning(
          "Navigation: more distinct agent area masks than the crowd holds; extra masks walk every "
          "area");
    _impl->FilterOverflowLogged = true;
    return 0;
  }
  const int index = _impl->FilterCount++;
  _impl->FilterMasks[index] = areaMask;
  // Without a crowd only the mask is recorded; BuildFrom writes it into the next crowd.
  if (dtQueryFilter* f = _impl->Crowd ? _impl->Crowd->getEditableFilter(index) : nullptr)
    f->setIncludeFlags(static_cast<unsigned short>(flags));
  return index;
}

namespace {

// Holding an agent still means giving it a top speed of 0, which leaves its path in place so it
// can walk on later.
float EffectiveSpeed(const NavMeshAgent& agent, bool stopped, bool arrived) {
  return stopped || arrived ? 0.0f : agent.Speed();
}

// Translates the agent's settings into crowd parameters. Priority runs from 0 to 1 in `t` and
// widens what the agent reacts to: at radius 0.5, priority 0 looks 1.25 around itself and priority
// 99 looks 6, while the separation weight goes from 0.5 to 3.
dtCrowdAgentParams MakeParams(const NavMeshAgent& agent, int filterIndex, float maxSpeed,
                              bool nearEnd) {
  const float t = static_cast<float>(agent.AvoidancePriority()) / 99.0f;
  dtCrowdAgentParams p{};
  p.radius = agent.Radius();
  p.height = agent.Height();
  p.maxAcceleration = agent.Acceleration();
  p.maxSpeed = maxSpeed;
  p.collisionQueryRange = agent.Radius() * (2.5f + 9.5f * t);
  p.pathOptimizationRange = agent.Radius() * 30.0f;
  p.separationWeight = 0.5f + 2.5f * t;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_SEPARATION;
  // Destinations often lie on the mesh border (points sampled next to a wall, the end of a
  // partial path); avoidance steers away from that border and would keep the agent circling
  // short of its goal, so the last stretch goes straight.
  if (!nearEnd) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  // Integer division picks the band, so 60 gives 2 and 99 gives 3; the minimum keeps larger values
  // within the slots that were set up.
  p.obstacleAvoidanceType =
      static_cast<unsigned char>(std::min(agent.AvoidancePriority() / 25, kAvoidanceBands - 1));
  p.queryFilterType = static_cast<unsigned char>(filterIndex);
  p.userData = nullptr;
  return p;
}

}  // namespace

bool NavigationSystem::AddToCrowd(NavMeshAgent& agent, Vec3 position) {
  // Cleared first so that each early return leaves the agent marked as out. An agent already in
  // the crowd must be removed beforehand, or its old slot would stay occupied; WarpAgent does
  // that.
  agent._crowdIndex = -1;
  if (!_impl->Crowd || !Finite(position)) return false;
  const dtQueryFilter* filter = _impl->Crowd->getFilter(agent._filterIndex);
  const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                            _settings.QueryExtentXZ};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(_impl->Query->findNearestPoly(&position.x, extents, filter, &ref, nearest)) ||
      !ref) {
    Log::Warning("Navigation agent '" + agent.GetGameObject().Name() +
                 "' is not near the navigation mesh");
    return false;
  }
  // A joining agent has not arrived, so only the stopped flag can hold its speed at 0.
  agent._appliedMaxSpeed = EffectiveSpeed(agent, agent._isStopped, false);
  agent._nearEnd = false;
  const dtCrowdAgentParams p = MakeParams(agent, agent._filterIndex, agent._appliedMaxSpeed, false);
  const int index = _impl->Crowd->addAgent(nearest, &p);
  if (index < 0) {
    Log::Warning("Navigation crowd is full; agent '" + agent.GetGameObject().Name() +
                 "' stays out");
    return false;
  }
  // The crowd looks up the polygon again by itself and can hand out a slot without finding one.
  // Such a slot is given back at once.
  if (_impl->Crowd->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
    _impl->Crowd->removeAgent(index);
    return false;
  }
  agent._crowdIndex = index;
  agent._arrived = false;
  Transform& t = agent.GetTransform();
  t.SetPosition(ToVec(nearest));
  // Read back after writing, since a parent transform can round the value. SyncAgent compares
  // against this to notice moves from outside.
  agent._lastWritten = t.Position();
  return true;
}

void NavigationSystem::RemoveFromCrowd(NavMeshAgent& agent) {
  if (agent._crowdIndex >= 0 && _impl->Crowd) _impl->Crowd->removeAgent(agent._crowdIndex);
  agent._crowdIndex = -1;
}

// The crowd takes its parameters as one block, so any change resends them all, built from the
// agent's present flags. Callers must therefore set the stopped, arrived and near-end flags first.
void NavigationSystem::ApplyParams(NavMeshAgent& agent) {
  if (!agent._registered) return;
  // Done even for an agent out of the crowd, so that a later AddToCrowd uses the current mask.
  const int filter = FilterFor(agent._areaMask);
  agent._filterIndex = filter;
  if (agent._crowdIndex < 0 || !_impl->Crowd) return;
  agent._appliedMaxSpeed = EffectiveSpeed(agent, agent._isStopped, agent._arrived);
  const dtCrowdAgentParams p = MakeParams(agent, filter, agent._appliedMaxSpeed, agent._nearEnd);
  _impl->Crowd->updateAgentParameters(agent._crowdIndex, &p);
}

// Nothing on the agent changes until the crowd has accepted the target, so a refused request
// leaves the earlier destination in force.
bool NavigationSystem::RequestTarget(NavMeshAgent& agent, Vec3 target) {
  if (agent._crowdIndex < 0 || !_impl->Crowd || !Finite(target)) return false;
  const dtQueryFilter* filter = _impl->Crowd->getFilter(agent._filterIndex);
  const float extents[3] = {_settings.DestinationExtentXZ, _settings.QueryExtentY,
                            _settings.DestinationExtentXZ};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(_impl->Query->findNearestPoly(&target.x, extents, filter, &ref, nearest)) ||
      !ref)
    return false;
  if (!_impl->Crowd->requestMoveTarget(agent._crowdIndex, ref, nearest)) return false;
  // The snapped point is kept, not the one asked for, so a rebuild or a teleport requests a place
  // that was on the mesh.
  agent._destination = ToVec(nearest);
  agent._wantsPath = true;
  agent._arrived = false;
  // An agent that had arrived was held at speed 0 and would not set off for its new target without
  // this.
  if (agent._appliedMaxSpeed != EffectiveSpeed(agent, agent._isStopped, false)) ApplyParams(agent);
  return true;
}

// The flags are cleared before the crowd test, so an agent that is out of the crowd does not
// resume the old walk after the next build.
void NavigationSystem::ResetTarget(NavMeshAgent& agent) {
  agent._wantsPath = false;
  agent._arrived = false;
  if (agent._crowdIndex < 0 || !_impl->Crowd) return;
  _impl->Crowd->resetMoveTarget(agent._crowdIndex);
  // Gives back the speed that was taken away if the agent had arrived.
  ApplyParams(agent);
}

// Moves an agent to the mesh point nearest the position and drops its path. Query and crowd exist
// only together, so the test of the query also covers the crowd used below.
bool NavigationSystem::WarpAgent(NavMeshAgent& agent, Vec3 position) {
  if (!_impl->Query || !Finite(position)) return false;
  if (agent._registered) {
    const dtQueryFilter* filter = _impl->Crowd->getFilter(agent._filterIndex);
    const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                              _settings.QueryExtentXZ};
    dtPolyRef ref = 0;
    float nearest[3];
    // Searched before the agent is removed, so when no mesh is near, the agent keeps its place,
    // slot and path.
    if (dtStatusFailed(
            _impl->Query->findNearestPoly(&position.x, extents, filter, &ref, nearest)) ||
        !ref)
      return false;
    RemoveFromCrowd(agent);
    agent._wantsPath = false;
    return AddToCrowd(agent, ToVec(nearest));
  }
  // Out of the crowd: place the object so that it joins the crowd here when enabled.
  dtQueryFilter filter;
  // An unregistered agent's filter index may not match its mask yet, as Register assigns it, so
  // the filter is built from the mask directly.
  filter.setIncludeFlags(FlagsOf(agent._areaMask));
  const float extents[3] = {_settings.QueryExtentXZ, _settings.QueryExtentY,
                            _settings.QueryExtentXZ};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(_impl->Query->findNearestPoly(&position.x, extents, &filter, &ref, nearest)) ||
      !ref)
    return false;
  agent._wantsPath = false;
  agent._arrived = false;
  Transform& t = agent.GetTransform();
  t.SetPosition(ToVec(nearest));
  agent._lastWritten = t.Position();
  return true;
}

// Moves the agent by an offset within its corridor. The corridor slides the point along the mesh,
// so at a wall the agent moves less than asked and does not leave the surface.
bool NavigationSystem::MoveAgent(NavMeshAgent& agent, Vec3 offset) {
  if (agent._crowdIndex < 0 || !_impl->Crowd || !Finite(offset)) return false;
  dtCrowdAgent* ag = _impl->Crowd->getEditableAgent(agent._crowdIndex);
  if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
  const float target[3] = {ag->npos[0] + offset.x, ag->npos[1] + offset.y, ag->npos[2] + offset.z};
  ag->corridor.movePosition(target, _impl->Query,
                            _impl->Crowd->getFilter(ag->params.queryFilterType));
  // The crowd's position and the corridor's must agree, or the next step would start from the old
  // place.
  dtVcopy(ag->npos, ag->corridor.getPos());
  Transform& t = agent.GetTransform();
  t.SetPosition(ToVec(ag->npos));
  // Recorded so that SyncAgent does not take this move for a teleport and rejoin the agent.
  agent._lastWritten = t.Position();
  return true;
}

bool NavigationSystem::AgentOnMesh(const NavMeshAgent& agent) const {
  if (agent._crowdIndex < 0 || !_impl->Crowd) return false;
  const dtCrowdAgent* ag = _impl->Crowd->getAgent(agent._crowdIndex);
  return ag && ag->active && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

// A request passes through three waiting states, possibly over several crowd steps. During them
// AgentHasPath is false, so no path yet and no path wanted are told apart here.
bool NavigationSystem::AgentPathPending(const NavMeshAgent& agent) const {
  if (!agent._wantsPath || agent._crowdIndex < 0 || !_impl->Crowd) return false;
  const unsigned char s = _impl->Crowd->getAgent(agent._crowdIndex)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavigationSystem::AgentHasPath(const NavMeshAgent& agent) const {
  if (!agent._wantsPath || agent._crowdIndex < 0 || !_impl->Crowd) return false;
  return _impl->Crowd->getAgent(agent._crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

Vec3 NavigationSystem::AgentVelocity(const NavMeshAgent& agent) const {
  if (agent._crowdIndex < 0 || !_impl->Crowd) return Vec3(0.0f);
  return ToVec(_impl->Crowd->getAgent(agent._crowdIndex)->vel);
}

float NavigationSystem::AgentRemainingDistance(const NavMeshAgent& agent) const {
  if (AgentPathPending(agent)) return kInfinity;
  // Also 0 when there is no path at all, so 0 alone does not prove that a destination was reached.
  if (!AgentHasPath(agent)) return 0.0f;
  const dtCrowdAgent* ag = _impl->Crowd->getAgent(agent._crowdIndex);
  const dtPathCorridor& c = ag->corridor;
  int n = 0;
  // Measured along the bends of the corridor, not in a straight line. The first point returned is
  // the agent's own place and adds 0.
  if (dtStatusFailed(_impl->Query->findStraightPath(
          ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), _impl->Straight,
          _impl->StraightFlags, nullptr, &n, kMaxPathCorners)) ||
      n == 0)
    return dtVdist(ag->npos, c.getTarget());
  float d = 0.0f;
  const float* prev = ag->npos;
  for (int i = 0; i < n; ++i) {
    d += dtVdist(prev, &_impl->Straight[i * 3]);
    prev = &_impl->Straight[i * 3];
  }
  // A corridor cut short by the corner buffer still has the rest of the way to go.
  if (n == kMaxPathCorners) d += dtVdist(prev, c.getTarget());
  // Leftovers within the arrival tolerance are reported as exactly 0, so callers can compare with
  // their own stopping distance.
  return d <= NavMeshAgent::kArrivalTolerance ? 0.0f : d;
}

// ---- frame ------------------------------------------------------------------------------------

void NavigationSystem::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::Navigation) return;
  UpdateCrowd(GetScene().GetTime().DeltaTime());
}

void NavigationSystem::SyncAgent(NavMeshAgent& agent, float /*dt*/) {
  if (agent._crowdIndex < 0) return;
  // Must run before the crowd step: WritePose would otherwise overwrite the outside move and it
  // would be lost.
  const Vec3 now = agent.GetTransform().Position();
  if (!Finite(agent._lastWritten) || glm::distance(now, agent._lastWritten) <= kTeleportThreshold)
    return;
  // Something else moved the object: follow it and keep going where we were going.
  const bool hadPath = agent._wantsPath;
  const Vec3 destination = agent._destination;
  if (WarpAgent(agent, now) && hadPath) RequestTarget(agent, destination);
}

void NavigationSystem::UpdateCrowd(float seconds) {
  if (!_impl->Crowd) return;
  for (size_t i = 0; i < _agents.size(); ++i) SyncAgent(*_agents[i], seconds);

  // A NaN, infinite or negative time counts as 0, which leads to no steps but still writes the
  // poses.
  float total = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
  total = std::min(total, kMaxCrowdStep * static_cast<float>(kMaxCrowdSteps));
  // 0.25 seconds gives 3 steps of about 0.083, and anything from 0.4 up gives 4 steps of 0.1. The
  // small subtraction keeps a rounding error in a time such as 0.1 from adding a step.
  const int steps =
      total > 0.0f
          ? std::min(kMaxCrowdSteps, static_cast<int>(std::ceil(total / kMaxCrowdStep - 1.0e-4f)))
          : 0;
  const float step = steps > 0 ? total / static_cast<float>(steps) : 0.0f;
  for (int s = 0; s < steps; ++s) {
    _impl->Crowd->update(step, nullptr);
    // Checked after each step and not once per frame, so braking can begin within a long frame
    // before the agent overshoots.
    for (NavMeshAgent* a : _agents) UpdateArrival(*a);
  }
  for (NavMeshAgent* a : _agents) WritePose(*a, total);
}

// The crowd itself only ever walks to the very end of a path. With a stopping distance the
// agent starts braking early enough to come to rest a little inside it (so that a caller
// comparing RemainingDistance with StoppingDistance sees it arrive) and keeps its path.
void NavigationSystem::UpdateArrival(NavMeshAgent& agent) {
  if (agent._crowdIndex < 0) return;
  bool arrived = false;
  bool nearEnd = false;
  if (AgentHasPath(agent)) {
    const dtCrowdAgent* ag = _impl->Crowd->getAgent(agent._crowdIndex);
    const float stopping = agent._stoppingDistance;
    float limit = NavMeshAgent::kArrivalTolerance;
    if (stopping > NavMeshAgent::kArrivalTolerance) {
      const float margin = std::min(0.25f, 0.5f * stopping);
      const float speedSq = dtVdot2D(ag->vel, ag->vel);
      const float braking =
          agent._acceleration > 0.0f ? speedSq / (2.0f * agent._acceleration) : 0.0f;
      // Once braking, only a push well back out restarts the walk.
      limit = agent._arrived ? stopping + 0.5f : stopping - margin + braking;
    }
    // Adds up only the few next corners the crowd already holds, which spares a full path
    // measurement for agents still far away.
    float bound = 0.0f;
    const float* prev = ag->npos;
    for (int c = 0; c < ag->ncorners; ++c) {
      bound += dtVdist(prev, &ag->cornerVerts[c * 3]);
      prev = &ag->cornerVerts[c * 3];
    }
    if (ag->ncorners == 0) bound = dtVdist(ag->npos, ag->targetPos);
    // The held corners may end before the path does; only when the last one is flagged as the end
    // does the sum say how near the goal is.
    const bool endInSight =
        ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
    // At radius 0.5 the last stretch begins within 1 unit of the end.
    nearEnd = endInSight && bound < 2.0f * agent._radius;
    // The corners are a lower bound of the way left; the exact length only matters near the end.
    if (bound <= limit) arrived = AgentRemainingDistance(agent) <= limit;
  }
  agent._arrived = arrived;
  // Parameters are resent only on a change. The arrived flag is already stored above and the
  // near-end flag is stored just before the call, because ApplyParams reads both.
  if (agent._appliedMaxSpeed != EffectiveSpeed(agent, agent._isStopped, arrived) ||
      agent._nearEnd != nearEnd) {
    agent._nearEnd = nearEnd;
    ApplyParams(agent);
  }
}

void NavigationSystem::WritePose(NavMeshAgent& agent, float dt) {
  if (agent._crowdIndex < 0) return;
  const dtCrowdAgent* ag = _impl->Crowd->getAgent(agent._crowdIndex);
  Transform& t = agent.GetTransform();
  t.SetPosition(ToVec(ag->npos));
  agent._lastWritten = t.Position();
  // With no time passed the position is still written but the heading stays as it was.
  if (!agent._updateRotation || dt <= 0.0f) return;
  const float vx = ag->vel[0], vz = ag->vel[2];
  if (vx * vx + vz * vz < kTurnMinSpeed * kTurnMinSpeed) return;
  const Vec3 f = t.Forward();
  // Angles are measured from +Z towards +X, so facing +Z is 0 and facing +X is 90. Both headings
  // use the same order of arguments, which makes their difference a turn about the up axis.
  const float current = glm::degrees(std::atan2(f.x, f.z));
  const float wanted = glm::degrees(std::atan2(vx, vz));
  // At 120 degrees per second and a step of 0.05 seconds, the turn is limited to 6 degrees either
  // way.
  const float maxTurn = agent._angularSpeed * dt;
  const float turn = std::clamp(AngleDelta(current, wanted), -maxTurn, maxTurn);
  // The rotation is set from the heading alone, so any pitch or roll on the transform is replaced.
  t.SetRotation(glm::angleAxis(glm::radians(current + turn), kVec3Up));
}

}  // namespace Engine
