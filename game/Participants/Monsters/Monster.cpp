/*
 * Carries a monster from its drop to its halt. A tween lowers it, and its completion plays the
 * landing effect and raises Fallen; Begin later wakes the agent and the brain, and Finish stops
 * the brain and the cone drawer.
 */
#include "game/Participants/Monsters/Monster.h"

#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Tween/Tween.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldDrawer.h"

namespace Participants::Monsters {

void Monster::Awake() {
  _agent = GetComponent<Engine::NavMeshAgent>();
}

Engine::Vec3 Monster::Center() const {
  return _ai ? _ai->Center() : GetTransform().Position();
}

void Monster::Fall() {
  Engine::Tween::LocalMoveY(GetTransform(), 0.0f, _fallDuration).OnComplete([this] { OnLanded(); });
}

void Monster::OnLanded() {
  if (_grounded) _grounded->Play();
  Fallen.Raise();
}

void Monster::Begin() {
  // Enabled before the brain begins, because entering the walking state asks for a destination at
  // once.
  if (_agent) _agent->SetEnabled(true);
  if (_ai) _ai->Begin();
}

void Monster::Finish() {
  if (_ai) _ai->Stop();
  if (_viewFieldDrawer) _viewFieldDrawer->SetEnabled(false);
}

void Monster::AddParticipant(Participant& participant) {
  if (_vision) _vision->AddTarget(participant);
}

}  // namespace Participants::Monsters
