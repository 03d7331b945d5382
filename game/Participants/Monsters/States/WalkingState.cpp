/*
 * Wanders without end: each arrival picks the next random point within the radius, until Exit.
 */
#include "game/Participants/Monsters/States/WalkingState.h"

#include "game/Participants/Monsters/MonsterMovement.h"

namespace Participants::Monsters::States {

void WalkingState::Enter() {
  if (!Movement()) return;
  MoveToRandomPosition();
  Movement()->Reached.Subscribe(this, &WalkingState::OnReached);
}

void WalkingState::Exit() {
  if (!Movement()) return;
  // The mover reports arrivals for other states too; still subscribed, this one would send the
  // monster wandering during them.
  Movement()->Reached.Unsubscribe(this, &WalkingState::OnReached);
  Movement()->Stop();
}

void WalkingState::MoveToRandomPosition() {
  Movement()->MoveToRandomPositionInRadius(_radius);
}

void WalkingState::OnReached() {
  MoveToRandomPosition();
}

}  // namespace Participants::Monsters::States
