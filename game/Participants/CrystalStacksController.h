#pragma once
// The crystals on a participant's back, in two columns. It mirrors the collector's count one
// stack crystal per crystal: a pick-up sends a crystal flying from the picked crystal to the next
// free slot; a payment sends them top first to the payment target within the payment's duration.
//
// Column rule: with n crystals on the back, the slot "for n" is in the left column when n is odd
// and the right one when n is even, at index n / 2. A new crystal goes to the slot for n, so the
// right column is never shorter than the left.
//
// Order inside a payment of n crystals over d seconds: departures at 0, d/n, ... (n-1)d/n after
// Pay; each departure raises Spawned, then calls the target's TakePrePayment; Paid follows d
// seconds after Pay; each crystal calls TakePayment when it arrives, one flight after leaving.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Core/Routine.h"

namespace Engine {
class Transform;
}
namespace Mazes::Portals {
class IBuyable;
}
namespace Pooling {
class PoolManager;
}

namespace Participants {

class StackPointController;
class StackableCrystal;

class CrystalStacksController final : public Engine::Component {
 public:
  // A crystal has left the back for the payment target; raised before the target hears of it.
  Engine::Event<> Spawned;
  // A payment has sent all its crystals (at once for a payment of 0); not raised for a payment
  // that was stopped.
  Engine::Event<> Paid;

  // One more crystal on the back, flying in from `from`'s world pose.
  void Take(Engine::Transform& from);
  // Sends `count` crystals to `target`, spread over `duration` seconds; the first leaves now.
  // Does not stop an earlier payment. [Limits: 0 <= count <= CrystalCount(); a larger count sends
  // what the back holds and then ends as paid; duration >= 0 seconds]
  void Pay(Mazes::Portals::IBuyable& target, int32_t count, float duration);
  // Crystals already sent fly on and are paid; the rest stay on the back.
  void StopPaying();
  // The top crystal goes back to its pool at once; nothing on an empty back.
  void RemoveCrystal();
  void ResetStacks();

  size_t CrystalCount() const { return _crystals.size(); }
  bool IsPaying() const { return _paying.IsRunning(); }
  // The slot that the crystal number `index` (0 = first picked up) rides in.
  Engine::Transform& SlotFor(size_t index);

  // Authoring.
  void SetColumns(StackPointController* left, StackPointController* right) {
    _leftPoints = left;
    _rightPoints = right;
  }

  void Start() override;

 private:
  Engine::Routine Paying(Engine::Transform& to, int32_t count, float duration);
  Pooling::PoolManager& Pools();

  StackPointController* _leftPoints = nullptr;
  StackPointController* _rightPoints = nullptr;
  Mazes::Portals::IBuyable* _target = nullptr;
  Engine::RoutineHandle _paying;
  Pooling::PoolManager* _poolManager = nullptr;
  // Last in, first out: the back of the vector is the top of the stack.
  std::vector<StackableCrystal*> _crystals;
};

}  // namespace Participants
