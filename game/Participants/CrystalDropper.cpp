/*
 * Takes drop crystals from the pool and sends each flying from one shared start position, while
 * the collector gives up one crystal per throw. The list is cleared, filled and only then handed
 * out through Dropped, so listeners see a drop as a whole.
 */
#include "game/Participants/CrystalDropper.h"

#include <stdexcept>

#include "engine/Core/Transform.h"
#include "game/Mazes/Crystals/DropCrystal.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Pooling/PoolManager.h"

namespace Participants {

namespace {
// A full back of a heavy carrier; a bigger drop grows the list once.
constexpr size_t kReservedDrop = 64;
}  // namespace

void CrystalDropper::Start() {
  _poolManager = Pooling::PoolManager::Of(GetScene());
  _dropped.reserve(kReservedDrop);
}

Pooling::PoolManager& CrystalDropper::Pools() {
  // Looked up again here in case Drop runs before Start.
  if (_poolManager == nullptr) _poolManager = Pooling::PoolManager::Of(GetScene());
  if (_poolManager == nullptr) throw std::logic_error("no pool manager in the scene");
  return *_poolManager;
}

void CrystalDropper::Drop(int32_t dropCount) {
  _dropped.clear();
  const Engine::Vec3 from = GetTransform().Position();
  for (int32_t i = 0; i < dropCount; ++i) {
    auto& crystal = Pools().Take<Mazes::Crystals::DropCrystal>();
    crystal.Init(from, _dropDuration, _crystalHeightCurve);
    // This lowers the collector's count during the loop; dropCount is a copy fixed by the caller,
    // so the number thrown does not shrink with it.
    if (_collector) _collector->RemoveCrystal();
    _dropped.push_back(&crystal);
  }
  Dropped.Raise(_dropped);
}

void CrystalDropper::OnDropping(float percent) {
  Dropping.Raise(percent);
}

}  // namespace Participants
