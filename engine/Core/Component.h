#pragma once
// Base of every behaviour attached to a GameObject.
//
// Callbacks, in the order the scene calls them (see Scene::Frame for the whole frame):
//   Awake        once, when the object is first active in the hierarchy (at spawn, before the
//                spawn call returns; for template objects after all authored values are set)
//   OnEnable     each time the component becomes active and enabled (after Awake)
//   Start        once, on the first frame the component is active and enabled, before its first
//                FixedUpdate or Update
//   FixedUpdate  every physics step, before the physics simulation of that step
//   OnTriggerEnter / OnTriggerExit  after a physics step, when a trigger pair on this object
//                begins or ends overlapping; `other` is the collider of the other object
//   Update       every frame
//   LateUpdate   every frame, after routines, tweens, navigation and animation
//   OnDisable    when the component or its object stops being active and enabled
//   OnDestroy    when the object is destroyed or the scene unloaded (only if Awake ran)
// Inside any callback the world may be changed freely: objects spawned or destroyed, components
// enabled or disabled, events raised. Destruction takes effect at the end of the frame.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/Core/GameObject.h"
#include "engine/Core/Routine.h"

namespace Engine {

class Collider;
class Scene;
class Time;
class Random;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& GetGameObject() const { return *_gameObject; }
  Transform& GetTransform() const { return _gameObject->GetTransform(); }
  Scene& GetScene() const { return _gameObject->GetScene(); }
  const Time& GetTime() const;
  Random& GetRandom() const;

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const { return _enabled && _gameObject->ActiveInHierarchy(); }
  bool HasStarted() const { return _started; }

  template <typename T>
  T* GetComponent() const {
    return _gameObject->GetComponent<T>();
  }

  // Runs the first pass now. Refused (invalid handle, logged) while the object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Delayed call of one of this component's own methods after `seconds` of game time (the next
  // frame at the earliest). Delayed calls survive deactivation and end with the object.
  template <typename T>
  void Invoke(void (T::*method)(), float seconds) {
    if (method == nullptr) return;
    T* self = static_cast<T*>(this);
    InvokeImpl([self, method] { (self->*method)(); }, seconds);
  }
  // By name, through HandleMessage.
  void Invoke(std::string_view methodName, float seconds);
  void CancelInvoke();
  bool IsInvoking() const;

  // Named calls (animation events, delayed calls by name). Return true when handled.
  virtual bool HandleMessage(std::string_view name);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions do nothing and tell the scene so: a component that does not override one
  // is left out of that pass from then on. So an override never calls Component's own version
  // (directly, or through a base class that does not override it): that would leave the
  // component out of the pass.
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other);
  virtual void OnTriggerExit(Collider& other);
  // An effect on this object has stopped playing (particle systems notify their object).
  virtual void OnEffectStopped() {}

 private:
  friend class GameObject;
  friend class Scene;
  void InvokeImpl(std::function<void()> call, float seconds);
  void SyncLiveState();
  void MarkEmptyCallback(int kind);

  GameObject* _gameObject = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _live = false;  // OnEnable ran without a matching OnDisable
  bool _started = false;
  bool _startQueued = false;
  uint8_t _emptyCallbacks = 0;  // bit k: the pass of kind k (Scene::PassKind) has nothing to call
  size_t _sceneIndex = 0;
};

}  // namespace Engine
