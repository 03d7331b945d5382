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

float NonNegative(float v) {
  return v > 0.0f && std::isfinite(v) ? v : 0.0f;
}

double Normalized(const AnimatorState& state, double seconds) {
  const double len = static_cast<double>(state.clip.length);
  return len > 0.0 ? seconds / len : 1.0;
}

int WholeLaps(double normalized) {
  if (!(normalized > 0.0)) return 0;
  const double laps = std::floor(normalized);
  return laps >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(laps);
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
  SetController(std::move(controller));
}

Animator::~Animator() {
  if (_system) _system->Remove(*this);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  _controller = std::move(controller);
  _parameters.clear();
  _layers.clear();
  if (!_controller) return;
  for (const AnimatorParameter& p : _controller->Parameters())
    _parameters.push_back({p.id, p.type, p.type == AnimatorParameterType::Bool && p.defaultValue});
  _layers.resize(_controller->Layers().size());
  for (size_t i = 0; i < _layers.size(); ++i)
    _layers[i].weight = i == 0 ? 1.0f : _controller->Layers()[i].defaultWeight;
  // The most one update can collect: per layer two playheads (a cross-fade) over the state with
  // the most events, each reporting at most kMaxLapsPerAdvance laps. Made here so playing
  // allocates nothing.
  size_t most = 0;
  for (const AnimatorLayer& layer : _controller->Layers()) {
    size_t events = 0;
    for (const AnimatorState& state : layer.states)
      events = std::max(events, state.clip.events.size());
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
    rt.current = Playhead{layers[i].states.empty() ? -1 : layers[i].defaultState, 0.0, true};
    rt.next = Playhead{};
    rt.fadeDuration = 0.0f;
    rt.fadeElapsed = 0.0f;
  }
}

Animator::ParameterRuntime* Animator::FindRuntimeParameter(int id) {
  for (ParameterRuntime& p : _parameters)
    if (p.id == id) return &p;
  return nullptr;
}

const Animator::ParameterRuntime* Animator::FindRuntimeParameter(int id) const {
  return const_cast<Animator*>(this)->FindRuntimeParameter(id);
}

void Animator::SetBool(int id, bool value) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (!p || p->type != AnimatorParameterType::Bool) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no bool parameter with id " +
                 std::to_string(id));
    return;
  }
  p->value = value;
}

bool Animator::GetBool(int id) const {
  const ParameterRuntime* p = FindRuntimeParameter(id);
  return p && p->type == AnimatorParameterType::Bool && p->value;
}

void Animator::SetTrigger(int id) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (!p || p->type != AnimatorParameterType::Trigger) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no trigger with id " +
                 std::to_string(id));
    return;
  }
  p->value = true;
}

void Animator::ResetTrigger(int id) {
  ParameterRuntime* p = FindRuntimeParameter(id);
  if (p && p->type == AnimatorParameterType::Trigger) p->value = false;
}

bool Animator::IsTriggerSet(int id) const {
  const ParameterRuntime* p = FindRuntimeParameter(id);
  return p && p->type == AnimatorParameterType::Trigger && p->value;
}

bool Animator::ValidLayer(int layer) const {
  return layer >= 0 && layer < static_cast<int>(_layers.size());
}

float Animator::GetLayerWeight(int layer) const {
  return ValidLayer(layer) ? _layers[static_cast<size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!ValidLayer(layer)) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no layer " +
                 std::to_string(layer));
    return;
  }
  if (layer == 0) return;
  _layers[static_cast<size_t>(layer)].weight = std::min(NonNegative(weight), 1.0f);
}

void Animator::SetSpeed(float speed) {
  _speed = NonNegative(speed);
}

AnimatorStateInfo Animator::InfoOf(int layer, const Playhead& head) const {
  AnimatorStateInfo info;
  if (!_controller || !ValidLayer(layer) || head.state < 0) return info;
  const AnimatorState& state =
      _controller->Layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(head.state)];
  const double n = Normalized(state, head.seconds);
  info.stateIndex = head.state;
  info.name = state.name;
  info.nameHash = state.nameHash;
  info.normalizedTime = static_cast<float>(n);
  info.loopCount = WholeLaps(n);
  info.length = state.clip.length;
  info.loop = state.clip.loop;
  info.speed = state.speed;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  return ValidLayer(layer) ? InfoOf(layer, _layers[static_cast<size_t>(layer)].current)
                           : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
  return ValidLayer(layer) ? InfoOf(layer, _layers[static_cast<size_t>(layer)].next)
                           : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
  return ValidLayer(layer) && _layers[static_cast<size_t>(layer)].next.state >= 0;
}

float Animator::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0.0f;
  const LayerRuntime& rt = _layers[static_cast<size_t>(layer)];
  return rt.fadeDuration > 0.0f ? std::min(rt.fadeElapsed / rt.fadeDuration, 1.0f) : 1.0f;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  const int state =
      _controller && ValidLayer(layer) ? _controller->FindState(layer, stateName) : -1;
  if (state < 0) {
    Log::Warning("animator on '" + GetGameObject().Name() + "' has no state '" +
                 std::string(stateName) + "' on layer " + std::to_string(layer));
    return;
  }
  const AnimatorState& s =
      _controller->Layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
  const float n = NonNegative(normalizedTime);
  LayerRuntime& rt = _layers[static_cast<size_t>(layer)];
  rt.current =
      Playhead{state, static_cast<double>(n) * static_cast<double>(s.clip.length), n == 0.0f};
  rt.next = Playhead{};
}

void Animator::AdvancePlayhead(const AnimatorLayer& layer, Playhead& head, double seconds,
                               bool collect) {
  const AnimatorState& state = layer.states[static_cast<size_t>(head.state)];
  const double to = head.seconds + seconds * static_cast<double>(state.speed);
  if (collect) state.clip.CollectEvents(head.seconds, to, head.fresh, _pending);
  head.seconds = to;
  head.fresh = false;
}

bool Animator::TransitionHolds(const AnimatorLayer& layer, const AnimatorTransition& t,
                               const LayerRuntime& rt, double previousSeconds) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParameterRuntime* p = FindRuntimeParameter(c.parameter);
    if (!p) return false;
    if (c.mode == AnimatorConditionMode::If
            ? !p->value
            : (p->type == AnimatorParameterType::Trigger || p->value))
      return false;
  }
  if (!t.hasExitTime) return true;
  const AnimatorState& state = layer.states[static_cast<size_t>(rt.current.state)];
  const double now = Normalized(state, rt.current.seconds);
  const double exit = static_cast<double>(t.exitTime);
  if (exit < 1.0 && state.clip.loop && state.clip.length > 0.0f) {
    const double before = Normalized(state, previousSeconds);
    const double point = std::floor(now - exit) + exit;  // the latest lap point not after `now`
    return point >= 0.0 && (point > before || (before == 0.0 && point == 0.0));
  }
  return now >= exit;
}

void Animator::TakeTransition(const AnimatorLayer& layer, const AnimatorTransition& t,
                              LayerRuntime& rt) {
  (void)layer;
  for (const AnimatorCondition& c : t.conditions) {
    ParameterRuntime* p = FindRuntimeParameter(c.parameter);
    if (p && p->type == AnimatorParameterType::Trigger) p->value = false;
  }
  if (t.duration > 0.0f) {
    rt.next = Playhead{t.to, 0.0, true};
    rt.fadeDuration = t.duration;
    rt.fadeElapsed = 0.0f;
  } else {
    rt.current = Playhead{t.to, 0.0, true};
    rt.next = Playhead{};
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
    if (rt.current.state < 0) continue;
    const bool collect = li == 0 || rt.weight > 0.0f;
    if (rt.next.state >= 0) {
      AdvancePlayhead(layer, rt.current, dt, collect);
      AdvancePlayhead(layer, rt.next, dt, collect);
      rt.fadeElapsed += static_cast<float>(dt);
      if (!(rt.fadeElapsed < rt.fadeDuration)) {
        rt.current = rt.next;
        rt.next = Playhead{};
      }
      continue;
    }
    const double previous = rt.current.seconds;
    AdvancePlayhead(layer, rt.current, dt, collect);
    for (int pass = 0; pass < 2; ++pass) {
      const AnimatorTransition* taken = nullptr;
      for (const AnimatorTransition& t : layer.transitions) {
        const bool any = t.from == AnimatorTransition::kAnyState;
        if (pass == 0 ? !any : t.from != rt.current.state) continue;
        if (any && t.to == rt.current.state && !t.canTransitionToSelf) continue;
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
    if (!life->alive || object.IsDestroyed() || !IsActiveAndEnabled()) break;
    object.SendMessage(_pending[i]->function);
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
