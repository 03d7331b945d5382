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
  FreeNode* Next;
};

// A class that runs dry takes a block of frames at once, as many as it has handed out so far
// (at least kFirstBlock): a level's routines reach their most at once early on, so frames are
// seldom taken from the heap after that. The first block holds a whole stack of pick-ups
// flying at once (a payment sends them all).
constexpr size_t kFirstBlock = 64;

struct Block {
  Block* Next;
};

struct FramePool {
  std::array<FreeNode*, kClasses> Heads{};
  std::array<size_t, kClasses> Made{};
  Block* Blocks = nullptr;
  ~FramePool() {
    while (Blocks) {
      Block* b = Blocks;
      Blocks = b->Next;
      ::operator delete(b);
    }
  }
  void Grow(size_t c) {
    const size_t frameBytes = c * kClassBytes;
    const size_t count = std::max(kFirstBlock, Made[c]);
    // The block's header takes one class-sized unit, so the frames keep the alignment new gives.
    auto* raw = static_cast<unsigned char*>(::operator new(frameBytes*(count + 1)));
    auto* block = reinterpret_cast<Block*>(raw);
    block->Next = Blocks;
    Blocks = block;
    for (size_t i = count; i >= 1; --i) {
      auto* n = reinterpret_cast<FreeNode*>(raw + i * frameBytes);
      n->Next = Heads[c];
      Heads[c] = n;
    }
    Made[c] += count;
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
    if (!pool.Heads[c]) pool.Grow(c);
    FreeNode* n = pool.Heads[c];
    pool.Heads[c] = n->Next;
    return n;
  }
  return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  const size_t c = ClassOf(size);
  if (c < kClasses) {
    auto* n = static_cast<FreeNode*>(p);
    n->Next = Pool().Heads[c];
    Pool().Heads[c] = n;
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
  s.Handle = h;
  s.Owner = owner;
  s.Live = true;
  s.Running = false;
  s.StopRequested = false;
  ++_live;
  const RoutineHandle result(this, slot, s.Generation);
  Resume(slot);
  return result;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (handle._scheduler != this || handle._slot >= _slots.size()) return false;
  const Slot& s = _slots[handle._slot];
  return s.Live && !s.StopRequested && s.Generation == handle._generation;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Slot& s = _slots[handle._slot];
  s.StopRequested = true;
  if (!s.Running) Free(handle._slot);
}

void RoutineScheduler::StopAllOwnedBy(const Component* owner) {
  if (owner == nullptr) return;
  for (uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (s.Live && !s.StopRequested && s.Owner == owner) {
      s.StopRequested = true;
      if (!s.Running) Free(i);
    }
  }
}

void RoutineScheduler::StopAll() {
  for (uint32_t i = 0; i < _slots.size(); ++i) {
    Slot& s = _slots[i];
    if (s.Live && !s.StopRequested) {
      s.StopRequested = true;
      if (!s.Running) Free(i);
    }
  }
  // The wait lists keep their stale entries (they may be mid-iteration); passes skip them.
}

void RoutineScheduler::Free(uint32_t slot) {
  Slot& s = _slots[slot];
  Routine::Handle h = s.Handle;
  s.Handle = {};
  s.Live = false;
  s.Owner = nullptr;
  ++s.Generation;
  --_live;
  _freeSlots.push_back(slot);
  // Destroying the frame runs the routine's local destructors, which may start or stop routines;
  // the slot is already released so that is safe.
  if (h) h.destroy();
}

void RoutineScheduler::Resume(uint32_t slot) {
  {
    Slot& s = _slots[slot];
    s.Running = true;
    s.Handle.promise().waitKind = WaitKind::None;
  }
  Routine::Handle h = _slots[slot].Handle;
  h.resume();
  // _slots may have grown while the routine ran: index again.
  Slot& s = _slots[slot];
  s.Running = false;
  Routine::promise_type& p = h.promise();
  if (p.Exception) {
    try {
      std::rethrow_exception(p.Exception);
    } catch (const std::exception& e) {
      Log::Error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
      Log::Error("routine ended by an unknown exception");
    }
    p.Exception = nullptr;
    Free(slot);
    return;
  }
  if (h.done() || s.StopRequested) {
    Free(slot);
    return;
  }
  Enqueue(slot);
}

void RoutineScheduler::Enqueue(uint32_t slot) {
  Slot& s = _slots[slot];
  Routine::promise_type& p = s.Handle.promise();
  switch (p.waitKind) {
    case WaitKind::PhysicsStep:
      s.Stamp = _simulationIndex;
      _physicsWaits.push_back({slot, s.Generation});
      return;
    case WaitKind::Seconds:
      s.Deadline = _time.Now() + p.WaitValue;
      break;
    case WaitKind::RealSeconds:
      s.Deadline = _time.RealNow() + p.WaitValue;
      break;
    case WaitKind::None:
      // A plain co_await of something we do not know: treat as next frame.
      p.waitKind = WaitKind::NextFrame;
      break;
    default:
      break;
  }
  s.Stamp = _frameIndex;
  _frameWaits.push_back({slot, s.Generation});
}

bool RoutineScheduler::Valid(const Waiting& w) const {
  const Slot& s = _slots[w.Slot];
  return s.Live && !s.StopRequested && s.Generation == w.Generation;
}

bool RoutineScheduler::Ready(Slot& s) {
  constexpr double kEpsilon = 1e-6;  // frames of 1/60 s must add up to whole seconds
  Routine::promise_type& p = s.Handle.promise();
  switch (p.waitKind) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      return _time.Now() + kEpsilon >= s.Deadline;
    case WaitKind::RealSeconds:
      return _time.RealNow() + kEpsilon >= s.Deadline;
    case WaitKind::While:
      return !p.Predicate(p.PredicateContext);
    case WaitKind::Routine:
      return !p.Awaited.IsRunning();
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
    Slot& s = _slots[w.Slot];
    if (s.Stamp >= frameIndex || !Ready(s)) {
      _frameWaitsNext.push_back(w);
      continue;
    }
    Resume(w.Slot);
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
    if (_slots[w.Slot].Stamp >= simulationIndex) {
      _physicsWaitsNext.push_back(w);
      continue;
    }
    Resume(w.Slot);
  }
  for (size_t i = count; i < _physicsWaits.size(); ++i)
    _physicsWaitsNext.push_back(_physicsWaits[i]);
  _physicsWaits.swap(_physicsWaitsNext);
}

}  // namespace Engine
