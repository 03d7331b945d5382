/*
 * Builds the state machine an Animator plays: parameters known by a hash of their name, and layers
 * holding states and transitions known by index. Layers and states are added first, then the
 * transitions between them, because AddTransition and SetDefaultState throw on an index that does
 * not exist yet. Conditions are not checked while building; Validate looks at them at the end and
 * returns its findings as text.
 */
#include "engine/Animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

// Conditions add up: each call appends one more that must hold. Returning the transition lets
// calls be chained.
AnimatorTransition& AnimatorTransition::If(int parameterId) {
  Conditions.push_back({parameterId, AnimatorConditionMode::If});
  return *this;
}
AnimatorTransition& AnimatorTransition::IfNot(int parameterId) {
  Conditions.push_back({parameterId, AnimatorConditionMode::IfNot});
  return *this;
}
// A separate flag marks the exit time as used, so 0 is a real exit time; negatives and NaN become
// 0.
AnimatorTransition& AnimatorTransition::ExitTime(float normalizedTime) {
  HasExitTime = true;
  exitTime = normalizedTime > 0.0f ? normalizedTime : 0.0f;
  return *this;
}
AnimatorTransition& AnimatorTransition::Duration(float seconds) {
  duration = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}
// Animator::Advance consults this only for any-state transitions.
AnimatorTransition& AnimatorTransition::CanTransitionToSelf(bool value) {
  canTransitionToSelf = value;
  return *this;
}

// Layer 0 exists from the start, so layers added later begin at index 1.
AnimatorController::AnimatorController() {
  AddLayer("Base Layer", 1.0f);
}

// This is 32-bit FNV-1a. The cast to uint8_t gives the same id whether char is signed or not, the
// unsigned multiplication wraps, and the result may be negative, so a negative id is not an error.
int AnimatorController::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (const char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

int AnimatorController::AddParameter(std::string_view name, AnimatorParameterType type,
                                     bool defaultValue) {
  const int id = StringToHash(name);
  // Adding the same name and kind again returns the existing id and ignores the new default. Two
  // names with one hash are refused, since lookups compare only ids.
  for (const AnimatorParameter& p : _parameters) {
    if (p.Id != id) continue;
    if (p.Name != name)
      throw std::invalid_argument("animator parameters '" + p.Name + "' and '" + std::string(name) +
                                  "' have the same hash");
    if (p.Type != type)
      throw std::invalid_argument("animator parameter '" + std::string(name) +
                                  "' already exists as another kind");
    return id;
  }
  _parameters.push_back({std::string(name), id, type, defaultValue});
  return id;
}

int AnimatorController::AddBool(std::string_view name, bool defaultValue) {
  return AddParameter(name, AnimatorParameterType::Bool, defaultValue);
}

int AnimatorController::AddTrigger(std::string_view name) {
  return AddParameter(name, AnimatorParameterType::Trigger, false);
}

int AnimatorController::AddLayer(std::string_view name, float defaultWeight) {
  AnimatorLayer layer;
  layer.Name = std::string(name);
  layer.DefaultWeight = defaultWeight > 0.0f ? std::min(defaultWeight, 1.0f) : 0.0f;
  _layers.push_back(std::move(layer));
  return static_cast<int>(_layers.size() - 1);
}

AnimatorLayer& AnimatorController::LayerAt(int layer) {
  if (layer < 0 || layer >= LayerCount())
    throw std::invalid_argument("animator controller has no layer " + std::to_string(layer));
  return _layers[static_cast<size_t>(layer)];
}

const AnimatorLayer& AnimatorController::LayerAt(int layer) const {
  return const_cast<AnimatorController*>(this)->LayerAt(layer);
}

int AnimatorController::AddState(int layer, std::string_view name, AnimationClip clip,
                                 float speed) {
  AnimatorLayer& l = LayerAt(layer);
  if (FindState(layer, name) >= 0)
    throw std::invalid_argument("layer '" + l.Name + "' already has a state '" + std::string(name) +
                                "'");
  AnimatorState state;
  state.Name = std::string(name);
  state.NameHash = StringToHash(name);
  // The clip came in by value, so the caller's own is untouched. Sorting here is what lets
  // CollectEvents report in time order.
  clip.Normalize();
  state.Clip = std::move(clip);
  state.Speed = speed > 0.0f && std::isfinite(speed) ? speed : 0.0f;
  l.States.push_back(std::move(state));
  return static_cast<int>(l.States.size() - 1);
}

void AnimatorController::SetDefaultState(int layer, int state) {
  AnimatorLayer& l = LayerAt(layer);
  if (state < 0 || state >= static_cast<int>(l.States.size()))
    throw std::invalid_argument("layer '" + l.Name + "' has no state " + std::to_string(state));
  l.DefaultState = state;
}

// The returned reference points into the layer's vector and may dangle after the next
// AddTransition on that layer, so finish its settings first.
AnimatorTransition& AnimatorController::AddTransition(int layer, int from, int to) {
  AnimatorLayer& l = LayerAt(layer);
  const int count = static_cast<int>(l.States.size());
  if (from != AnimatorTransition::kAnyState && (from < 0 || from >= count))
    throw std::invalid_argument("layer '" + l.Name + "' has no state " + std::to_string(from));
  if (to < 0 || to >= count)
    throw std::invalid_argument("layer '" + l.Name + "' has no state " + std::to_string(to));
  AnimatorTransition t;
  t.From = from;
  t.To = to;
  // Any-state transitions go before the others, keeping their authored order among themselves.
  if (from == AnimatorTransition::kAnyState) {
    // With [any A, 0 to 1] stored, a new any-state B goes to index 1, giving [any A, any B, 0 to
    // 1].
    auto pos = std::find_if(
        l.Transitions.begin(), l.Transitions.end(),
        [](const AnimatorTransition& x) { return x.From != AnimatorTransition::kAnyState; });
    return *l.Transitions.insert(pos, std::move(t));
  }
  l.Transitions.push_back(std::move(t));
  return l.Transitions.back();
}

const AnimatorParameter* AnimatorController::FindParameter(int id) const {
  for (const AnimatorParameter& p : _parameters)
    if (p.Id == id) return &p;
  return nullptr;
}

// Throws for an unknown layer but returns -1 for an unknown name.
int AnimatorController::FindState(int layer, std::string_view name) const {
  const AnimatorLayer& l = LayerAt(layer);
  for (size_t i = 0; i < l.States.size(); ++i)
    if (l.States[i].Name == name) return static_cast<int>(i);
  return -1;
}

// Collects problems instead of stopping at the first; an empty result means these checks found
// nothing.
std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  for (const AnimatorLayer& l : _layers) {
    if (l.States.empty()) problems.push_back("layer '" + l.Name + "' has no states");
    for (const AnimatorTransition& t : l.Transitions) {
      for (const AnimatorCondition& c : t.Conditions) {
        const AnimatorParameter* p = FindParameter(c.Parameter);
        if (!p) {
          problems.push_back("a transition of layer '" + l.Name + "' tests unknown parameter id " +
                             std::to_string(c.Parameter));
        } else if (p->Type == AnimatorParameterType::Trigger &&
                   c.Mode == AnimatorConditionMode::IfNot) {
          // TransitionHolds never accepts IfNot on a trigger, so such a transition could not be
          // taken.
          problems.push_back("a transition of layer '" + l.Name + "' tests trigger '" + p->Name +
                             "' for being unset");
        }
      }
    }
  }
  return problems;
}

}  // namespace Engine
