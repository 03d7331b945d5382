#include "game/Participants/Bots/PayState.h"

#include "engine/Core/Transform.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void PayState::Enter() {
  _leg = Leg::Waiting;
  _movement->Reached.Subscribe(this, &PayState::OnReached);
  _movement->StartRoutine(PaymentRoutine());
}

void PayState::Exit() {
  _movement->Reached.Unsubscribe(this, &PayState::OnReached);
  BotState::Exit();
}

Engine::Routine PayState::PaymentRoutine() {
  co_await Engine::Seconds{kDelay};
  GoToPayPoint();
}

void PayState::GoToPayPoint() {
  if (!_movement->IsActive() || !Portal) return;
  _movement->MoveTo(Portal->PayPosition());
  _leg = Leg::ToPayPoint;
}

void PayState::StepOff() {
  if (!_movement->IsActive() || !Portal) return;
  const Engine::Vec3 pay = Portal->PayPosition();
  Engine::Vec3 away = pay - Portal->GetTransform().Position();
  away.y = 0.0f;
  const float length = glm::length(away);
  // A pay point on the portal itself gives no direction: step off sideways.
  away = length > 1e-3f ? away / length : Engine::Vec3{1.0f, 0.0f, 0.0f};
  _movement->MoveTo(pay + away * kStepOffDistance);
  _leg = Leg::OffPayPoint;
}

void PayState::OnReached() {
  // An arrival before the wait ended belongs to the previous state's destination.
  if (_leg == Leg::ToPayPoint)
    PayPointReached.Raise();
  else if (_leg == Leg::OffPayPoint)
    GoToPayPoint();
}

}  // namespace Participants::Bots
