/*
 * Keeps the field stocked through events and timed routines. Start places the first crystals; each
 * held maze crystal that is taken leaves the list and starts two independent routines, one
 * bringing a replacement and one freeing the point. They meet in the free-point list and the count
 * of waiting spawns, so either may finish first. Dropped crystals join the same list but are not
 * replaced.
 */
#include "game/Mazes/Crystals/CrystalManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "game/Mazes/Crystals/CrystalTakeEffect.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/Participant.h"
#include "game/Pooling/PoolManager.h"

namespace Mazes::Crystals {

namespace {
// Drops lie about until someone takes them; room for a few deaths before the list grows.
constexpr size_t kReservedDrops = 64;
}  // namespace

void CrystalManager::Start() {
  _random = GetScene().NewSystemRandom();
  _poolManager = Pooling::PoolManager::Of(GetScene());
  _freePoints.assign(_points.begin(), _points.end());
  _crystals.clear();
  _crystals.reserve(_points.size() + kReservedDrops);
  // With 10 points and a share of 0.8 this gives 8 crystals, leaving 2 points free for early
  // replacements.
  _maxCount = Engine::Math::RoundToInt(_fillingPercent * float(_points.size()));
  if (_maxCount < 0) _maxCount = 0;
  for (int32_t i = 0; i < _maxCount; ++i) SpawnOrWait();
}

Pooling::PoolManager& CrystalManager::Pools() {
  // Looks the manager up again if Start has not run yet or found none, and throws rather than hand
  // out a null reference.
  if (_poolManager == nullptr) _poolManager = Pooling::PoolManager::Of(GetScene());
  if (_poolManager == nullptr) throw std::logic_error("no pool manager in the scene");
  return *_poolManager;
}

void CrystalManager::AddParticipant(Participants::Participant& participant) {
  participant.Warped.Subscribe(this, &CrystalManager::OnParticipantWarped);
  if (auto* dropper = participant.Dropper())
    dropper->Dropped.Subscribe(this, &CrystalManager::AddDropped);
}

void CrystalManager::OnParticipantWarped(Participants::Participant& participant) {
  participant.Warped.Unsubscribe(this, &CrystalManager::OnParticipantWarped);
  if (auto* dropper = participant.Dropper())
    dropper->Dropped.Unsubscribe(this, &CrystalManager::AddDropped);
}

MazeCrystal* CrystalManager::SpawnCrystal() {
  if (_freePoints.empty()) return nullptr;
  const int index = _random.Next(int(_freePoints.size()));
  Engine::Transform* point = _freePoints[size_t(index)];
  // Taking the point off the list keeps two maze crystals from sharing it; AddingPointRoutine puts
  // it back.
  _freePoints.erase(_freePoints.begin() + index);
  auto& crystal = Pools().Take<MazeCrystal>();
  crystal.SetPoint(*point);
  Watch(crystal);
  return &crystal;
}

void CrystalManager::SpawnOrWait() {
  if (MazeCrystal* crystal = SpawnCrystal()) {
    _crystals.push_back(crystal);
  } else {
    ++_waitingSpawns;
  }
}

// Pooled crystals come back to this field again and again, so the field stays subscribed for a
// crystal's whole life and answers only for the crystals it holds. Unsubscribing from inside
// Taken would copy the event's list on every pick-up.
void CrystalManager::Watch(Crystal& crystal) {
  if (!crystal.Taken.IsSubscribed(this, &CrystalManager::OnCrystalTaken))
    crystal.Taken.Subscribe(this, &CrystalManager::OnCrystalTaken);
}

void CrystalManager::AddDropped(const std::vector<Crystal*>& dropped) {
  // A pooled drop may still be watched from an earlier throw; Watch skips it then, so one pick-up
  // is not handled twice.
  for (Crystal* crystal : dropped) Watch(*crystal);
  _crystals.insert(_crystals.end(), dropped.begin(), dropped.end());
}

void CrystalManager::OnCrystalTaken(Engine::Vec3 position, Crystal& crystal) {
  const auto found = std::find(_crystals.begin(), _crystals.end(), &crystal);
  // A crystal watched here earlier may since have been reused elsewhere; its pick-up is then not
  // this field's concern.
  if (found == _crystals.end()) return;
  _crystals.erase(found);
  Pools().Take<CrystalTakeEffect>().Play(position);
  if (auto* mazeCrystal = dynamic_cast<MazeCrystal*>(&crystal)) {
    StartRoutine(SpawnRoutine());
    // The point is read now, since the crystal returns to its pool after this event and may be
    // given another point on reuse.
    StartRoutine(AddingPointRoutine(mazeCrystal->Point()));
  }
}

Engine::Routine CrystalManager::SpawnRoutine() {
  const float u = float(_random.NextDouble());
  co_await Engine::Seconds{_minSpawnDelay * ((_maxSpawnDelay - _minSpawnDelay) * u)};
  SpawnOrWait();
}

Engine::Routine CrystalManager::AddingPointRoutine(Engine::Transform* point) {
  co_await Engine::Seconds{kPointFreeingDelay};
  if (point == nullptr) co_return;
  _freePoints.push_back(point);
  // Example with every point occupied: a replacement due after 0.5 s finds none and raises the
  // count to 1; at 1 s the point is freed, the count drops to 0 and the crystal spawns there.
  // Pushing the point first is what lets this spawn succeed.
  if (_waitingSpawns > 0) {
    --_waitingSpawns;
    SpawnOrWait();
  }
}

}  // namespace Mazes::Crystals
