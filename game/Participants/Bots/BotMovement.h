#pragma once
// How a bot walks: the computer-driven mover with the two ways of halting that the behaviour
// states need, Stop (heard: it raises Staying) and Stun (silent). The states also run their
// routines on this component, which stays enabled for the bot's whole life, so a finished
// state's pending wait still resumes.
#include "game/Participants/AiMovement.h"

namespace Participants::Bots {

class BotMovement final : public AiMovement {
 public:
  // The navigation areas the bot may walk (bit i = area i); all areas without an agent.
  int AgentMask() const;

  // Drops the path if the agent is enabled, then raises Staying in every case (also on a dead
  // bot, whose agent is off).
  void Stop();
  // Drops the path and raises nothing: a stunned bot just stands.
  void Stun();
};

}  // namespace Participants::Bots
