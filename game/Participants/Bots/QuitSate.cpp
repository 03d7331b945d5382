/*
 * Sends the bot to the portal's own position and, when it arrives too far off, sends it there
 * again a limited number of times.
 */
#include "game/Participants/Bots/QuitSate.h"

#include "engine/Core/Transform.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void QuitSate::Enter() {
  // With the movement inactive or no portal set, nothing is subscribed and the resume count keeps
  // its old value.
  if (!Movement->IsActive() || !Portal) return;
  _resumes = 0;
  Movement->Reached.Subscribe(this, &QuitSate::OnReached);
  Movement->MoveTo(Portal->GetTransform().Position());
}

void QuitSate::Exit() {
  Movement->Reached.Unsubscribe(this, &QuitSate::OnReached);
  BotState::Exit();
}

void QuitSate::OnReached() {
  if (!Portal || _resumes >= MaxResumes) return;
  const Engine::Vec3 portal = Portal->GetTransform().Position();
  Engine::Vec3 offset = Movement->GetTransform().Position() - portal;
  offset.y = 0.0f;
  if (glm::length(offset) <= PortalReach) return;
  ++_resumes;
  Movement->MoveTo(portal);
}

}  // namespace Participants::Bots
