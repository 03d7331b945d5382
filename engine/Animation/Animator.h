#pragma once
// Plays an AnimatorController on its object. Advanced by the AnimationSystem in
// FramePhase::Animation (headless runs too), after tweens and navigation and before LateUpdate.
//
// One update of an active, enabled animator with `dt` seconds (game time, or real time with
// AnimatorUpdateMode::UnscaledTime), for each layer in index order:
//   1. the current state (and, during a cross-fade, the destination) advance by
//      dt * Speed() * state speed; the events they pass are collected;
//   2. if no cross-fade is running, the layer's transitions are checked (any-state first, then
//      the current state's, in authored order); the first whose conditions and exit time hold is
//      taken and consumes the triggers it tested. A transition of duration 0 switches at once,
//      the new state starting at normalised time 0 (its events at time 0 fire in the next update).
// Then the collected events are sent, layer 0's first, each in time order, as
// GameObject::SendMessage(event) on this object. Inside a handler the world may change freely;
// parameter changes take effect in the next update. If a handler disables the animator or
// destroys or deactivates its object, the remaining events of this update are dropped.
// A layer of weight 0 advances and changes state like any other, but sends no events.
//
// A disabled animator (or one on an inactive object) does not advance and sends nothing; when it
// is enabled again it starts over from the default states, keeping its parameter values.
// Setting a parameter the controller does not have is logged and ignored.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Animation/AnimatorController.h"
#include "engine/Core/Component.h"

namespace Engine {

class AnimationSystem;

enum class AnimatorUpdateMode {
  Normal,        // game time: halts at time scale 0
  UnscaledTime,  // real time: plays while the game is paused
};

// What a renderer needs to pose a layer.
struct AnimatorStateInfo {
  int StateIndex = -1;    // -1: no state (no controller, or no cross-fade for NextStateInfo)
  std::string_view Name;  // the state's name (valid while the controller lives)
  int NameHash = 0;       // StringToHash(name)
  // Laps included: 2.25 is a quarter into the third lap. A clip that does not loop keeps counting
  // past 1 while it holds its last pose. Length 0 reads as 1.
  float NormalizedTime = 0.0f;
  int LoopCount = 0;    // whole laps completed (the integer part of normalizedTime)
  float Length = 0.0f;  // clip seconds
  bool Loop = false;
  float Speed = 1.0f;  // the state's own speed

  bool IsName(std::string_view stateName) const { return Name == stateName; }
};

class Animator final : public Component {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);
  ~Animator() override;

  static int StringToHash(std::string_view name) { return AnimatorController::StringToHash(name); }

  // Starts over: default states, default parameter values, default layer weights.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return _controller.get(); }

  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  bool GetBool(int id) const;
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  // A trigger stays set until a transition consumes it or ResetTrigger clears it.
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  bool IsTriggerSet(int id) const;

  int LayerCount() const { return static_cast<int>(_layers.size()); }
  float GetLayerWeight(int layer) const;
  // [Limits: weight 0..1, clamped, NaN is 0; layer 0 stays at 1; an unknown layer is logged]
  void SetLayerWeight(int layer, float weight);

  // Multiplies every state's speed; 0 holds the current pose. [Default 1; Limits: >= 0,
  // negatives and NaN are 0]
  float Speed() const { return _speed; }
  void SetSpeed(float speed);
  AnimatorUpdateMode UpdateMode() const { return _updateMode; }
  void SetUpdateMode(AnimatorUpdateMode mode) { _updateMode = mode; }

  AnimatorStateInfo GetCurrentStateInfo(int layer) const;
  // The destination of a running cross-fade (stateIndex -1 when none).
  AnimatorStateInfo GetNextStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  // 0..1 through the running cross-fade; 0 when none.
  float TransitionProgress(int layer) const;

  // Jumps to a state now, ending any cross-fade. [Limits: normalizedTime >= 0] An unknown state
  // is logged and ignored.
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
  // Default states at time 0, parameters kept.
  void Rebind();

  // One update (see above). The AnimationSystem calls it; it does nothing while the animator is
  // not active and enabled. [Limits: seconds >= 0; NaN and negatives are taken as 0]
  void Advance(float seconds);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  struct Playhead {
    int State = -1;
    double Seconds = 0.0;  // since the state began, unbounded
    bool Fresh = true;     // no advance since it began: an event at time 0 is still ahead
  };
  struct LayerRuntime {
    Playhead Current;
    Playhead Next;  // state -1 unless cross-fading
    float FadeDuration = 0.0f;
    float FadeElapsed = 0.0f;
    float Weight = 0.0f;
  };
  struct ParameterRuntime {
    int Id = 0;
    AnimatorParameterType Type = AnimatorParameterType::Bool;
    bool Value = false;
  };
  ParameterRuntime* FindRuntimeParameter(int id);
  const ParameterRuntime* FindRuntimeParameter(int id) const;
  void AdvancePlayhead(const AnimatorLayer& layer, Playhead& head, double seconds, bool collect);
  bool TransitionHolds(const AnimatorLayer& layer, const AnimatorTransition& t,
                       const LayerRuntime& runtime, double previousSeconds) const;
  void TakeTransition(const AnimatorLayer& layer, const AnimatorTransition& t, LayerRuntime& rt);
  AnimatorStateInfo InfoOf(int layer, const Playhead& head) const;
  bool ValidLayer(int layer) const;

  std::shared_ptr<const AnimatorController> _controller;
  std::vector<LayerRuntime> _layers;
  std::vector<ParameterRuntime> _parameters;
  std::vector<const AnimationEvent*> _pending;  // reused every update
  float _speed = 1.0f;
  AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;
  AnimationSystem* _system = nullptr;
};

}  // namespace Engine
