#include "engine/Core/RoutineScheduler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/Core/Log.h"
#include "engine/Core/Time.h"

namespace Engine {

// ---- coroutine frame allocation -------------------------------------------------------------

namespace {

constexpr size_t kClassBytes = 64;
constexpr size_t kClasses = 32;  // frames up to 2 KiB are recycled

struct FreeNode {
  FreeNode* next;
};

// A class that runs dry takes a block of frames at once, as many as it has handed out so far
// (at least kFirstBlock): a level's routines reach their most at once early on, so frames are
// seldom taken from the heap after that. The first block holds a whole stack of pick-ups
// flying at once (a payment sends them all).
constexpr size_t kFirstBlock = 64;

struct Block {
  Block* next;
};

struct FramePool {
  std::array<FreeNode*, kClasses> heads{};
  std::array<size_t, kClasses> made{};
  Block* blocks = nullptr;
  ~FramePool() {
    while (blocks) {
      Block* b = blocks;
      blocks = b->next;
      ::operator delete(b);
    }
  }
  void Grow(size_t c) {
    const size_t frameBytes = c * kClassBytes;
    const size_t count = std::max(kFirstBlock, made[c]);
    // The block's header takes one class-sized unit, so the frames keep the alignment new gives.
    auto* raw = static_cast<unsigned char*>(::operator new(frameBytes*(count + 1)));
    auto* block = reinterpret_cast<Block*>(raw);
    block->next = blocks;
    blocks = block;
    for (size_t i = count; i >= 1; --i) {
      auto* n = reinterpret_cast<FreeNode*>(raw + i * frameBytes);
      n->next = heads[c];
      heads[c] = n;
    }
    made[c] += count;
  }
};

FramePool& Pool() {
  thread_local FramePool pool;
  return pool;
}

size_t ClassOf(size_t size) {
  return std::max<size_t>(1, (size + kClassBytes - 1) / kClassBytes);
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    FramePool& pool = Pool();
    if (!pool.heads[c]) pool.Grow(c);
    FreeNode* n = pool.heads[c];
    pool.heads[c] = n->next;
    return n;
  }
  return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    auto* n = static_cast<FreeNode*>(p);
    n->next = Pool().heads[c];
    Pool().heads[c] = n;
    return;
  }
  ::operator delete(p);
}

// ---- handles --------------------------------------------------------------------------------

bool RoutineHandle::IsRunning() const {
  return _scheduler != nullptr && _scheduler->IsRunning(*this);
}

// ---- scheduler ------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler(const Time& time) : _time(time) {
  // Room for the routines a level runs at once (each racer's, each pick-up in flight), so
  // starting and waiting in play does not grow the lists.
  constexpr size_t kRoom = 1024;
  _slots.reserve(kRoom);
  _freeSlots.reserve(kRoom);
  _frameWaits.reserve(kRoom);
  _frameWaitsNext.reserve(kRoom);
  _physicsWaits.reserve(kRoom);
  _physicsWaitsNext.reserve(kRoom);
}

RoutineScheduler::~RoutineScheduler() {
  StopAll();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t slot;
  if (!_freeSlots.empty()) {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  } else {
    slot = uint32_t(_slots.size());
    _slots.emplace_back();
  }
  Slot& s = _slots[slot];
  s.handle = h;
  s.owner = owner;
  s.live = true;
  s.running = false;
  s.stopRequested = false;
  ++_live;
  const RoutineHandle result(this, slot, s.generation);
  Resume(slot);
  return result;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (handle._scheduler != this || handle._slot >= _slots.size()) return false;
  const Slot& s = _slots[handle._slot];
  return s.live && !s.stopRequested && s.generation == handle._generation;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Slot& s = _slots[handle._slot];
  s.stopRequested = true;
  if (!s.running) Free(handle._slot);
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
  if (owner == nullptr) return;
  for (uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (s.live && !s.stopRequested && s.owner == owner) {
      s.stopRequested = true;
      if (!s.running) Free(i);
    }
  }
}

void RoutineScheduler::StopAll() {
  for (uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (s.live && !s.stopRequested) {
      s.stopRequested = true;
      if (!s.running) Free(i);
    }
  }
  // The wait lists keep their stale entries (they may be mid-iteration); passes skip them.
}

void RoutineScheduler::Free(uint32_t slot) {
  Slot& s = _slots[slot];
  Routine::Handle h = s.handle;
  s.handle = {};
  s.live = false;
  s.owner = nullptr;
  ++s.generation;
  --_live;
  _freeSlots.push_back(slot);
  // Destroying the frame runs the routine's local destructors, which may start or stop routines;
  // the slot is already released so that is safe.
  if (h) h.destroy();
}

void RoutineScheduler::Resume(uint32_t slot) {
  {
    Slot& s = _slots[slot];
    s.running = true;
    s.handle.promise().waitKind = WaitKind::None;
  }
  Routine::Handle h = _slots[slot].handle;
  h.resume();
  // _slots may have grown while the routine ran: index again.
  Slot& s = _slots[slot];
  s.running = false;
  Routine::promise_type& p = h.promise();
  if (p.exception) {
    try {
      std::rethrow_exception(p.exception);
    } catch (const std::exception& e) {
      Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
      Log::Error("routine ended by an unknown exception");
    }
    p.exception = nullptr;
    Free(slot);
    return;
  }
  if (h.done() || s.stopRequested) {
    Free(slot);
    return;
  }
  Enqueue(slot);
}

void RoutineScheduler::Enqueue(uint32_t slot) {
  Slot& s = _slots[slot];
  Routine::promise_type& p = s.handle.promise();
  switch (p.waitKind) {
    case WaitKind::PhysicsStep:
      s.stamp = _simulationIndex;
      _physicsWaits.push_back({slot, s.generation});
      return;
    case WaitKind::Seconds:
      s.deadline = _time.Now() + p.waitValue;
      break;
    case WaitKind::RealSeconds:
      s.deadline = _time.RealNow() + p.waitValue;
      break;
    case WaitKind::None:
      // A plain co_await of something we do not know: treat as next frame.
      p.waitKind = WaitKind::NextFrame;
      break;
    default:
      break;
  }
  s.stamp = _frameIndex;
  _frameWaits.push_back({slot, s.generation});
}

bool RoutineScheduler::Valid(const Waiting& w) const {
  const Slot& s = _slots[w.slot];
  return s.live && !s.stopRequested && s.generation == w.generation;
}

bool RoutineScheduler::Ready(Slot& s) {
  constexpr double kEpsilon = 1e-6;  // frames of 1/60 s must add up to whole seconds
  Routine::promise_type& p = s.handle.promise();
  switch (p.waitKind) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      return _time.Now() + kEpsilon >= s.deadline;
    case WaitKind::RealSeconds:
      return _time.RealNow() + kEpsilon >= s.deadline;
    case WaitKind::While:
      return !p.predicate(p.predicateContext);
    case WaitKind::Routine:
      return !p.awaited.IsRunning();
    default:
      return true;
  }
}

void RoutineScheduler::OnFramePass(uint64_t frameIndex) {
  _frameIndex = frameIndex;
  // Routines that begin waiting during this pass are appended beyond `count` and carry this
  // frame's stamp, so none resumes twice in one frame.
  const size_t count = _frameWaits.size();
  _frameWaitsNext.clear();
  for (size_t i = 0; i < count; ++i) {
    const Waiting w = _frameWaits[i];
    if (!Valid(w)) continue;
    Slot& s = _slots[w.slot];
    if (s.stamp >= frameIndex || !Ready(s)) {
      _frameWaitsNext.push_back(w);
      continue;
    }
    Resume(w.slot);
  }
  for (size_t i = count; i < _frameWaits.size(); ++i) _frameWaitsNext.push_back(_frameWaits[i]);
  _frameWaits.swap(_frameWaitsNext);
}

void RoutineScheduler::OnPhysicsStep(uint64_t simulationIndex) {
  _simulationIndex = simulationIndex;
  const size_t count = _physicsWaits.size();
  _physicsWaitsNext.clear();
  for (size_t i = 0; i < count; ++i) {
    const Waiting w = _physicsWaits[i];
    if (!Valid(w)) continue;
    if (_slots[w.slot].stamp >= simulationIndex) {
      _physicsWaitsNext.push_back(w);
      continue;
    }
    Resume(w.slot);
  }
  for (size_t i = count; i < _physicsWaits.size(); ++i)
    _physicsWaitsNext.push_back(_physicsWaits[i]);
  _physicsWaits.swap(_physicsWaitsNext);
}

}  // namespace Engine
