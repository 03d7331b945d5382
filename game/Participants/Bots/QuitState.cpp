/*
 * Walks the bot to the portal's position and, on each arrival, either accepts it or resumes the
 * walk, up to three times per turn.
 */
#include "game/Participants/Bots/QuitState.h"

#include "engine/Core/Transform.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void QuitState::Enter() {
  if (!_movement->IsActive() || !Portal) return;
  _resumes = 0;
  _movement->Reached.Subscribe(this, &QuitState::OnReached);
  _movement->MoveTo(Portal->GetTransform().Position());
}

void QuitState::Exit() {
  _movement->Reached.Unsubscribe(this, &QuitState::OnReached);
  BotState::Exit();
}

void QuitState::OnReached() {
  if (!Portal || _resumes >= kMaxResumes) return;
  const Engine::Vec3 portal = Portal->GetTransform().Position();
  Engine::Vec3 offset = _movement->GetTransform().Position() - portal;
  // Only the floor distance counts: an offset of (0.6, 2, 0.6) measures about 0.85 and is accepted
  // within the reach of 1.
  offset.y = 0.0f;
  if (glm::length(offset) <= kPortalReach) return;
  ++_resumes;
  _movement->MoveTo(portal);
}

}  // namespace Participants::Bots
