/*
 * Applies the level's speed and crystal sight to a bot and turns contacts and brain calls into its
 * stun events.
 */
#include "game/Participants/Bots/Bot.h"

#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/Collider.h"
#include "game/General/SoundCues.h"
#include "game/Participants/Bots/BotVision.h"
#include "game/Participants/MovementController.h"
#include "game/Participants/Player/Player.h"

namespace Participants::Bots {

void Bot::Init(General::Team team, const General::StickmanColors& colors, int agentPriority,
               const General::LevelData& data) {
  Participant::Init(team, colors, agentPriority);
  _speed = data.BotSpeed();
  _crystalDetectRadius = data.BotCrystalDetectRadius();
  if (auto* movement = MovementController()) {
    // Without a movement controller the speed goes straight to the agent; with neither, it is only
    // kept in _speed.
    movement->SetSpeed(_speed);
  } else if (auto* agent = GetComponent<Engine::NavMeshAgent>()) {
    agent->SetSpeed(_speed);
  }
  if (_vision) _vision->SetCrystalDetectRadius(_crystalDetectRadius);
}

void Bot::Begin() {
  Participant::Begin();
  CollectingStarted.Raise();
}

// The stunned flag stays set here, so contacts are still ignored until FinishStun.
void Bot::PreFinishStun() {
  StunPreFinished.Raise();
}

void Bot::FinishStun() {
  _isStunned = false;
  StunFinished.Raise();
}

void Bot::OnTriggerEnter(Engine::Collider& other) {
  if (_isStunned) return;
  if (!other.GetGameObject().GetComponent<Player::Player>()) return;
  // Set before the sound and the event, so a further contact during the handlers cannot raise
  // Stunned again.
  _isStunned = true;
  General::SoundCues::Play(GetScene(), General::SoundCue::Stun);
  Stunned.Raise();
}

}  // namespace Participants::Bots
