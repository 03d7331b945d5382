#pragma once
// One state current at a time, for the behaviour of computer-driven bodies. The states are plain
// objects owned by the brain that holds the machine (one object per state, so a state is known by
// its address); the machine only keeps which one is current and runs their Enter and Exit in a
// fixed order. Which state comes next is always the owner's decision.
//
// There is no per-frame step: a state that needs time runs routines on a component of its owner,
// and the owner's own Update does any per-frame checks. Main thread only; nothing allocates.
//
// Call order of ChangeTo(next):
//   1. The current state, if any, runs Exit. Current() still names it meanwhile.
//   2. If a handler inside that Exit changed the state, that change has run in full at once (its
//      own step 1 ran the leaving state's Exit again, from inside the first), and the state it
//      entered now runs Exit too: the outer change is the later word, so the inner one must not
//      go on running under it.
//   3. `next` becomes current (the change takes effect here), then runs Enter.
// Re-entering the current state is a full change: Exit, then Enter, and each Enter starts afresh.
// A change made inside Enter also runs at once and is the later word: the state being entered is
// exited from inside its own Enter, which should make such a change its last act.
//
// Leave() runs steps 1 and 2 and enters nothing: the state left stays current (Current() and IsIn
// still name it, for the owner to inspect and decide by), though it no longer runs. The next Leave
// or ChangeTo runs its Exit again, so every Exit must be safe on a state already exited.
#include <concepts>
#include <string_view>

namespace Engine {

class MachineState {
 public:
  virtual ~MachineState() = default;

  // The state becomes current (step 3 above).
  virtual void Enter() = 0;
  // The state stops running: on every Leave and ChangeTo while it is current.
  virtual void Exit() = 0;
  // The class name with its namespace, for diagnostics only.
  virtual std::string_view Name() const = 0;

 protected:
  MachineState() = default;
  MachineState(const MachineState&) = default;
  MachineState& operator=(const MachineState&) = default;
};

template <std::derived_from<MachineState> State>
class StateMachine {
 public:
  // The state entered last; null before the first ChangeTo.
  State* Current() const { return _current; }
  bool IsIn(const State& state) const { return _current == &state; }
  // The current state's name; empty before the first ChangeTo.
  std::string_view CurrentName() const { return _current ? _current->Name() : std::string_view{}; }

  void ChangeTo(State& next) {
    Leave();
    _current = &next;
    next.Enter();
  }

  void Leave() {
    State* leaving = _current;
    if (!leaving) return;
    leaving->Exit();
    if (_current != leaving && _current) _current->Exit();
  }

 private:
  State* _current = nullptr;
};

}  // namespace Engine
