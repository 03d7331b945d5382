#include "game/Participants/Bots/Bot.h"

#include "engine/Navigation/NavMeshAgent.h"

namespace Participants::Bots {

void Bot::Init(General::Team team, const General::StickmanColors& colors, int agentPriority,
               const General::LevelData& data) {
  Participant::Init(team, colors, agentPriority);
  _speed = data.BotSpeed();
  _crystalDetectRadius = data.BotCrystalDetectRadius();
  if (auto* agent = GetComponent<Engine::NavMeshAgent>()) agent->SetSpeed(_speed);
}

}  // namespace Participants::Bots
