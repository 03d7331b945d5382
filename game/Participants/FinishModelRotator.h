#pragma once
// Turns a participant's model to face the camera at the finish: from its heading at that moment
// to `_angles` (world) over `_duration` seconds, each frame a growing share of the remaining turn.
//
// Callbacks: Start subscribes to the participant's Finished; the first Finished unsubscribes and
// starts the turn, which ends exactly on the target after `_duration` seconds of game time.
#include "engine/Core/Component.h"
#include "engine/Core/Routine.h"
#include "engine/Math/Vec.h"

namespace Participants {

class Participant;

class FinishModelRotator final : public Engine::Component {
 public:
  // Authoring. [Units: seconds; Limits: > 0, smaller values snap at once] Default 0.75.
  void SetDuration(float seconds) { _duration = seconds; }
  // [Units: degrees about x, y, z] Default (0, 180, 0).
  void SetAngles(Engine::Vec3 degrees) { _angles = degrees; }
  void SetParticipant(Participant* participant) { _participant = participant; }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnFinished(Participant& participant);
  Engine::Routine Rotating();

  float _duration = 0.75f;
  Engine::Vec3 _angles{0.0f, 180.0f, 0.0f};
  Participant* _participant = nullptr;
  bool _subscribed = false;
};

}  // namespace Participants
