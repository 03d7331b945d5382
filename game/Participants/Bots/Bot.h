#pragma once
#include "engine/Core/Event.h"
#include "game/General/LevelData.h"
#include "game/Participants/Participant.h"

namespace Participants::Bots {

class BotVision;

// A computer-driven rival. Its brain and states arrive with the bots; the level's speed and
// crystal sight are kept from Init for them.
class Bot final : public Participant {
 public:
  void Init(General::Team team, const General::StickmanColors& colors, int agentPriority,
            const General::LevelData& data);

  float Speed() const { return _speed; }
  float CrystalDetectRadius() const { return _crystalDetectRadius; }

  // Events, no arguments, main thread; handlers may change the world.
  //   CollectingStarted  at the end of Begin, once the immortality spell has started
  //   Stunned            on the player's stunning contact (once until FinishStun)
  //   StunPreFinished    from PreFinishStun, the stun's closing time begins
  //   StunFinished       from FinishStun, after the stunned flag is cleared
  Engine::Event<> CollectingStarted;
  Engine::Event<> Stunned;
  Engine::Event<> StunPreFinished;
  Engine::Event<> StunFinished;

  bool IsStunned() const { return _isStunned; }

  void Begin() override;
  // Called by the brain when its stun state enters its closing time.
  void PreFinishStun();
  // Clears the stunned flag (the bot can be stunned again), then raises StunFinished.
  void FinishStun();

  // The player's body entering the bot's volume stuns the bot, whatever its immortality or team;
  // anything else is ignored, and so is any contact while the bot is stunned.
  void OnTriggerEnter(Engine::Collider& other) override;

  // Authoring.
  void SetVision(BotVision* vision) { _vision = vision; }
  BotVision* Vision() const { return _vision; }

 private:
  BotVision* _vision = nullptr;
  bool _isStunned = false;
  float _speed = 0.0f;
  float _crystalDetectRadius = 0.0f;
};

}  // namespace Participants::Bots
