/*
 * Forwards a component's requests for time, routines and delayed calls to its scene, and keeps its
 * live state in step with its flags. SyncLiveState is the one place here that calls OnEnable and
 * OnDisable, and only when the combined state changes. Methods that reach the scene go through the
 * owning object, so it must be set first.
 */
#include "engine/Core/Component.h"

#include <string>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace Engine {

Component::~Component() = default;

const Time& Component::GetTime() const {
  return GetScene().GetTime();
}
Random& Component::GetRandom() const {
  return GetScene().GetRandom();
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  SyncLiveState();
}

void Component::SyncLiveState() {
  const GameObject& go = *_gameObject;
  const bool desired =
      _awoken && _enabled && go._activeInHierarchy && !go._underConstruction && !go._destroyPending;
  if (desired == _live) return;
  // Stored before the callbacks, so an OnEnable that calls SetEnabled(false) re-enters, sees the
  // change and gets its OnDisable.
  _live = desired;
  Scene& scene = go.GetScene();
  scene.RefreshRunnable(*this);
  if (desired && !_started && !_startQueued) {
    // Dropped from the start queue while it was not live; its first frame comes now.
    _startQueued = true;
    scene._pendingStart.push_back(this);
  }
  if (desired) {
    OnEnable();
  } else {
    OnDisable();
  }
}

void Component::FixedUpdate() {
  MarkEmptyCallback(Scene::kFixedPass);
}
void Component::Update() {
  MarkEmptyCallback(Scene::kUpdatePass);
}
void Component::LateUpdate() {
  MarkEmptyCallback(Scene::kLatePass);
}

void Component::MarkEmptyCallback(int kind) {
  _emptyCallbacks = static_cast<uint8_t>(_emptyCallbacks | (1u << kind));
  // The bit is kept even without an object; there is just no scene to tell yet.
  if (_gameObject) GetScene().RefreshRunnable(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // The component's own enabled flag is not checked, so a disabled component on an active object
  // can start routines.
  if (!_gameObject->ActiveInHierarchy() || _gameObject->_destroyPending) {
    Log::Warning("routine not started: object '" + _gameObject->Name() + "' is inactive");
    return {};
  }
  return GetScene()._routines.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  GetScene()._routines.Stop(handle);
}
void Component::StopAllRoutines() {
  GetScene()._routines.StopAllOwnedBy(this);
}

void Component::InvokeImpl(std::function<void()> call, float seconds) {
  // An empty function is dropped, so no delayed call is registered for it.
  if (!call) return;
  GetScene().AddDelayedCall(this, std::move(call), seconds);
}

void Component::Invoke(std::string_view methodName, float seconds) {
  GetScene().AddDelayedMessage(this, methodName, seconds);
}

void Component::CancelInvoke() {
  GetScene().CancelDelayedCalls(this);
}
bool Component::IsInvoking() const {
  return GetScene().HasDelayedCalls(this);
}

bool Component::HandleMessage(std::string_view) {
  // No names are known here, so each message is reported as unhandled.
  return false;
}
void Component::OnTriggerEnter(Collider&) {}
void Component::OnTriggerExit(Collider&) {}

}  // namespace Engine
