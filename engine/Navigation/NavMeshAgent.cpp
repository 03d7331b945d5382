/*
 * Keeps one agent's settings and forwards path, motion and state calls to the scene's
 * NavigationSystem. The pointer to that system is looked up in Awake, OnEnable or Warp; until then
 * setters only store their value and queries answer false or zero. Setters that affect the crowd
 * store the checked value first and then pass the agent to ApplyParams.
 */
#include "engine/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Navigation/NavigationSystem.h"

namespace Engine {

namespace {
// NaN would survive std::max and reach the crowd.
float NonNegative(float v, float fallback) {
  return std::isfinite(v) ? std::max(v, 0.0f) : fallback;
}
// Zero is refused as well, so a bad size keeps the fallback instead of becoming 0.
float Positive(float v, float fallback) {
  return std::isfinite(v) && v > 0.0f ? v : fallback;
}
}  // namespace

void NavMeshAgent::Awake() {
  _system = &GetScene().System<NavigationSystem>();
}

void NavMeshAgent::OnEnable() {
  // Repeats the lookup in case the pointer has not been set by Awake yet.
  if (!_system) _system = &GetScene().System<NavigationSystem>();
  _system->Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (_system) _system->Unregister(*this);
}

void NavMeshAgent::SetSpeed(float metresPerSecond) {
  // A NaN or infinite value keeps the current speed, while -2 is stored as 0.
  _speed = NonNegative(metresPerSecond, _speed);
  if (_system) _system->ApplyParams(*this);
}

void NavMeshAgent::SetAcceleration(float metresPerSecondSquared) {
  _acceleration = NonNegative(metresPerSecondSquared, _acceleration);
  if (_system) _system->ApplyParams(*this);
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond) {
  _angularSpeed = NonNegative(degreesPerSecond, _angularSpeed);
}

void NavMeshAgent::SetStoppingDistance(float metres) {
  _stoppingDistance = NonNegative(metres, _stoppingDistance);
}

void NavMeshAgent::SetAvoidancePriority(int priority) {
  _priority = std::clamp(priority, 0, 99);
  if (_system) _system->ApplyParams(*this);
}

void NavMeshAgent::SetAreaMask(int mask) {
  // An unchanged mask returns here, so setting it again does not cause a replan.
  if (mask == _areaMask) return;
  _areaMask = mask;
  if (!_system) return;
  _system->ApplyParams(*this);
  // The new mask is applied before the path is requested again. An agent outside the crowd, or
  // without a wanted destination, has nothing to replan.
  if (_wantsPath && _crowdIndex >= 0) _system->RequestTarget(*this, _destination);
}

void NavMeshAgent::SetRadius(float metres) {
  _radius = Positive(metres, _radius);
  if (_system) _system->ApplyParams(*this);
}

void NavMeshAgent::SetHeight(float metres) {
  _height = Positive(metres, _height);
  if (_system) _system->ApplyParams(*this);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
  _isStopped = stopped;
  if (_system) _system->ApplyParams(*this);
}

bool NavMeshAgent::SetDestination(Vec3 target) {
  // The checks short-circuit: an agent with a negative crowd index never reaches RequestTarget.
  return _system && _crowdIndex >= 0 && _system->RequestTarget(*this, target);
}

void NavMeshAgent::ResetPath() {
  if (_system) _system->ResetTarget(*this);
  _wantsPath = false;
  _arrived = false;
}

Vec3 NavMeshAgent::Destination() const {
  return _destination;
}

bool NavMeshAgent::HasPath() const {
  return _system && _system->AgentHasPath(*this);
}

bool NavMeshAgent::PathPending() const {
  return _system && _system->AgentPathPending(*this);
}

float NavMeshAgent::RemainingDistance() const {
  return _system ? _system->AgentRemainingDistance(*this) : 0.0f;
}

Vec3 NavMeshAgent::Velocity() const {
  return _system ? _system->AgentVelocity(*this) : Vec3(0.0f);
}

bool NavMeshAgent::IsOnNavMesh() const {
  return _system && _system->AgentOnMesh(*this);
}

bool NavMeshAgent::Warp(Vec3 position) {
  // Warp finds the system itself and so works before Awake, whereas Move returns false without
  // one.
  if (!_system) _system = &GetScene().System<NavigationSystem>();
  return _system->WarpAgent(*this, position);
}

bool NavMeshAgent::Move(Vec3 offset) {
  return _system && _system->MoveAgent(*this, offset);
}

}  // namespace Engine
