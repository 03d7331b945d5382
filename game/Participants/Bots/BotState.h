#pragma once
// One of the seven things a bot can be doing. States are plain objects embedded in the bot's
// brain, which keeps one current in an Engine::StateMachine (see there for when Enter and Exit
// run). They steer the bot's movement and report back through their events; which state comes
// next is always the brain's decision.
//
// Init runs once, when the brain is created. A state's Exit also runs on the bot's death, and
// again for every change of state while the bot is dead (the brain then leaves the state it died
// in current and enters nothing). Routines of the states run on the movement component, so an
// exited state's pending wait still resumes unless the state stops it itself.
#include "engine/Core/StateMachine.h"

namespace Participants::Bots {

class BotMovement;

class BotState : public Engine::MachineState {
 public:
  virtual void Init(BotMovement& movement) { _movement = &movement; }
  // Drops the path (if the agent is on) and raises the movement's Staying.
  void Exit() override;

 protected:
  BotMovement* _movement = nullptr;
};

}  // namespace Participants::Bots
