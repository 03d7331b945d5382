#pragma once
// Drives a participant's model: the running flag while it moves, and one finish celebration per
// finisher. The celebrations not yet used are the scene's FinishCelebrations, so the finishers of
// one level celebrate differently and another scene's finishers take none of them.
//
// The subclasses (the player's and the bots') subscribe these handlers to their movement
// controller and participant events when enabled and remove them when disabled.
#include <optional>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/SceneSystem.h"

namespace Engine {
class Animator;
class Random;
}  // namespace Engine

namespace Participants {

class Participant;

// The finish celebrations still free in one scene's level. Made on first use with all four
// free: by StartGameController's Awake at every scene build, which refreshes it for the new
// level, or by the first finisher of a scene built without one (tests). Main thread.
class FinishCelebrations final : public Engine::SceneSystem {
 public:
  explicit FinishCelebrations(Engine::Scene& scene);

  // Puts "Finish 1".."Finish 4" back, in that order.
  void Refresh();
  // Removes one free celebration drawn with `random` and returns its trigger id; none (and no
  // draw) when all are taken.
  std::optional<int> Take(Engine::Random& random);
  const std::vector<int>& Free() const { return _free; }

 private:
  std::vector<int> _free;
};

class ParticipantAnimator : public Engine::Component {
 public:
  // Id of the bool "IsMoving".
  static int IsMovingHash();

  // Authoring.
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  Engine::Animator* GetAnimator() const { return _animator; }

 protected:
  void OnMoving();
  void OnStaying();
  void OnDied(Participant& participant);
  void OnRespawned();
  // Takes a celebration from the scene's FinishCelebrations with the engine generator and sets
  // its trigger. A finisher beyond the four celebrations sets none.
  void OnFinished(Participant& participant);

  Engine::Animator* _animator = nullptr;
};

}  // namespace Participants
