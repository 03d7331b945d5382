#pragma once
// The crystal counter over a participant: shows the collector's count, climbs `_heightStep` per
// crystal above `_minValueForChange` (so a tall stack never hides it) and comes back down when
// the count falls to that value. Hidden from death to respawn and for good at the finish.
//
// Callbacks: OnEnable subscribes to the collector's CountChanged and the participant's Died,
// Respawned and Finished; OnDisable drops all four; Start takes the start height.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Tween/TweenHandle.h"

namespace Engine {
class Image;
class Text;
}  // namespace Engine

namespace Participants {

class CrystalCollector;
class Participant;

class CrystalDisplayer final : public Engine::Component {
 public:
  static constexpr float kMoveDuration = 0.1f;

  // Authoring. [Limits: heightStep in the counter's local units, finite]
  void SetMinValueForChange(int32_t value) { _minValueForChange = value; }
  void SetHeightStep(float step) { _heightStep = step; }
  void SetAmount(Engine::Text* amount) { _amount = amount; }
  void SetCrystalBack(Engine::Image* back) { _crystalBack = back; }
  void SetCollector(CrystalCollector* collector) { _collector.Reset(collector); }
  void SetParticipant(Participant* participant) { _participant.Reset(participant); }
  float StartHeight() const { return _startHeight; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnCountChanged(int32_t count);
  void OnDied(Participant& participant);
  void OnRespawned();
  void OnFinished(Participant& participant);
  void SetShown(bool shown);
  void MoveTo(float height);

  int32_t _minValueForChange = 20;
  float _heightStep = 10.0f;
  Engine::Text* _amount = nullptr;
  Engine::Image* _crystalBack = nullptr;
  Engine::WeakRef<CrystalCollector> _collector;
  Engine::WeakRef<Participant> _participant;
  float _startHeight = 0.0f;
  Engine::TweenHandle _moving;
  bool _subscribed = false;
};

}  // namespace Participants
