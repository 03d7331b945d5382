/*
 * Runs an AnimatorController's state machine with one LayerRuntime per layer; the controller is
 * shared and read-only, and the play state is held here. AnimationSystem calls Advance, which
 * moves the playheads, checks transitions through TransitionHolds and applies the chosen one
 * through TakeTransition. Passed events gather in _pending as pointers into the controller's clips
 * and are sent only after the layers have moved, so handlers see a finished update. SetController
 * must come before parameters or layers can be used, since it builds both; Rebind resets only the
 * playheads and fades.
 */
#include "engine/Animation/Animator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/Animation/AnimationSystem.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace Engine {

namespace {

// Zero for negatives, NaN and infinity, so bad input cannot reach a playhead and stay there.
float NonNegative(float v) {
  return v > 0.0f && std::isfinite(v) ? v : 0.0f;
}

// A clip of length 0 counts as finished at once, which lets exit times up to 1 hold straight away.
double Normalized(const AnimatorState& state, double seconds) {
  const double len = static_cast<double>(state.Clip.Length);
  return len > 0.0 ? seconds / len : 1.0;
}

// Caps the count at INT_MAX, as casting a larger double to int is undefined; 2.25 gives 2.
int WholeLaps(double normalized) {
  if (!(normalized > 0.0)) return 0;
  const double laps = std::floor(normalized);
  return laps >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(laps);
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
  SetController(std::move(controller));
}

// OnDestroy clears _system, so this removal only acts when OnDestroy has not run.
Animator::~Animator() {
  if (_system) _system->Remove(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  _controller = std::move(controller);
  _parameters.clear();
  _layers.clear();
  if (!_controller) return;
  for (const AnimatorParameter& p : _controller->Parameters())
    _parameters.push_back({p.Id, p.Type, p.Type == AnimatorParameterType::Bool && p.DefaultValue});
  _layers.resize(_controller->Layers().size());
  for (size_t i = 0; i < _layers.size(); ++i)
    _layers[i].Weight = i == 0 ? 1.0f : _controller->Layers()[i].DefaultWeight;
  // The most one update can collect: per layer two playheads (a cross-fade) over the state with
  // the most events, each reporting at most kMaxLapsPerAdvance laps. Made here so playing
  // allocates nothing.
  size_t most = 0;
  for (const AnimatorLayer& layer : _controller->Layers()) {
    size_t events = 0;
    for (const AnimatorState& state : layer.States)
      events = std::max(events, state.Clip.Events.size());
    // For example, a layer whose busiest state has 3 events adds 2 * 3 * 16 = 96.
    most += 2 * events * static_cast<size_t>(AnimationClip::kMaxLapsPerAdvance);
  }
  _pending.reserve(most);
  Rebind();
}

void Animator::Rebind() {
  if (!_controller) return;
  const auto& layers = _controller->Layers();
  for (size_t i = 0; i < _layers.size(); ++i) {
    LayerRuntime& rt = _layers[i];
    // A layer without states gets -1, which Advance and InfoOf skip.
    rt.Current = Playhead{layers[i].States.empty() ? -1 : layers[i].DefaultState, 0.0, true};
    rt.Next = Playhead{};
    rt.FadeDuration = 0.0f;
    rt.FadeElapsed = 0.0f;
  }
}

Animator::ParameterRuntime* Animator::FindRuntimeParameter(int id) {
  for (ParameterRuntime& p : _parameters)
    if (p.Id == id) return &p;
  return nullptr;
}

const Animator::ParameterRuntime* Animator::FindRuntimeParameter(int id) const {
  return const_cast<Animator*>(this)->FindRuntimeParameter(id);
}

void Animator::SetBool(int id, bool value) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (!p || p->Type != AnimatorParameterType::Bool) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no bool parameter with id " +
                 std::to_string(id));
    return;
  }
  p->Value = value;
}

bool Animator::GetBool(int id) const {
  const ParameterRuntime* p = FindRuntimeParameter(id);
  return p && p->Type == AnimatorParameterType::Bool && p->Value;
}

void Animator::SetTrigger(int id) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (!p || p->Type != AnimatorParameterType::Trigger) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no trigger with id " +
                 std::to_string(id));
    return;
  }
  p->Value = true;
}

void Animator::ResetTrigger(int id) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (p && p->Type == AnimatorParameterType::Trigger) p->Value = false;
}

bool Animator::IsTriggerSet(int id) const {
  const ParameterRuntime* p = FindRuntimeParameter(id);
  return p && p->Type == AnimatorParameterType::Trigger && p->Value;
}

bool Animator::ValidLayer(int layer) const {
  return layer >= 0 && layer < static_cast<int>(_layers.size());
}

float Animator::GetLayerWeight(int layer) const {
  return ValidLayer(layer) ? _layers[static_cast<size_t>(layer)].Weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!ValidLayer(layer)) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no layer " +
                 std::to_string(layer));
    return;
  }
  if (layer == 0) return;
  _layers[static_cast<size_t>(layer)].Weight = std::min(NonNegative(weight), 1.0f);
}

void Animator::SetSpeed(float speed) {
  _speed = NonNegative(speed);
}

AnimatorStateInfo Animator::InfoOf(int layer, const Playhead& head) const {
  AnimatorStateInfo info;
  if (!_controller || !ValidLayer(layer) || head.State < 0) return info;
  const AnimatorState& state =
      _controller->Layers()[static_cast<size_t>(layer)].States[static_cast<size_t>(head.State)];
  // LoopCount comes from the double, before NormalizedTime is narrowed to float and loses
  // precision in long plays.
  const double n = Normalized(state, head.Seconds);
  info.StateIndex = head.State;
  info.Name = state.Name;
  info.NameHash = state.NameHash;
  info.NormalizedTime = static_cast<float>(n);
  info.LoopCount = WholeLaps(n);
  info.Length = state.Clip.Length;
  info.Loop = state.Clip.Loop;
  info.Speed = state.Speed;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  return ValidLayer(layer) ? InfoOf(layer, _layers[static_cast<size_t>(layer)].Current)
                           : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
  return ValidLayer(layer) ? InfoOf(layer, _layers[static_cast<size_t>(layer)].Next)
                           : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
  return ValidLayer(layer) && _layers[static_cast<size_t>(layer)].Next.State >= 0;
}

float Animator::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0.0f;
  const LayerRuntime& rt = _layers[static_cast<size_t>(layer)];
  return rt.FadeDuration > 0.0f ? std::min(rt.FadeElapsed / rt.FadeDuration, 1.0f) : 1.0f;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  // The layer is checked first because FindState throws for an unknown one, while Play only logs.
  const int state =
      _controller && ValidLayer(layer) ? _controller->FindState(layer, stateName) : -1;
  if (state < 0) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no state '" +
                 std::string(stateName) + "' on layer " + std::to_string(layer));
    return;
  }
  const AnimatorState& s =
      _controller->Layers()[static_cast<size_t>(layer)].States[static_cast<size_t>(state)];
  const float n = NonNegative(normalizedTime);
  LayerRuntime& rt = _layers[static_cast<size_t>(layer)];
  // Fresh is set only when starting at 0. Starting a 2 second clip at 0.5 puts the playhead at 1
  // second, and an event exactly there is not sent.
  rt.Current =
      Playhead{state, static_cast<double>(n) * static_cast<double>(s.Clip.Length), n == 0.0f};
  rt.Next = Playhead{};
}

void Animator::AdvancePlayhead(const AnimatorLayer& layer, Playhead& head, double seconds,
                               bool collect) {
  const AnimatorState& state = layer.States[static_cast<size_t>(head.State)];
  const double to = head.Seconds + seconds * static_cast<double>(state.Speed);
  // The range starts where the last one ended, and only a fresh playhead includes its start, so an
  // event on the boundary between two updates is sent once.
  if (collect) state.Clip.CollectEvents(head.Seconds, to, head.Fresh, _pending);
  head.Seconds = to;
  head.Fresh = false;
}

bool Animator::TransitionHolds(const AnimatorLayer& layer, const AnimatorTransition& t,
                               const LayerRuntime& rt, double previousSeconds) const {
  // All conditions must hold, and an unknown parameter blocks the transition. A trigger tested
  // with IfNot also blocks it, whatever its value.
  for (const AnimatorCondition& c : t.Conditions) {
    const ParameterRuntime* p = FindRuntimeParameter(c.Parameter);
    if (!p) return false;
    if (c.Mode == AnimatorConditionMode::If
            ? !p->Value
            : (p->Type == AnimatorParameterType::Trigger || p->Value))
      return false;
  }
  if (!t.HasExitTime) return true;
  const AnimatorState& state = layer.States[static_cast<size_t>(rt.Current.State)];
  const double now = Normalized(state, rt.Current.Seconds);
  const double exit = static_cast<double>(t.exitTime);
  // On a looping clip an exit time below 1 comes round each lap and holds only in the update that
  // reaches it. With exit 0.75, moving from 1.7 to 1.8 gives the point floor(1.05) + 0.75 = 1.75,
  // which is past 1.7, so it holds; moving on from 1.8 to 1.9 gives 1.75 again and fails. The last
  // clause lets exit time 0 hold in the first update, where before and point are both 0.
  if (exit < 1.0 && state.Clip.Loop && state.Clip.Length > 0.0f) {
    const double before = Normalized(state, previousSeconds);
    const double point = std::floor(now - exit) + exit;  // the latest lap point not after `now`
    return point >= 0.0 && (point > before || (before == 0.0 && point == 0.0));
  }
  // Otherwise the test stays true once passed, so the transition can wait for its conditions.
  return now >= exit;
}

void Animator::TakeTransition(const AnimatorLayer& layer, const AnimatorTransition& t,
                              LayerRuntime& rt) {
  (void)layer;
  // Only the taken transition clears triggers; a trigger tested by one that did not hold stays
  // set.
  for (const AnimatorCondition& c : t.Conditions) {
    ParameterRuntime* p = FindRuntimeParameter(c.Parameter);
    if (p && p->Type == AnimatorParameterType::Trigger) p->Value = false;
  }
  if (t.duration > 0.0f) {
    rt.Next = Playhead{t.To, 0.0, true};
    rt.FadeDuration = t.duration;
    rt.FadeElapsed = 0.0f;
  } else {
    rt.Current = Playhead{t.To, 0.0, true};
    rt.Next = Playhead{};
  }
}

void Animator::Advance(float seconds) {
  if (!_controller || !IsActiveAndEnabled()) return;
  // Held for the whole update: an event handler may swap the controller while `_pending` still
  // points into this one's clips.
  const std::shared_ptr<const AnimatorController> keep = _controller;
  const double dt = static_cast<double>(NonNegative(seconds)) * static_cast<double>(_speed);
  _pending.clear();
  const auto& layers = keep->Layers();
  for (size_t li = 0; li < _layers.size(); ++li) {
    const AnimatorLayer& layer = layers[li];
    LayerRuntime& rt = _layers[li];
    if (rt.Current.State < 0) continue;
    const bool collect = li == 0 || rt.Weight > 0.0f;
    if (rt.Next.State >= 0) {
      AdvancePlayhead(layer, rt.Current, dt, collect);
      AdvancePlayhead(layer, rt.Next, dt, collect);
      // The fade runs on time scaled by the animator's speed but not by the states' speeds: at
      // Speed 2 a 1 second fade ends after half a second, and at Speed 0 it stands still.
      rt.FadeElapsed += static_cast<float>(dt);
      if (!(rt.FadeElapsed < rt.FadeDuration)) {
        rt.Current = rt.Next;
        rt.Next = Playhead{};
      }
      // No transition is checked during a fade or in the update that ends it, so a trigger set
      // meanwhile waits.
      continue;
    }
    // TransitionHolds needs the position before this update to tell whether an exit point was just
    // passed.
    const double previous = rt.Current.Seconds;
    AdvancePlayhead(layer, rt.Current, dt, collect);
    // Pass 0 tries any-state transitions and pass 1 those leaving the current state; at most one
    // is taken per layer and update. This runs at Speed 0 too, so parameters can still change
    // states while the pose is held.
    for (int pass = 0; pass < 2; ++pass) {
      const AnimatorTransition* taken = nullptr;
      for (const AnimatorTransition& t : layer.Transitions) {
        const bool any = t.From == AnimatorTransition::kAnyState;
        if (pass == 0 ? !any : t.From != rt.Current.State) continue;
        // Without this, an any-state transition whose bool stays true would restart its own state
        // again and again.
        if (any && t.To == rt.Current.State && !t.canTransitionToSelf) continue;
        if (TransitionHolds(layer, t, rt, previous)) {
          taken = &t;
          break;
        }
      }
      if (taken) {
        TakeTransition(layer, *taken, rt);
        break;
      }
    }
  }
  if (_pending.empty()) return;
  GameObject& object = GetGameObject();
  const std::shared_ptr<ObjectLife> life = object.Life();
  for (size_t i = 0; i < _pending.size(); ++i) {
    if (!life->Alive || object.IsDestroyed() || !IsActiveAndEnabled()) break;
    object.SendMessage(_pending[i]->Function);
  }
  _pending.clear();
}

void Animator::Awake() {
  _system = &GetScene().System<AnimationSystem>();
  _system->Add(*this);
}

void Animator::OnEnable() {
  Rebind();
}

void Animator::OnDestroy() {
  if (_system) _system->Remove(*this);
  _system = nullptr;
}

}  // namespace Engine
