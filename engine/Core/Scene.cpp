/*
 * Runs the scene's objects and components through creation, per-frame callbacks and removal. New
 * components are registered, awoken when construction ends, queued for Start, and from then on
 * walked by passes that visit only those whose bit is set in a per-pass bitset. Destroy only
 * queues; the batch is torn down late in the frame, leaving null slots that compaction closes
 * before the next walk. Delayed calls, fixed steps and routines all read the one clock that Frame
 * advances first. Raw component and object pointers stay usable within a pass because removal and
 * renumbering wait until the walks are over.
 */
#include "engine/Core/Scene.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "engine/Core/Log.h"

namespace Engine {

namespace {
// Lifecycle callbacks are the game's code: an exception in one is reported and the frame goes on,
// as one broken behaviour must not take the whole game down.
template <typename F>
void Guarded(const char* what, Component& c, F&& f) {
  // The handler still reads c for its message, so a component has to outlive its own callback; it
  // does when the callback calls Destroy, which only queues.
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of a component on '" + c.GetGameObject().Name() +
               "' failed: " + e.what());
  }
}
}  // namespace

// The scheduler keeps a reference to _time, so _time must stay declared before _routines in the
// class: members are constructed in that order.
Scene::Scene() : _routines(_time) {
  _components.reserve(1024);
  _pendingStart.reserve(256);
  _pendingStartNext.reserve(256);
  // Room for the delayed calls a level keeps in flight, so scheduling one in play stays off
  // the heap.
  _delayedCalls.reserve(64);
  _delayedDue.reserve(64);
}

// Objects go first, while the systems still exist, so OnDisable and OnDestroy handlers can still
// reach them.
Scene::~Scene() {
  Unload();
  _systems.clear();
}

// The counter is shared by all scenes of the process, so a system type has the same slot in each.
// A scene's slot table may therefore hold null gaps for types it never asked for.
size_t Scene::NextSystemSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

void Scene::ThrowWrongRoot(const Template& tmpl) {
  throw std::logic_error("template '" + tmpl.Name() + "' has no root component of the asked type");
}

// ---- objects --------------------------------------------------------------------------------

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& go = *owned;
  _objects.push_back(std::move(owned));
  ++_liveObjects;
  go._underConstruction = _constructionDepth > 0;
  if (go._underConstruction) _constructed.push_back(&go);
  if (parent) go._transform.SetParent(parent, false);
  return go;
}

GameObject& Scene::Instantiate(const Template& tmpl, Vec3 position, Quat rotation,
                               Transform* parent) {
  // Parent and pose are set before construction ends, so Awake already sees the object in its
  // final place. The catch path also ends construction, as an unbalanced depth would hold back the
  // callbacks of everything created later.
  BeginConstruction();
  GameObject* root = nullptr;
  try {
    root = &tmpl.Build(*this);
    if (parent) root->_transform.SetParent(parent, false);
    root->_transform.SetPositionAndRotation(position, rotation);
  } catch (...) {
    EndConstruction();
    throw;
  }
  EndConstruction();
  return *root;
}

GameObject& Scene::Instantiate(const Template& tmpl, Transform* parent) {
  BeginConstruction();
  GameObject* root = nullptr;
  try {
    root = &tmpl.Build(*this);
    if (parent) root->_transform.SetParent(parent, false);
  } catch (...) {
    EndConstruction();
    throw;
  }
  EndConstruction();
  return *root;
}

void Scene::BeginConstruction() {
  ++_constructionDepth;
}

void Scene::EndConstruction() {
  // Unload resets the depth to zero, so an End whose Begin came before an Unload finds nothing to
  // close.
  if (_constructionDepth == 0) return;
  if (--_constructionDepth > 0) return;
  // Move the list out: Awake may spawn more templates, which finalise on their own.
  std::vector<GameObject*> built;
  built.swap(_constructed);
  // The whole batch is unmarked before the first Awake, so no callback meets an object of its own
  // batch still marked as under construction.
  for (GameObject* go : built) go->_underConstruction = false;
  for (GameObject* go : built) {
    if (go->_destroyPending || !go->_activeInHierarchy) continue;
    // Walked by index with the size read each time, since Awake may add components to this object.
    // An object switched off by one of its callbacks gets no further ones here.
    for (size_t i = 0; i < go->_components.size(); ++i) {
      if (!go->_activeInHierarchy) break;
      Awaken(*go->_components[i]);
    }
  }
}

// Gives c the next index, which is also its bit number in each pass's set, and grows the sets to
// match. Sizes at least double: the 128th component needs 128 / 64 + 1 = 3 words, so sets of 2
// words grow to 4.
void Scene::Register(Component& c) {
  c._sceneIndex = _components.size();
  _components.push_back(&c);
  const size_t words = _components.size() / 64 + 1;
  for (std::vector<uint64_t>& bits : _runnable)
    if (bits.size() < words) bits.resize(std::max(words, bits.size() * 2), 0);
}

// Recomputes c's bit in every pass from its current state, so it can be called after any change.
// Index 70, for example, is bit 6 of word 1. A component whose slot no longer holds it is left
// alone, as the bit may belong to another.
void Scene::RefreshRunnable(Component& c) {
  const size_t i = c._sceneIndex;
  if (i >= _components.size() || _components[i] != &c) return;
  const bool runs = c._started && c._live && !c._gameObject->_destroyPending;
  const uint64_t bit = uint64_t(1) << (i % 64);
  for (int pass = 0; pass < kPassCount; ++pass) {
    uint64_t& word = _runnable[pass][i / 64];
    if (runs && (c._emptyCallbacks & (1u << pass)) == 0) {
      word |= bit;
    } else {
      word &= ~bit;
    }
  }
}

void Scene::RebuildRunnable() {
  for (std::vector<uint64_t>& bits : _runnable) std::fill(bits.begin(), bits.end(), 0);
  for (Component* c : _components)
    if (c) RefreshRunnable(*c);
}

// Walks one pass's bitset word by word, taking the lowest set bit each time. A component switched
// on during the walk still runs in it if its index lies ahead of the current one; one already
// passed waits for the next walk.
template <typename F>
void Scene::ForEachRunnable(int pass, size_t n, F&& f) {
  for (size_t w = 0; w * 64 < n; ++w) {
    const size_t base = w * 64;
    // Bits below `from` are done; those at n and above joined during the walk.
    size_t from = base;
    // With n = 70 the second word has base 64, and the limit is (1 << 6) - 1, which lets through
    // indices 64 to 69. A full word is handled apart because shifting a 64-bit value by 64 is
    // undefined.
    const uint64_t limit = n - base >= 64 ? ~uint64_t(0) : (uint64_t(1) << (n - base)) - 1;
    for (;;) {
      // Read again after every call: a callback may switch any component on or off.
      const uint64_t word = _runnable[pass][w] & limit & (~uint64_t(0) << (from - base));
      if (word == 0) break;
      const size_t i = base + size_t(std::countr_zero(word));
      from = i + 1;
      f(*_components[i]);
      // After bit 63 the mask above would shift by 64, so the word is left here.
      if (from - base == 64) break;
    }
  }
}

void Scene::Awaken(Component& c) {
  // The flag is set before the call, so Awake runs once even if it leads back here or throws.
  // OnEnable follows Awake, and Start waits for RunStarts.
  if (!c._awoken) {
    c._awoken = true;
    Guarded("Awake", c, [&] { c.Awake(); });
    if (!c._startQueued) {
      c._startQueued = true;
      _pendingStart.push_back(&c);
    }
  }
  Guarded("OnEnable", c, [&] { c.SyncLiveState(); });
}

// Only queues the object, so callers may go on using it until the end of the frame. The shared
// life record is kept beside the pointer so that FlushDestroyed can tell whether the object still
// exists without touching it.
void Scene::Destroy(GameObject& object) {
  if (object._destroyPending || !object._life->Alive) return;
  for (const auto& p : _pendingDestroy)
    if (p.first == &object) return;
  _pendingDestroy.emplace_back(&object, object._life);
}

// Returns the first match in creation order; inactive objects are not found.
GameObject* Scene::Find(std::string_view name) const {
  for (const auto& o : _objects)
    if (o && !o->_destroyPending && o->_activeInHierarchy && o->_name == name) return o.get();
  return nullptr;
}

// Appends to out without clearing it, and includes inactive objects.
void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
  for (const auto& o : _objects)
    if (o && !o->_destroyPending && o->_transform.Parent() == nullptr) out.push_back(o.get());
}

void Scene::DestroyNow(const std::vector<GameObject*>& roots) {
  // Every callback of the batch runs before any object of it is freed: a component that
  // unsubscribes in OnDisable or OnDestroy from an event of another object going in the same
  // batch (a scene unload, most of all) still finds that object alive.
  std::vector<GameObject*> all;
  for (GameObject* root : roots)
    if (root->_life->Alive && !root->_destroyPending) root->CollectSubtree(all);
  // The whole batch is marked before any callback runs. The check keeps an object collected twice
  // from being counted off twice.
  for (GameObject* go : all) {
    if (go->_destroyPending) continue;
    go->_destroyPending = true;
    --_liveObjects;
  }
  for (GameObject* go : all) {
    for (size_t i = 0; i < go->_components.size(); ++i) {
      Component& c = *go->_components[i];
      Guarded("OnDisable", c, [&] { c.SyncLiveState(); });
    }
  }
  for (GameObject* go : all) {
    for (size_t i = 0; i < go->_components.size(); ++i) {
      Component& c = *go->_components[i];
      // A component that never had Awake, such as one on an object that was never active, gets no
      // OnDestroy.
      if (c._awoken) Guarded("OnDestroy", c, [&] { c.OnDestroy(); });
      _routines.StopAllOwnedBy(&c);
      CancelDelayedCalls(&c);
      // This must come before the slot is cleared, because RefreshRunnable ignores a component its
      // slot no longer holds. The slot is nulled rather than erased so that other components keep
      // their indices.
      RefreshRunnable(c);  // destroy-pending: off in every pass
      _components[c._sceneIndex] = nullptr;
    }
  }
  for (GameObject* go : all) go->_life->Alive = false;
  // A surviving parent would otherwise keep a pointer to a freed child. Parents inside the batch
  // need no such care, as they are freed too.
  for (GameObject* root : roots) {
    if (Transform* parent = root->_transform.Parent();
        parent && !parent->GetGameObject()._destroyPending) {
      std::erase(parent->_children, &root->_transform);
    }
    root->_transform._parent = nullptr;
  }
  // Has to run before the objects are freed, since the test reads each component's object.
  std::erase_if(_pendingStart, [](Component* c) { return c->_gameObject->_destroyPending; });
  for (auto& o : _objects)
    if (o && o->_destroyPending && !o->_life->Alive) o.reset();
  _needsCompaction = true;
}

void Scene::FlushDestroyed() {
  std::vector<GameObject*> roots;
  // Loops because OnDisable and OnDestroy may destroy further objects, which then go in this same
  // flush.
  while (!_pendingDestroy.empty()) {
    _destroyBatch.clear();
    _destroyBatch.swap(_pendingDestroy);
    roots.clear();
    // Alive is tested first: the object may already have been freed, and then go must not be read.
    for (auto& [go, life] : _destroyBatch)
      if (life->Alive && !go->_destroyPending) roots.push_back(go);
    // A root inside another root's subtree goes with it.
    std::erase_if(roots, [&](GameObject* go) {
      for (GameObject* other : roots)
        if (other != go && go->_transform.IsChildOf(other->_transform)) return true;
      return false;
    });
    if (!roots.empty()) DestroyNow(roots);
  }
  _destroyBatch.clear();
}

// Closes the null slots and renumbers the components. Since a component's index is its bit number,
// the bitsets must be rebuilt after the new indices are set. It must not run during a walk, which
// relies on indices staying put.
void Scene::Compact() {
  if (!_needsCompaction) return;
  _needsCompaction = false;
  std::erase(_components, nullptr);
  for (size_t i = 0; i < _components.size(); ++i) _components[i]->_sceneIndex = i;
  RebuildRunnable();
  std::erase(_objects, nullptr);
}

// ---- delayed calls --------------------------------------------------------------------------

void Scene::AddDelayedCall(Component* owner, std::function<void()> call, float seconds) {
  // A delay that is not finite counts as zero, since a NaN deadline would never compare as due.
  const double wait = std::isfinite(seconds) ? double(seconds) : 0.0;
  DelayedCall& d = _delayedCalls.emplace_back();
  d.Owner = owner;
  d.Call = std::move(call);
  d.Deadline = _time.Now() + wait;
  // The frame stamp keeps even a zero delay from running in the frame that scheduled it: a call
  // added in frame 10 runs in frame 11 at the earliest.
  d.Stamp = _time.FrameCount();
}

// Call is left empty, which makes RunDelayedCalls hand the message to the owner's HandleMessage
// instead.
void Scene::AddDelayedMessage(Component* owner, std::string_view message, float seconds) {
  const double wait = std::isfinite(seconds) ? double(seconds) : 0.0;
  DelayedCall& d = _delayedCalls.emplace_back();
  d.Owner = owner;
  d.Message = message;
  d.Deadline = _time.Now() + wait;
  d.Stamp = _time.FrameCount();
}

// Entries are marked, not erased; the next RunDelayedCalls drops them. Clearing Call releases
// whatever it captured at once.
void Scene::CancelDelayedCalls(const Component* owner) {
  for (auto& d : _delayedCalls)
    if (d.Owner == owner) {
      d.Owner = nullptr;
      d.Call = nullptr;
      d.Pending = false;
    }
}

bool Scene::HasDelayedCalls(const Component* owner) const {
  for (const auto& d : _delayedCalls)
    if (d.Owner == owner && d.Pending) return true;
  return false;
}

// Splits the list in one pass: due calls move to _delayedDue, and the rest slide down over the
// gaps in their old order. Calls due in the same frame therefore run in the order they were
// scheduled, not by deadline.
void Scene::RunDelayedCalls() {
  if (_delayedCalls.empty()) return;
  constexpr double kEpsilon = 1e-6;
  _delayedDue.clear();
  // Due calls are taken out before any runs, so a call that schedules another never sees it run
  // in the same frame.
  size_t keep = 0;
  for (size_t i = 0; i < _delayedCalls.size(); ++i) {
    DelayedCall& d = _delayedCalls[i];
    if (!d.Pending) continue;
    if (d.Stamp < _time.FrameCount() && _time.Now() + kEpsilon >= d.Deadline) {
      _delayedDue.push_back(std::move(d));
    } else {
      if (keep != i) _delayedCalls[keep] = std::move(d);
      ++keep;
    }
  }
  _delayedCalls.resize(keep);
  for (size_t i = 0; i < _delayedDue.size(); ++i) {
    DelayedCall& d = _delayedDue[i];
    // A call cancelled by an earlier one in this batch has lost its owner.
    if (!d.Pending || d.Owner == nullptr || d.Owner->_gameObject->_destroyPending) continue;
    Component& owner = *d.Owner;
    Guarded("delayed call", owner, [&] {
      if (d.Call) {
        d.Call();
      } else if (!owner.HandleMessage(d.Message)) {
        Log::Warning("delayed call '" + d.Message + "' has no receiver on '" +
                     owner._gameObject->Name() + "'");
      }
    });
  }
  _delayedDue.clear();
}

// ---- random ---------------------------------------------------------------------------------

SystemRandom Scene::NewSystemRandom() {
  if (!_seeded) return SystemRandom();
  // Each call moves the state one step on, wrapping modulo 2^64, so the same seed gives the same
  // generators only if they are asked for in the same order. A seed of 0 works too, as the added
  // constant takes the state off zero.
  _seedState = _seedState * 6364136223846793005ull + 1442695040888963407ull;
  return SystemRandom(_seedState);
}

void Scene::SetSystemRandomSeed(uint64_t seed) {
  _seeded = true;
  _seedState = seed;
}

// ---- frame ----------------------------------------------------------------------------------

void Scene::Phase(FramePhase phase) {
  // Walked by index because a system may create another on first use, which grows the vector; the
  // new one then gets this phase as well.
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnFramePhase(phase);
}

void Scene::RunFixedStep() {
  _time._inFixedStep = true;
  ++_time._fixedStepCount;
  _time._fixedTime += double(_time._fixedDeltaTime);
  ForEachRunnable(kFixedPass, _components.size(),
                  [](Component& c) { Guarded("FixedUpdate", c, [&] { c.FixedUpdate(); }); });
  // The index moves on and reaches the scheduler before the systems run, so a routine started from
  // a system's physics callback already meets this step's number.
  ++_simulationIndex;
  _routines.SetClock(_time._frameCount, _simulationIndex);
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnPhysicsStep();
  _routines.OnPhysicsStep(_simulationIndex);
  _time._inFixedStep = false;
}

void Scene::RunStarts() {
  if (_pendingStart.empty()) return;
  _pendingStartNext.clear();
  // The two vectors trade places so both keep their storage. Components awoken by a Start wait in
  // the other one until the next frame's call.
  _pendingStartNext.swap(_pendingStart);
  // _pendingStart now collects components awoken during these Starts.
  for (size_t i = 0; i < _pendingStartNext.size(); ++i) {
    Component* c = _pendingStartNext[i];
    if (c->_gameObject->_destroyPending) continue;
    if (c->_live && !c->_started) {
      // Marked as started before the call, so a Start that throws is not tried again, and the
      // component joins this frame's Update.
      c->_started = true;
      RefreshRunnable(*c);
      Guarded("Start", *c, [&] { c->Start(); });
    } else if (!c->_started) {
      // Waiting here would cost every frame for as long as it stays off (an idle pooled copy
      // may wait the whole level): it queues again when it comes on (SyncLiveState).
      c->_startQueued = false;
    }
  }
  _pendingStartNext.clear();
}

void Scene::Frame(double realDeltaSeconds) {
  if (!std::isfinite(realDeltaSeconds) || realDeltaSeconds < 0.0) realDeltaSeconds = 0.0;
  Time& t = _time;
  ++t._frameCount;
  t._unscaledDeltaTime = float(realDeltaSeconds);
  t._realTime += realDeltaSeconds;
  // Only scaled time is clamped. With 0.5 s of real time, a maximum of 0.1 and a scale of 0.5, the
  // scaled delta is 0.05 while the unscaled one stays 0.5.
  const double clamped = std::min(realDeltaSeconds, double(t._maximumDeltaTime));
  const double scaled = clamped * double(t._timeScale);
  t._deltaTime = float(scaled);
  t._time += scaled;
  _routines.SetClock(t._frameCount, _simulationIndex);

  Phase(FramePhase::FrameBegin);

  if (t._timeScale > 0.0f) {
    const double step = double(t._fixedDeltaTime);
    t._accumulator += scaled;
    int steps = 0;
    // The tolerance lets frames of exactly one step length run exactly one step each.
    while (t._accumulator + 1e-9 >= step && steps < t._maxFixedSteps) {
      // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The
      // tolerance can start a step slightly early, so a tiny negative rest is set to zero.
      t._accumulator -= step;
      if (t._accumulator < 0.0) t._accumulator = 0.0;
      ++steps;
      RunFixedStep();
    }
    // Reached when the step limit cut the loop short. Whole steps still owed are dropped and the
    // fraction kept, so 0.03 left at a step of 0.02 becomes 0.01 and a slow frame leaves no
    // growing backlog.
    if (t._accumulator >= step) t._accumulator = std::fmod(t._accumulator, step);
  }

  RunStarts();

  ForEachRunnable(kUpdatePass, _components.size(),
                  [](Component& c) { Guarded("Update", c, [&] { c.Update(); }); });

  _routines.OnFramePass(t._frameCount);
  RunDelayedCalls();

  Phase(FramePhase::Tweens);
  Phase(FramePhase::Navigation);
  Phase(FramePhase::Animation);

  ForEachRunnable(kLatePass, _components.size(),
                  [](Component& c) { Guarded("LateUpdate", c, [&] { c.LateUpdate(); }); });

  Phase(FramePhase::Effects);
  // Removal and compaction sit after the last walk of the frame, when no pass holds an index into
  // the component list.
  FlushDestroyed();
  Compact();
  if (_reloadRequested) {
    // Cleared before loading, so a reload requested while the new scene is being built is kept for
    // the next frame.
    _reloadRequested = false;
    Unload();
    Load();
  }
  Phase(FramePhase::FrameEnd);
}

// ---- loading --------------------------------------------------------------------------------

void Scene::Load() {
  // Does not remove objects already present; a reload calls Unload first. Without a builder only
  // the count and the clock change.
  ++_loadCount;
  _time.Reset();
  if (!_builder) return;
  BeginConstruction();
  try {
    _builder(*this);
  } catch (...) {
    EndConstruction();
    throw;
  }
  EndConstruction();
  // Runs after construction has ended, so the systems see objects that have had Awake but not yet
  // Start.
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnLoaded();
}

void Scene::Unload() {
  for (size_t i = 0; i < _systems.size(); ++i) _systems[i]->OnUnload();
  _pendingDestroy.clear();
  // Objects spawned by OnDisable/OnDestroy handlers during the unload go in a further batch.
  std::vector<GameObject*> roots;
  // The bound ends the loop even if teardown handlers keep spawning objects.
  for (int pass = 0; pass < 8; ++pass) {
    roots.clear();
    GetRootObjects(roots);
    if (roots.empty()) break;
    DestroyNow(roots);
  }
  _routines.StopAll();
  _delayedCalls.clear();
  _pendingStart.clear();
  // These are raw pointers to objects just freed, so an enclosing EndConstruction must not find
  // them.
  _constructed.clear();
  _constructionDepth = 0;
  _needsCompaction = true;
  Compact();
}

}  // namespace Engine
