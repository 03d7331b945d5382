#pragma once
// The scene's navigation: one navigation mesh built at run time with Recast from NavMeshSource
// components, the crowd of NavMeshAgent components on it, and queries on the mesh.
//
// Frame: in FramePhase::Navigation the crowd advances by the frame's scaled time in steps of at
// most MaxCrowdStep, at most MaxCrowdSteps of them (time beyond is dropped, so a long frame
// never scatters the agents), then every agent writes its pose to its transform. Nothing runs
// at time scale 0 except that pose write. After warm-up the update allocates nothing.
//
// A scene unload drops the mesh with the objects it was built from; the next level builds anew.
//
// Area masks: bit i stands for area i of NavMeshSource (0..15); higher bits are ignored.
// Main thread only.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Core/SceneSystem.h"
#include "engine/Math/Vec.h"
#include "engine/Navigation/NavMeshBuildSettings.h"
#include "engine/Navigation/NavMeshHit.h"

namespace Engine {

class NavMeshAgent;
class NavMeshSource;
class Transform;

struct NavMeshBuildReport {
  bool Success = false;
  int SourceCount = 0;
  int TriangleCount = 0;
  int PolygonCount = 0;
  double Milliseconds = 0.0;
  std::string Message;  // why a build failed; empty on success
};

class NavigationSystem : public SceneSystem {
 public:
  static constexpr float kMaxCrowdStep = 0.1f;
  static constexpr int kMaxCrowdSteps = 4;
  static constexpr int kAllAreas = -1;
  // The corner list of CalculatePath is cut at this many points.
  static constexpr int kMaxPathCorners = 256;

  explicit NavigationSystem(Scene& scene);
  ~NavigationSystem() override;

  // ---- building ---------------------------------------------------------------------------
  // Rebuilds the mesh from the sources of every active, enabled NavMeshSurface (each
  // contributing its scope, a source counted once), or from every active, enabled source in the
  // scene when there is no surface. The old mesh is replaced; live agents are placed on the new
  // one and keep their destinations. False (and no mesh) when nothing walkable came out.
  bool Build(const NavMeshBuildSettings& settings);
  // Same, from the given sources only (inactive or disabled ones count too).
  bool Build(const NavMeshBuildSettings& settings, std::span<const NavMeshSource* const> sources);
  // Drops the mesh; agents leave the crowd until the next build.
  void Clear();
  bool HasNavMesh() const;
  const NavMeshBuildSettings& Settings() const { return _settings; }
  const NavMeshBuildReport& LastBuild() const { return _report; }
  // The mesh's outer edges, where walking stops, appended to `out` as pairs of points (debug
  // drawing). Nothing without a mesh.
  void AppendBoundaryEdges(std::vector<Vec3>& out) const;

  // ---- queries (any time; false/Invalid without a mesh) -----------------------------------
  // Nearest mesh point within `maxDistance` of `source` on an area in `areaMask`.
  bool SamplePosition(Vec3 source, NavMeshHit& hit, float maxDistance,
                      int areaMask = kAllAreas) const;
  // The boundary edge nearest to the mesh point under `source` (found within the query
  // extents), searched out to `searchRadius` along the mesh. On a hit: the point on the edge,
  // the normal into the walkable area, the distance. Without an edge in range: false, Position
  // is the mesh point under `source` (or `source` itself when off the mesh), Normal zero.
  bool FindClosestEdge(Vec3 source, NavMeshHit& hit, int areaMask = kAllAreas,
                       float searchRadius = 50.0f) const;
  // Walks the mesh surface in a straight line from the point under `from` towards `to`; Hit
  // when a boundary stops it (Position where it stopped, Normal of that edge).
  bool Raycast(Vec3 from, Vec3 to, NavMeshHit& hit, int areaMask = kAllAreas) const;
  // Corners of the shortest path, `from` and the end included; `corners` is cleared first and
  // keeps its capacity.
  NavMeshPathStatus CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                  int areaMask = kAllAreas) const;

  // ---- crowd ------------------------------------------------------------------------------
  // Agents currently in the crowd.
  int ActiveAgentCount() const;

  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;

  // Advances the crowd by `seconds` (split and clamped as above) and writes the agents' poses.
  // The Navigation phase calls it with the frame's scaled time; tests and benchmarks may too.
  void UpdateCrowd(float seconds);

 private:
  friend class NavMeshAgent;
  struct Impl;

  void CollectSources(std::vector<const NavMeshSource*>& out) const;
  bool BuildFrom(const NavMeshBuildSettings& settings,
                 std::span<const NavMeshSource* const> sources);
  void DropCrowd();

  // Agent side, called by NavMeshAgent.
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  bool AddToCrowd(NavMeshAgent& agent, Vec3 position);
  void RemoveFromCrowd(NavMeshAgent& agent);
  void ApplyParams(NavMeshAgent& agent);
  bool RequestTarget(NavMeshAgent& agent, Vec3 target);
  void ResetTarget(NavMeshAgent& agent);
  bool WarpAgent(NavMeshAgent& agent, Vec3 position);
  bool MoveAgent(NavMeshAgent& agent, Vec3 offset);
  bool AgentHasPath(const NavMeshAgent& agent) const;
  bool AgentPathPending(const NavMeshAgent& agent) const;
  float AgentRemainingDistance(const NavMeshAgent& agent) const;
  Vec3 AgentVelocity(const NavMeshAgent& agent) const;
  bool AgentOnMesh(const NavMeshAgent& agent) const;
  int FilterFor(int areaMask);
  void SyncAgent(NavMeshAgent& agent, float dt);
  void UpdateArrival(NavMeshAgent& agent);
  void WritePose(NavMeshAgent& agent, float dt);

  NavMeshBuildSettings _settings;
  NavMeshBuildReport _report;
  std::unique_ptr<Impl> _impl;
  std::vector<NavMeshAgent*> _agents;
};

}  // namespace Engine
