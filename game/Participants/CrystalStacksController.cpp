#include "game/Participants/CrystalStacksController.h"

#include <stdexcept>

#include "engine/Core/Log.h"
#include "engine/Core/Transform.h"
#include "game/General/SoundCues.h"
#include "game/Mazes/Portals/IBuyable.h"
#include "game/Participants/StackPointController.h"
#include "game/Participants/StackableCrystal.h"
#include "game/Pooling/PoolManager.h"

namespace Participants {

namespace {
// Room for a heavy carrier up front, so the first minute of play does not grow the stack.
constexpr size_t kReservedCrystals = 64;
}  // namespace

void CrystalStacksController::Start() {
  _poolManager = Pooling::PoolManager::Of(GetScene());
  _crystals.reserve(kReservedCrystals);
}

Pooling::PoolManager& CrystalStacksController::Pools() {
  // A pick-up can come before this component's first frame (it is on a child object that may
  // start later than the collector).
  if (_poolManager == nullptr) _poolManager = Pooling::PoolManager::Of(GetScene());
  if (_poolManager == nullptr) throw std::logic_error("no pool manager in the scene");
  return *_poolManager;
}

Engine::Transform& CrystalStacksController::SlotFor(size_t index) {
  StackPointController* column = (index % 2 == 1) ? _leftPoints : _rightPoints;
  if (column == nullptr) return GetTransform();
  return column->GetPoint(int32_t(index / 2));
}

void CrystalStacksController::Take(Engine::Transform& from) {
  Engine::Transform& slot = SlotFor(_crystals.size());
  auto& crystal = Pools().Take<StackableCrystal>();
  crystal.Init(from.Position(), from.Rotation(), slot, false);
  _crystals.push_back(&crystal);
}

void CrystalStacksController::Pay(Mazes::Portals::IBuyable& target, int32_t count, float duration) {
  // A second entry into the pay trigger before the first payment ended would run two payments
  // over one back, each sized by the count before the other took its share.
  StopPaying();
  _target = &target;
  _paying = StartRoutine(Paying(target.TakePoint(), count, duration));
}

Engine::Routine CrystalStacksController::Paying(Engine::Transform& to, int32_t count,
                                                float duration) {
  const float interval = count > 0 ? duration / float(count) : 0.0f;
  while (count > 0 && !_crystals.empty()) {
    Spawned.Raise();
    // Spawned may have changed the back (a handler dropping crystals); look again.
    if (_crystals.empty()) break;
    StackableCrystal* crystal = _crystals.back();
    _crystals.pop_back();
    Engine::Transform& slot = SlotFor(_crystals.size());
    crystal->Init(slot.Position(), slot.Rotation(), to, true);
    crystal->SetPayee(_target);
    if (_target != nullptr) _target->TakePrePayment();
    General::SoundCues::PlayFrom(*this, General::SoundCue::Pay);
    --count;
    co_await Engine::Seconds{interval};
  }
  if (count > 0) Engine::Log::Warning("a payment asked for more crystals than the back holds");
  Paid.Raise();
}

void CrystalStacksController::StopPaying() {
  if (_paying.IsValid()) StopRoutine(_paying);
  _paying.Reset();
}

void CrystalStacksController::RemoveCrystal() {
  if (_crystals.empty()) return;
  StackableCrystal* crystal = _crystals.back();
  _crystals.pop_back();
  crystal->Back();
}

void CrystalStacksController::ResetStacks() {
  for (StackableCrystal* crystal : _crystals) crystal->Back();
  _crystals.clear();
}

}  // namespace Participants
