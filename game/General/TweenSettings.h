#pragma once
// Sizes the tween pools once when the scene is created, so a level never grows them mid-play,
// and ends every running tween when the scene goes (their targets go with it).
#include <cstdint>

#include "engine/Core/Component.h"

namespace General {

class TweenSettings final : public Engine::Component {
 public:
  // Authoring; read on creation. [Limits: >= 1 each; smaller values are taken as 1]
  void SetTweenCapacity(int32_t capacity) { _tweenCapacity = capacity; }
  void SetSequenceCapacity(int32_t capacity) { _sequenceCapacity = capacity; }

  void Awake() override;
  void OnDestroy() override;

 private:
  int32_t _tweenCapacity = 1000;
  int32_t _sequenceCapacity = 100;
};

}  // namespace General
