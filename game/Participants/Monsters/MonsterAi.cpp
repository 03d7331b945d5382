/*
 * Turns sightings, losses, deaths and edge contacts into behaviour changes. Event handlers either
 * switch state directly or start a timed routine that switches later, and these switches go
 * through SetState, which keeps speed and cone tint in step with the machine. _isAngry remembers
 * that a hunt has begun since the monster was last calm, and _isEdgeReached that a walk to the
 * centre is still owed.
 */
#include "game/Participants/Monsters/MonsterAi.h"

#include "engine/Core/Log.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Participants::Monsters {

void MonsterAi::Awake() {
  _isEdgeReached = false;
  _isAngry = false;
  _movement = GetComponent<MonsterMovement>();
  if (!_movement)
    Engine::Log::Error("MonsterAi on '" + GetGameObject().Name() +
                       "' has no MonsterMovement on its object: the monster will not move");
  _center = GetTransform().Position();
  _walkingState.Init(_movement);
  _huntingState.Init(_movement);
  _attentionState.Init(_movement);
  _toCenterState.Init(_center, _movement);
}

void MonsterAi::OnEnable() {
  if (_monsterVision) {
    _monsterVision->TargetFound.Subscribe(this, &MonsterAi::OnTargetFound);
    _monsterVision->TargetLost.Subscribe(this, &MonsterAi::OnTargetLost);
    _monsterVision->TargetDied.Subscribe(this, &MonsterAi::OnTargetDied);
    _monsterVision->TargetWarped.Subscribe(this, &MonsterAi::OnTargetDied);
    _monsterVision->EdgeReached.Subscribe(this, &MonsterAi::OnEdgeReached);
  }
  _toCenterState.Reached.Subscribe(this, &MonsterAi::OnCenterReached);
}

void MonsterAi::OnDisable() {
  if (_monsterVision) {
    _monsterVision->TargetFound.Unsubscribe(this, &MonsterAi::OnTargetFound);
    _monsterVision->TargetLost.Unsubscribe(this, &MonsterAi::OnTargetLost);
    _monsterVision->TargetDied.Unsubscribe(this, &MonsterAi::OnTargetDied);
    _monsterVision->TargetWarped.Unsubscribe(this, &MonsterAi::OnTargetDied);
    _monsterVision->EdgeReached.Unsubscribe(this, &MonsterAi::OnEdgeReached);
  }
  _toCenterState.Reached.Unsubscribe(this, &MonsterAi::OnCenterReached);
}

void MonsterAi::Begin() {
  _isActing = true;
  if (_monsterVision) _monsterVision->Enable();
  if (_viewFieldRenderer) _viewFieldRenderer->Show();
  SetState(_walkingState);
}

void MonsterAi::Stop() {
  _isActing = false;
  // Pending routines go first, so none of them can switch state after the machine has been left.
  Cancel();
  _machine.Leave();
  if (_monsterVision) _monsterVision->GetGameObject().SetActive(false);
}

void MonsterAi::SetState(States::MonsterState& state) {
  _machine.ChangeTo(state);
  if (_movement) _movement->SetSpeed(state.Speed());
  if (_viewFieldRenderer && state.FovMaterial()) _viewFieldRenderer->SetColor(*state.FovMaterial());
}

void MonsterAi::SetMovingState() {
  // Dropping the anger makes the next sighting pass through attention again before a hunt.
  _isAngry = false;
  if (_isEdgeReached)
    SetState(_toCenterState);
  else
    SetState(_walkingState);
}

void MonsterAi::Cancel() {
  StopAllRoutines();
}

void MonsterAi::OnTargetFound(Participant& target) {
  _attentionState.SetTarget(&target);
  _huntingState.SetTarget(&target);
  if (_machine.IsIn(_huntingState)) {
    // During a hunt a new sighting only cancels the pending loss timer, so the chase goes on.
    Cancel();
  } else if (_machine.IsIn(_attentionState)) {
    // Anger means attention was entered from a hunt, which resumes at once; otherwise the routine
    // started at the first sighting is still counting.
    if (_isAngry) SetState(_huntingState);
  } else if (_machine.IsIn(_walkingState) || _machine.IsIn(_toCenterState)) {
    StartRoutine(AttentionToHuntRoutine());
    SetState(_attentionState);
  }
}

void MonsterAi::OnTargetLost() {
  if (_machine.IsIn(_huntingState))
    StartRoutine(HuntToAttentionRoutine());
  else if (_machine.IsIn(_attentionState))
    StartRoutine(AttentionToCalmRoutine());
}

void MonsterAi::OnTargetDied() {
  Cancel();
  SetMovingState();
}

void MonsterAi::OnEdgeReached() {
  // During attention or a hunt only the flag is set; SetMovingState reads it once the monster
  // calms down and sends it to the centre.
  _isEdgeReached = true;
  if (_machine.IsIn(_walkingState)) SetState(_toCenterState);
}

void MonsterAi::OnCenterReached() {
  _isEdgeReached = false;
  SetState(_walkingState);
}

Engine::Routine MonsterAi::AttentionToHuntRoutine() {
  co_await Engine::Seconds{_attentionState.FindingDuration()};
  _isAngry = true;
  _huntingState.SetTarget(_attentionState.Target());
  SetState(_huntingState);
}

// A lost chase fades in two steps: with a loss delay of 3 s and the default finding duration of 1
// s, attention starts at 3 s and calm comes at 4 s, unless a new sighting intervenes.
Engine::Routine MonsterAi::HuntToAttentionRoutine() {
  co_await Engine::Seconds{_huntingState.LossDelay()};
  if (!_machine.IsIn(_huntingState)) co_return;
  _attentionState.SetTarget(_huntingState.Target());
  StartRoutine(AttentionToCalmRoutine());
  SetState(_attentionState);
}

Engine::Routine MonsterAi::AttentionToCalmRoutine() {
  co_await Engine::Seconds{_attentionState.FindingDuration()};
  // A sighting during the wait may have resumed the hunt without cancelling this routine, hence
  // the test.
  if (_machine.IsIn(_attentionState)) SetMovingState();
}

}  // namespace Participants::Monsters
