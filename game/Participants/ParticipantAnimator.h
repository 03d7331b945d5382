#pragma once
// Drives a participant's model: the running flag while it moves, and one finish celebration per
// finisher. The list of celebrations not yet used is shared by every animator of the level, so
// finishers celebrate differently; Refresh restores it at the start of each level.
//
// The subclasses (the player's and the bots') subscribe these handlers to their movement
// controller and participant events when enabled and remove them when disabled.
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Animator;
}

namespace Participants {

class Participant;

class ParticipantAnimator : public Engine::Component {
 public:
  // Id of the bool "IsMoving".
  static int IsMovingHash();
  // Puts "Finish 1".."Finish 4" back into the shared list, in that order.
  static void Refresh();
  // The celebrations still free in this level.
  static const std::vector<int>& FinishHashes() { return _finishHash; }

  // Authoring.
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  Engine::Animator* GetAnimator() const { return _animator; }

 protected:
  void OnMoving();
  void OnStaying();
  void OnDied(Participant& participant);
  void OnRespawned();
  // Takes a celebration from the shared list with the engine generator and sets its trigger. A
  // finisher beyond the four celebrations sets none.
  void OnFinished(Participant& participant);

  Engine::Animator* _animator = nullptr;

 private:
  static inline std::vector<int> _finishHash;
};

}  // namespace Participants
