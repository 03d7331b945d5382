#pragma once
// Routines: resumable tasks owned by a component, written as C++20 coroutines.
//
//   Engine::Routine Blink() {
//     while (true) { Toggle(); co_await Engine::Seconds{0.5f}; }
//   }
//   _blink = StartRoutine(Blink());
//
// Waits (each resumes in a later frame than the one it began in, never the same one):
//   NextFrame{}        the next frame's routine pass, also while the time scale is 0
//   Seconds{s}         game time; s <= 0 ends on the next frame; stands still at time scale 0
//   RealSeconds{s}     unscaled real time
//   NextPhysicsStep{}  after the next physics step whose simulation begins after the wait began
//   While{pred}        tested once per frame in the routine pass, resumes once pred() is false
//   WaitFor{handle}    until another routine has ended
// StartRoutine runs the first pass at once. The scheduler owns the coroutine frames: stopping a
// routine (also from inside itself or from something it called) marks it and destroys the frame
// as soon as it is not running. An exception escaping a routine is written to the log and ends it.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace Engine {

class RoutineScheduler;
class Component;

struct NextFrame {};
struct NextPhysicsStep {};
struct Seconds {
  float Seconds;
};
struct RealSeconds {
  float Seconds;
};
template <typename F>
struct While {
  F Predicate;
};
template <typename F>
While(F) -> While<F>;

enum class WaitKind : uint8_t {
  None,
  NextFrame,
  Seconds,
  RealSeconds,
  PhysicsStep,
  While,
  Routine
};

// Identifies one started routine. Default-constructed handles refer to nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsValid() const { return _scheduler != nullptr; }
  // True while the routine has neither finished nor been stopped.
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  void Reset() { *this = RoutineHandle(); }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  friend class RoutineScheduler;
  RoutineHandle(RoutineScheduler* s, uint32_t slot, uint32_t gen)
      : _scheduler(s), _slot(slot), _generation(gen) {}
  RoutineScheduler* _scheduler = nullptr;
  uint32_t _slot = 0;
  uint32_t _generation = 0;
};

struct WaitFor {
  RoutineHandle Routine;
};

class Routine {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double WaitValue = 0.0;
    bool (*Predicate)(void*) = nullptr;
    void* PredicateContext = nullptr;
    RoutineHandle Awaited;
    std::exception_ptr Exception;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { Exception = std::current_exception(); }

    // Frames come from a size-classed free list so starting routines in play costs no heap
    // allocation once warmed up.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    struct Awaiter {
      promise_type* Promise;
      WaitKind Kind;
      double Value;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) const noexcept {
        Promise->waitKind = Kind;
        Promise->WaitValue = Value;
      }
      void await_resume() const noexcept {}
    };
    template <typename F>
    struct WhileAwaiter {
      promise_type* Promise;
      F Predicate;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept {
        Promise->waitKind = WaitKind::While;
        Promise->PredicateContext = &Predicate;
        Promise->Predicate = [](void* ctx) -> bool { return (*static_cast<F*>(ctx))(); };
      }
      void await_resume() const noexcept {}
    };
    struct RoutineAwaiter {
      promise_type* Promise;
      RoutineHandle Handle;
      bool await_ready() const noexcept { return !Handle.IsRunning(); }
      void await_suspend(std::coroutine_handle<>) const noexcept {
        Promise->waitKind = WaitKind::Routine;
        Promise->Awaited = Handle;
      }
      void await_resume() const noexcept {}
    };

    Awaiter await_transform(NextFrame) { return {this, WaitKind::NextFrame, 0.0}; }
    Awaiter await_transform(NextPhysicsStep) { return {this, WaitKind::PhysicsStep, 0.0}; }
    Awaiter await_transform(Seconds s) { return {this, WaitKind::Seconds, double(s.Seconds)}; }
    Awaiter await_transform(RealSeconds s) {
      return {this, WaitKind::RealSeconds, double(s.Seconds)};
    }
    template <typename F>
    WhileAwaiter<F> await_transform(While<F> w) {
      return {this, std::move(w.Predicate)};
    }
    RoutineAwaiter await_transform(WaitFor w) { return {this, w.Routine}; }
  };

  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (_handle) _handle.destroy();
      _handle = std::exchange(other._handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  // A routine that was never started is discarded without running.
  ~Routine() {
    if (_handle) _handle.destroy();
  }

  Handle Release() { return std::exchange(_handle, {}); }

 private:
  explicit Routine(Handle h) : _handle(h) {}
  Handle _handle;
};

}  // namespace Engine
