/*
 * Applies the authored capacities once, in Awake; setting them later has no effect here.
 */
#include "game/General/TweenSettings.h"

#include "engine/Tween/Tween.h"

namespace General {

void TweenSettings::Awake() {
  Engine::Tween::SetCapacity(GetScene(), _tweenCapacity, _sequenceCapacity);
}

void TweenSettings::OnDestroy() {
  Engine::Tween::KillAll(GetScene());
}

}  // namespace General
