/*
 * Keeps two lists of pointers it does not own, one of animators and one of clip players, and
 * advances them with the scene's frame times in the Animation phase. Advance can run event
 * handlers that add or remove entries, so while it runs Remove leaves null gaps and Compact closes
 * them afterwards. A component must leave its list before it dies, or the next pass would follow a
 * dangling pointer.
 */
#include "engine/Animation/AnimationSystem.h"

#include <algorithm>

#include "engine/Animation/Animator.h"
#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/Scene.h"

namespace Engine {

// A second Add of the same animator is ignored, so it cannot advance twice in one pass.
void AnimationSystem::Add(Animator& animator) {
  if (std::find(_animators.begin(), _animators.end(), &animator) == _animators.end())
    _animators.push_back(&animator);
}

void AnimationSystem::Add(ClipPlayer& player) {
  if (std::find(_players.begin(), _players.end(), &player) == _players.end())
    _players.push_back(&player);
}

// During a pass the entry is only cleared, so the indices of the running loop stay valid.
void AnimationSystem::Remove(Animator& animator) {
  auto it = std::find(_animators.begin(), _animators.end(), &animator);
  if (it == _animators.end()) return;
  if (_advancing) {
    *it = nullptr;
    _needsCompaction = true;
  } else {
    _animators.erase(it);
  }
}

void AnimationSystem::Remove(ClipPlayer& player) {
  auto it = std::find(_players.begin(), _players.end(), &player);
  if (it == _players.end()) return;
  if (_advancing) {
    *it = nullptr;
    _needsCompaction = true;
  } else {
    _players.erase(it);
  }
}

// Skips the gaps left by removals during a pass.
size_t AnimationSystem::Count() const {
  return static_cast<size_t>(
      std::count_if(_animators.begin(), _animators.end(), [](auto* a) { return a; }) +
      std::count_if(_players.begin(), _players.end(), [](auto* p) { return p; }));
}

void AnimationSystem::Advance(float scaledSeconds, float unscaledSeconds) {
  _advancing = true;
  // The count is fixed before the loop, so an animator added by a handler waits for the next pass;
  // indexing survives the reallocation that adding can cause.
  const size_t animators = _animators.size();
  for (size_t i = 0; i < animators; ++i)
    if (Animator* a = _animators[i])
      a->Advance(a->UpdateMode() == AnimatorUpdateMode::UnscaledTime ? unscaledSeconds
                                                                     : scaledSeconds);
  const size_t players = _players.size();
  for (size_t i = 0; i < players; ++i)
    if (ClipPlayer* p = _players[i])
      p->Advance(p->UpdateMode() == AnimatorUpdateMode::UnscaledTime ? unscaledSeconds
                                                                     : scaledSeconds);
  _advancing = false;
  if (_needsCompaction) Compact();
}

void AnimationSystem::Compact() {
  std::erase(_animators, nullptr);
  std::erase(_players, nullptr);
  _needsCompaction = false;
}

void AnimationSystem::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::Animation) return;
  const Time& time = GetScene().GetTime();
  Advance(time.DeltaTime(), time.UnscaledDeltaTime());
}

void AnimationSystem::OnUnload() {
  _animators.clear();
  _players.clear();
  _needsCompaction = false;
}

}  // namespace Engine
