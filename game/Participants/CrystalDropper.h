#pragma once
// Throws a share of a participant's crystals back into the maze as drop crystals. The base only
// knows how to throw; PlayerCrystalDropper and BotCrystalDropper decide when and which share, by
// calling OnDropping from the handlers they subscribe in their OnEnable.
//
// A drop, in order: Dropping(share) reaches the collector, which stops paying and calls
// Drop(count x share, halves to even); each thrown crystal takes one off the count and one off the
// back; Dropped then hands the whole drop to the crystal field of the current maze.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/FloatCurve.h"

namespace Mazes::Crystals {
class Crystal;
}
namespace Pooling {
class PoolManager;
}

namespace Participants {

class CrystalCollector;

class CrystalDropper : public Engine::Component {
 public:
  // A drop of this share (0 to 1) of the carried crystals is asked for.
  Engine::Event<float> Dropping;
  // A drop has been made, also an empty one. The list is the dropper's own and is refilled at the
  // next drop: keep copies of the pointers, not the list.
  Engine::Event<const std::vector<Mazes::Crystals::Crystal*>&> Dropped;

  // Throws `dropCount` drop crystals from this object's position. [Limits: <= 0 throws none]
  void Drop(int32_t dropCount);

  // Authoring.
  // Flight time of each drop crystal, seconds. Default 0.5.
  void SetDropDuration(float seconds) { _dropDuration = seconds; }
  // Absolute height over flight progress 0..1; its second key is the apex each crystal raises.
  void SetCrystalHeightCurve(Engine::FloatCurve curve) { _crystalHeightCurve = std::move(curve); }
  void SetCollector(CrystalCollector* collector) { _collector = collector; }

  void Start() override;

 protected:
  void OnDropping(float percent);

 private:
  Pooling::PoolManager& Pools();

  float _dropDuration = 0.5f;
  Engine::FloatCurve _crystalHeightCurve;
  CrystalCollector* _collector = nullptr;
  Pooling::PoolManager* _poolManager = nullptr;
  std::vector<Mazes::Crystals::Crystal*> _dropped;
};

}  // namespace Participants
