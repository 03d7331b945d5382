#pragma once
// A body that walks on the scene's navigation mesh as one agent of the crowd.
//
// While the component is active and enabled (and a mesh exists) the agent is in the crowd;
// disabled or deactivated it leaves the crowd and its object stands where it is. In the
// Navigation phase of every frame (after tweens, before animation) the crowd advances and each
// agent writes its position, and with UpdateRotation its heading, to its object's transform.
// Moving the object from outside (a tween, a teleport) is seen in that phase and the agent is
// placed at the new point, keeping its destination.
//
// Units: metres, seconds, degrees. Main thread only.
//
// Avoidance priority, emulated over the crowd, which has none: a lower number is more important.
//  - neighbour range: an agent reacts to others within Radius * (2.5 + 9.5 * p / 99), so
//    priority 0 notices only agents it is about to touch and keeps its line, priority 99 sees
//    them coming from afar and gives way early;
//  - separation weight 0.5 + 2.5 * p / 99: the less important agent is pushed aside harder;
//  - avoidance quality in four bands of 25 (0-24 .. 75-99): higher numbers sample more
//    velocities and weigh side-stepping more, so they swerve rather than brake.
// Equal priorities avoid each other evenly, as the crowd does on its own.
#include <limits>

#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Engine {

class NavigationSystem;

class NavMeshAgent : public Component {
 public:
  static constexpr int kAllAreas = -1;
  // Within this of the path's end an agent counts as arrived (RemainingDistance reads 0): the
  // crowd slows down towards the end and would otherwise creep towards it for ever.
  static constexpr float kArrivalTolerance = 0.05f;

  // ---- settings; changes reach the crowd at once ------------------------------------------
  // Top speed along a path. [Limits: >= 0] Default 3.5.
  float Speed() const { return _speed; }
  void SetSpeed(float metresPerSecond);
  // [Limits: >= 0] Default 8.
  float Acceleration() const { return _acceleration; }
  void SetAcceleration(float metresPerSecondSquared);
  // How fast the body turns towards its motion. [Limits: >= 0] Default 120.
  float AngularSpeed() const { return _angularSpeed; }
  void SetAngularSpeed(float degreesPerSecond);
  // Turn the object towards its velocity in the Navigation phase. Default true.
  bool UpdateRotation() const { return _updateRotation; }
  void SetUpdateRotation(bool update) { _updateRotation = update; }
  // Stop this far before the end of the path. [Limits: >= 0] Default 0.
  float StoppingDistance() const { return _stoppingDistance; }
  void SetStoppingDistance(float metres);
  // See the header comment. [Limits: 0..99; others are clamped] Default 50.
  int AvoidancePriority() const { return _priority; }
  void SetAvoidancePriority(int priority);
  // Bits of the areas this agent may walk (bit i = area i of NavMeshSource). Default AllAreas.
  // Changing it replans the current destination.
  int AreaMask() const { return _areaMask; }
  void SetAreaMask(int mask);
  // Size for avoidance; the mesh itself is carved for NavMeshBuildSettings::AgentRadius.
  // [Limits: > 0] Defaults 0.5 and 2.
  float Radius() const { return _radius; }
  void SetRadius(float metres);
  float Height() const { return _height; }
  void SetHeight(float metres);

  // Stopped: keeps the path but brakes to a stand (at Acceleration) until cleared.
  bool IsStopped() const { return _isStopped; }
  void SetIsStopped(bool stopped);

  // ---- path ------------------------------------------------------------------------------
  // Asks for a path to the mesh point nearest `target`; the path is computed during the next
  // crowd updates (PathPending until then). An unreachable target gives a path to the nearest
  // reachable point. False, and nothing changes, when the agent is not on the mesh or no mesh
  // point lies near `target`.
  bool SetDestination(Vec3 target);
  // Drops the path; the agent brakes to a stand.
  void ResetPath();
  // The mesh point nearest the last requested target (kept after ResetPath). For an unreachable
  // target the agent stops short of it, where RemainingDistance reads 0.
  Vec3 Destination() const;
  bool HasPath() const;
  bool PathPending() const;
  // Along the path to its end: infinity while the path is pending, 0 within ArrivalTolerance
  // of the end and when there is no path.
  float RemainingDistance() const;
  // Current velocity of the agent (zero when out of the crowd).
  Vec3 Velocity() const;
  // In the crowd and standing on a polygon.
  bool IsOnNavMesh() const;

  // Places the agent at the mesh point nearest `position` at once, without a path: the crowd
  // agent is removed and added again with the same settings, the transform follows at once.
  // Out of the crowd (disabled) only the object is placed, so that it enters the crowd there.
  // False, and nothing moves, when no mesh point lies near `position` (or there is no mesh).
  bool Warp(Vec3 position);
  // Moves by `offset` now, along the mesh surface without a path: walls stop or slide the
  // motion, the height follows the floor; the transform follows at once. A current path is
  // kept and adjusted. False when the agent is not on the mesh.
  bool Move(Vec3 offset);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;

  NavigationSystem* _system = nullptr;
  int _crowdIndex = -1;
  float _speed = 3.5f;
  float _acceleration = 8.0f;
  float _angularSpeed = 120.0f;
  float _stoppingDistance = 0.0f;
  float _radius = 0.5f;
  float _height = 2.0f;
  int _priority = 50;
  int _areaMask = kAllAreas;
  int _filterIndex = 0;
  bool _registered = false;  // enabled: the system counts it as live
  bool _updateRotation = true;
  bool _isStopped = false;
  bool _arrived = false;
  bool _nearEnd = false;    // avoidance is off for the last stretch
  bool _wantsPath = false;  // a destination is set (kept across rebuilds and outside moves)
  float _appliedMaxSpeed = -1.0f;
  Vec3 _destination{0.0f};
  Vec3 _lastWritten{std::numeric_limits<float>::quiet_NaN()};
};

}  // namespace Engine
