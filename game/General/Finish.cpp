/*
 * Counts arrivals and turns the count into places. GetPoint hands out a landing point and advances
 * `_currentIndex`; a finish portal's Deactivated event then reads that count as the place. A place
 * is therefore right only if GetPoint has run for the arrival before its portal deactivates.
 */
#include "game/General/Finish.h"

#include "engine/Core/Log.h"
#include "engine/Core/Transform.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Participant.h"

namespace General {

void Finish::Init(const std::vector<Mazes::Portals::Portal*>& portals, Engine::Vec3 position) {
  _finishPortals = portals;
  _currentIndex = 0;
  for (Mazes::Portals::Portal* portal : _finishPortals)
    portal->Deactivated.Subscribe(this, &Finish::OnPortalDeactivated);
  GetTransform().SetPosition(position);
}

Engine::Vec3 Finish::GetPoint(Participants::Participant& /*participant*/) {
  if (_points.empty()) {
    Engine::Log::Error("the finish has no points");
    // The arrival is counted even without a point, so later places stay correct.
    ++_currentIndex;
    return GetTransform().Position();
  }
  size_t index = size_t(_currentIndex);
  if (index >= _points.size()) {
    Engine::Log::Error("more arrivals than finish points; sharing the last point");
    index = _points.size() - 1;
  }
  ++_currentIndex;
  return _points[index]->Position();
}

void Finish::OnPortalDeactivated(Mazes::Portals::Portal& portal) {
  // Each portal reports once; a later deactivation of the same portal gives no second place.
  portal.Deactivated.Unsubscribe(this, &Finish::OnPortalDeactivated);
  if (portal.Team() == Team::PlayerTeam) {
    for (Mazes::Portals::Portal* p : _finishPortals) p->ForceActivate();
    if (_level) _level->Finish(_currentIndex);
  }
  if (!_spawner) return;
  // The portal carries only a team, so the arrival is found as the first participant of that team.
  for (Participants::Participant* participant : _spawner->Participants()) {
    if (participant->Team() == portal.Team()) {
      // Places beyond four have no banner; the arrival still counts for the others' places.
      if (_currentIndex >= 1 && _currentIndex <= 4) participant->Finish(_currentIndex);
      return;
    }
  }
}

}  // namespace General
