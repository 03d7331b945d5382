#pragma once
// The bot stands after the player bumped into it. The stun lasts Duration seconds; PreFinished
// comes PreFinish seconds before the end so the stun effect can shrink away in time.
//
// Timeline from Enter (the routine's first pass runs inside Enter):
//   0                      the path is dropped (silently: BotMovement::Stun)
//   Duration - PreFinish   PreFinished (a wait of 0 or fewer seconds ends on the next frame)
//   Duration               Finished
// Exit during the stun stops the routine and raises Finished at once, from inside Exit, and
// leaves the movement alone; Exit after the routine ended raises nothing and stops the movement.
#include "engine/Core/Event.h"
#include "engine/Core/Routine.h"
#include "game/Participants/Bots/BotState.h"

namespace Participants::Bots {

class StunState final : public BotState {
 public:
  Engine::Event<> PreFinished;
  Engine::Event<> Finished;

  // Builds the two waits from the values authored at this moment.
  void Init(BotMovement& movement) override;
  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::StunState"; }

  bool IsStunned() const { return _isStunned; }

  // Authoring, seconds; read by Init. The code default 0 for the duration does not play.
  // [Limits: duration >= 0, preFinish >= 0; a preFinish above the duration makes PreFinished
  // come on the next frame and the stun last preFinish seconds]
  void SetDuration(float duration) { _duration = duration; }
  void SetPreFinish(float preFinish) { _preFinish = preFinish; }
  float Duration() const { return _duration; }
  float PreFinish() const { return _preFinish; }

 private:
  Engine::Routine StunRoutine();
  void Reset();

  float _duration = 0.0f;
  float _preFinish = 0.5f;
  bool _isStunned = false;
  Engine::RoutineHandle _routine;
  Engine::Seconds _firstDelay{0.0f};
  Engine::Seconds _secondsDelay{0.0f};
};

}  // namespace Participants::Bots
