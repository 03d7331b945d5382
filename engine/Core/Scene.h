#pragma once
// The scene: owns every object, the clock, the engine random generator, the routine scheduler,
// delayed calls and the per-scene systems, and runs the frame.
//
// One Frame(realDeltaSeconds):
//  1. FrameBegin systems (input for the frame has already been set)
//  2. fixed steps while the accumulated scaled time holds a whole FixedDeltaTime, at most
//     MaxFixedStepsPerFrame: FixedUpdate of every started, active and enabled component; the
//     systems' OnPhysicsStep (simulation, trigger notifications); routines waiting for the next
//     physics step. None runs at time scale 0.
//  3. Start of components that are active, enabled and not yet started
//  4. Update
//  5. routines waiting for the next frame, seconds or a condition; delayed calls that are due
//  6. Tweens, 7. Navigation, 8. Animation systems
//  9. LateUpdate
// 10. Effects systems; destroyed objects are removed; a requested reload happens; FrameEnd
// Components created during a pass join the next pass of the same kind, never the running one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Core/Random.h"
#include "engine/Core/RoutineScheduler.h"
#include "engine/Core/SceneSystem.h"
#include "engine/Core/Template.h"
#include "engine/Core/Time.h"

namespace Engine {

class Scene {
 public:
  using Builder = std::function<void(Scene&)>;

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Objects.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Spawns a template at a world position and rotation, optionally under a parent.
  GameObject& Instantiate(const Template& tmpl, Vec3 position, Quat rotation,
                          Transform* parent = nullptr);
  GameObject& Instantiate(const Template& tmpl, Transform* parent = nullptr);
  template <typename T>
  T& Spawn(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent = nullptr) {
    GameObject& go = Instantiate(tmpl, position, rotation, parent);
    T* root = go.GetComponent<T>();
    if (!root) ThrowWrongRoot(tmpl);
    return *root;
  }
  // Removed at the end of the frame: OnDisable, OnDestroy, then gone. Children go too.
  void Destroy(GameObject& object);
  GameObject* Find(std::string_view name) const;
  void GetRootObjects(std::vector<GameObject*>& out) const;
  // Objects neither destroyed nor waiting to be. Constant time.
  size_t ObjectCount() const { return _liveObjects; }
  // Goes up whenever an object of this scene is put on another layer.
  uint64_t LayerChanges() const { return _layerChanges; }
  // Goes up whenever a watched transform (Transform::AddWatcher) may have moved.
  uint64_t WatchedPoseChanges() const { return _watchedPoseChanges; }
  template <typename T>
  T* FindComponent() const {
    for (const auto& o : _objects)
      if (o && !o->IsDestroyed())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Construction: objects created between Begin and End get no callbacks until the outermost End.
  void BeginConstruction();
  void EndConstruction();
  bool UnderConstruction() const { return _constructionDepth > 0; }

  // The frame.
  void Frame(double realDeltaSeconds);
  Time& GetTime() { return _time; }
  const Time& GetTime() const { return _time; }
  Random& GetRandom() { return _random; }
  RoutineScheduler& Routines() { return _routines; }

  // Private generators. Each call gives a new clock-seeded generator, or, once a seed is set, a
  // generator seeded from a sequence derived from it (reproducible runs and tests).
  SystemRandom NewSystemRandom();
  void SetSystemRandomSeed(uint64_t seed);

  // Systems, created on first use and kept across reloads.
  template <typename S>
  S& System() {
    const size_t slot = SystemSlot<S>();
    if (slot >= _systemsBySlot.size()) _systemsBySlot.resize(slot + 1, nullptr);
    if (!_systemsBySlot[slot]) {
      auto owned = std::make_unique<S>(*this);
      _systemsBySlot[slot] = owned.get();
      _systems.push_back(std::move(owned));
    }
    return *static_cast<S*>(_systemsBySlot[slot]);
  }
  template <typename S>
  S* FindSystem() const {
    const size_t slot = SystemSlot<S>();
    return slot < _systemsBySlot.size() ? static_cast<S*>(_systemsBySlot[slot]) : nullptr;
  }

  // Loading. The builder creates the scene's objects; Load runs it now (inside construction),
  // RequestReload destroys everything at the end of the current frame and runs it again.
  void SetBuilder(Builder builder) { _builder = std::move(builder); }
  void Load();
  void RequestReload() { _reloadRequested = true; }
  bool ReloadRequested() const { return _reloadRequested; }
  uint64_t LoadCount() const { return _loadCount; }
  // Destroys every object now (OnDisable, OnDestroy), ends all routines and delayed calls.
  void Unload();

 private:
  friend class GameObject;
  friend class Component;

  // The per-frame passes over components.
  static constexpr int kFixedPass = 0, kUpdatePass = 1, kLatePass = 2, kPassCount = 3;
  // Calls f(component) for every component, in scene order, whose bit in that pass's set is on
  // when the walk reaches it: exactly those started, live and with something to call. A walk
  // costs what runs, not every object the scene holds (idle pooled copies above all).
  // Components registered during the walk (index n and above) wait for the next one.
  template <typename F>
  void ForEachRunnable(int pass, size_t n, F&& f);
  // Brings c's bits in line with its state.
  void RefreshRunnable(Component& c);
  void RebuildRunnable();

  struct DelayedCall {
    Component* Owner = nullptr;
    std::function<void()> Call;  // empty: the call is HandleMessage(message)
    std::string Message;
    double Deadline = 0.0;
    uint64_t Stamp = 0;
    bool Pending = true;  // false once cancelled
  };

  static size_t NextSystemSlot();
  template <typename S>
  static size_t SystemSlot() {
    static const size_t slot = NextSystemSlot();
    return slot;
  }
  [[noreturn]] static void ThrowWrongRoot(const Template& tmpl);

  void Register(Component& c);
  void Awaken(Component& c);
  void RunFixedStep();
  void RunStarts();
  void RunDelayedCalls();
  void FlushDestroyed();
  void DestroyNow(const std::vector<GameObject*>& roots);
  void Compact();
  void Phase(FramePhase phase);
  void AddDelayedCall(Component* owner, std::function<void()> call, float seconds);
  void AddDelayedMessage(Component* owner, std::string_view message, float seconds);
  void CancelDelayedCalls(const Component* owner);
  bool HasDelayedCalls(const Component* owner) const;

  Time _time;
  Random _random;
  RoutineScheduler _routines;
  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Component*> _components;
  std::vector<uint64_t> _runnable[kPassCount];  // bit i: _components[i] runs in that pass
  std::vector<Component*> _pendingStart;
  std::vector<Component*> _pendingStartNext;
  std::vector<std::pair<GameObject*, std::shared_ptr<ObjectLife>>> _pendingDestroy;
  std::vector<std::pair<GameObject*, std::shared_ptr<ObjectLife>>> _destroyBatch;
  std::vector<GameObject*> _constructed;
  std::vector<DelayedCall> _delayedCalls;
  std::vector<DelayedCall> _delayedDue;
  std::vector<std::unique_ptr<SceneSystem>> _systems;
  std::vector<SceneSystem*> _systemsBySlot;
  Builder _builder;
  int _constructionDepth = 0;
  bool _needsCompaction = false;
  bool _reloadRequested = false;
  uint64_t _loadCount = 0;
  size_t _liveObjects = 0;
  uint64_t _layerChanges = 0;
  uint64_t _watchedPoseChanges = 0;
  uint64_t _simulationIndex = 0;
  bool _seeded = false;
  uint64_t _seedState = 0;
};

// The scene's one component of class C that other objects reach through the scene rather than
// through a global, so two scenes of one process never see each other's: C enters itself on
// creation (Awake) and leaves on destruction; a later C of the same scene replaces an earlier one.
// The system is made by the first C that enters and, like every system, outlives reloads; between
// a reload's teardown and the new C's creation Get() is null. Main thread.
template <typename C>
class SceneInstance final : public SceneSystem {
 public:
  explicit SceneInstance(Scene& scene) : SceneSystem(scene) {}

  C* Get() const { return _instance; }
  void Enter(C& instance) { _instance = &instance; }
  void Leave(const C& instance) {
    if (_instance == &instance) _instance = nullptr;
  }

  // The scene's C, or null when it has none.
  static C* Of(const Scene& scene) {
    const SceneInstance* self = scene.FindSystem<SceneInstance>();
    return self ? self->Get() : nullptr;
  }

 private:
  C* _instance = nullptr;
};

}  // namespace Engine
