#pragma once
// One of the seven things a bot can be doing. States are plain objects embedded in the bot's
// brain: they steer the bot's movement and report back through their events; which state comes
// next is always the brain's decision.
//
// Lifecycle: Init once when the brain is created; then Begin when the brain makes the state
// current and Finish when it stops being current (also on death, and again for every change of
// state while the bot is dead). Routines of the states run on the movement component, so a
// finished state's pending wait still resumes unless the state stops it itself.
#include <string_view>

namespace Participants::Bots {

class BotMovement;

class BotState {
 public:
  virtual ~BotState() = default;

  virtual void Init(BotMovement& movement) { Movement = &movement; }
  virtual void Begin() = 0;
  // Drops the path (if the agent is on) and raises the movement's Staying.
  virtual void Finish();

  // The class name with its namespace, for diagnostics only.
  virtual std::string_view QualifiedName() const = 0;

 protected:
  BotMovement* Movement = nullptr;
};

}  // namespace Participants::Bots
