#pragma once
// The definition of an animation state machine, shared by every Animator that plays it: bool and
// trigger parameters named by hashed id, layers of states (each a clip with a speed) and
// transitions between them. Content builds one per model and hands it out as a shared pointer;
// it is not changed once animators use it.
//
//   auto c = std::make_shared<AnimatorController>();
//   const int moving = c->AddBool("IsMoving");
//   const int idle = c->AddState(0, "Idle", {"Idle", 1.0f, true});
//   const int run = c->AddState(0, "Run", {"Run", 0.6f, true, {{"SetLeftFootprint", 0.25f}}});
//   c->AddTransition(0, idle, run).If(moving).Duration(0.1f);
//   c->AddTransition(0, run, idle).IfNot(moving).Duration(0.1f);
//
// Layer 0 ("Base Layer") exists from the start. Misuse (unknown layer or state, a parameter name
// reused with another kind, two names with one hash) throws std::invalid_argument naming it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Animation/AnimationClip.h"

namespace Engine {

enum class AnimatorParameterType { Bool, Trigger };

struct AnimatorParameter {
  std::string Name;
  int Id = 0;
  AnimatorParameterType Type = AnimatorParameterType::Bool;
  bool DefaultValue = false;  // bools only
};

enum class AnimatorConditionMode {
  If,     // bool is true, or trigger is set (a transition taken consumes the trigger)
  IfNot,  // bool is false (not allowed on triggers)
};

struct AnimatorCondition {
  int Parameter = 0;
  AnimatorConditionMode Mode = AnimatorConditionMode::If;
};

struct AnimatorState {
  std::string Name;
  int NameHash = 0;
  AnimationClip Clip;
  // Multiplies the animator's speed. [Limits: >= 0; negatives are taken as 0]
  float Speed = 1.0f;
};

struct AnimatorTransition {
  static constexpr int kAnyState = -1;

  int From = kAnyState;  // a state index of the layer, or kAnyState
  int To = 0;
  std::vector<AnimatorCondition> Conditions;  // all must hold
  // With an exit time the transition also waits for the source's normalised time: an exit time
  // below 1 on a looping state is met at that point of every lap; otherwise it is met once the
  // normalised time (laps included) has reached it and stays met.
  bool HasExitTime = false;
  float exitTime = 1.0f;
  // Seconds of cross-fade, in animator time (frame time times the animator's Speed). Both states
  // advance and send events meanwhile; no other transition starts. 0 switches at once.
  // [Limits: >= 0; NaN and negatives are 0]
  float duration = 0.0f;
  // Any-state transitions only: may it start again while its destination is already current?
  bool canTransitionToSelf = false;

  AnimatorTransition& If(int parameterId);
  AnimatorTransition& IfNot(int parameterId);
  AnimatorTransition& ExitTime(float normalizedTime);
  AnimatorTransition& Duration(float seconds);
  AnimatorTransition& CanTransitionToSelf(bool value);
};

struct AnimatorLayer {
  std::string Name;
  std::vector<AnimatorState> States;
  // Checked in this order, any-state transitions first, then those of the current state.
  std::vector<AnimatorTransition> Transitions;
  int DefaultState = 0;  // the first state added, unless SetDefaultState says otherwise
  // [Limits: 0..1] Layer 0 always plays at weight 1.
  float DefaultWeight = 0.0f;
};

class AnimatorController {
 public:
  AnimatorController();

  // The parameter id of a name (32-bit FNV-1a of its bytes). Animator::StringToHash is the same.
  static int StringToHash(std::string_view name);

  // Return the parameter's id. Adding a name again with the same kind returns the existing id.
  int AddBool(std::string_view name, bool defaultValue = false);
  int AddTrigger(std::string_view name);
  // Returns the new layer's index. [Limits: weight 0..1, clamped]
  int AddLayer(std::string_view name, float defaultWeight = 0.0f);
  // Returns the state's index within the layer. The clip's events are sorted and clamped.
  int AddState(int layer, std::string_view name, AnimationClip clip, float speed = 1.0f);
  void SetDefaultState(int layer, int state);
  // `from` may be AnimatorTransition::kAnyState. The reference is valid until the next
  // AddTransition on the same layer.
  AnimatorTransition& AddTransition(int layer, int from, int to);

  const std::vector<AnimatorParameter>& Parameters() const { return _parameters; }
  const AnimatorParameter* FindParameter(int id) const;
  const std::vector<AnimatorLayer>& Layers() const { return _layers; }
  int LayerCount() const { return static_cast<int>(_layers.size()); }
  // -1 when the layer has no such state.
  int FindState(int layer, std::string_view name) const;

  // Empty when the definition is playable; otherwise one line per problem (a layer without
  // states, a condition on an unknown parameter, IfNot on a trigger). Content calls it at load.
  std::vector<std::string> Validate() const;

 private:
  int AddParameter(std::string_view name, AnimatorParameterType type, bool defaultValue);
  AnimatorLayer& LayerAt(int layer);
  const AnimatorLayer& LayerAt(int layer) const;

  std::vector<AnimatorParameter> _parameters;
  std::vector<AnimatorLayer> _layers;
};

}  // namespace Engine
