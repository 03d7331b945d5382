#pragma once
// Advances every Animator and ClipPlayer of a scene in FramePhase::Animation, in the order
// they awoke. Components register themselves on Awake and leave on OnDestroy; one that awakes
// during the pass first advances in the next frame. On scene unload the lists are cleared.
// Main thread only.
#include <cstddef>
#include <vector>

#include "engine/Core/SceneSystem.h"

namespace Engine {

class Animator;
class ClipPlayer;

class AnimationSystem final : public SceneSystem {
 public:
  explicit AnimationSystem(Scene& scene) : SceneSystem(scene) {}

  void Add(Animator& animator);
  void Remove(Animator& animator);
  void Add(ClipPlayer& player);
  void Remove(ClipPlayer& player);
  size_t Count() const;

  // One pass: game-time players by `scaledSeconds`, real-time ones by `unscaledSeconds`.
  void Advance(float scaledSeconds, float unscaledSeconds);

  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;

 private:
  void Compact();

  std::vector<Animator*> _animators;
  std::vector<ClipPlayer*> _players;
  bool _advancing = false;
  bool _needsCompaction = false;
};

}  // namespace Engine
