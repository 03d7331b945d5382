#pragma once
// Turns the timing of an interface element's animation into what the player sees: the element's
// content pops in and out by scale, and an optional backdrop fades with it. The element's Animator
// (or, without one, its ClipPlayer) says where the animation is; each authored state maps
// its normalised time to a visibility from `from` to `to` (0 hidden, 1 fully shown). At 0 the
// content is deactivated, so a hidden panel neither draws nor takes the pointer.
//
// Runs in LateUpdate, after the animation systems of the frame. A disabled animator keeps its
// play head, so the pose it stopped at stays (the finish panel holds its final pose that way).
#include <string>
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Animator;
class Graphic;
class ClipPlayer;
class Transform;
}  // namespace Engine

namespace UI {

class AnimatedAppearance final : public Engine::Component {
 public:
  struct StatePose {
    std::string State;
    float From = 0.0f;
    float To = 1.0f;
  };

  // 0..1 as last applied.
  float Visibility() const { return _visibility; }

  // Authoring.
  void SetContent(Engine::Transform* content) { _content = content; }
  void SetBackdrop(Engine::Graphic* backdrop, float shownAlpha);
  void SetStatePoses(std::vector<StatePose> poses) { _poses = std::move(poses); }
  // How far past full size the content swells on its way in. [Limits: >= 0] Default 0.12.
  void SetOvershoot(float overshoot) { _overshoot = overshoot < 0.0f ? 0.0f : overshoot; }

  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  bool Evaluate(float& visibility) const;
  void Apply(float visibility);

  Engine::Transform* _content = nullptr;
  Engine::Graphic* _backdrop = nullptr;
  float _backdropAlpha = 0.5f;
  std::vector<StatePose> _poses;
  float _overshoot = 0.12f;
  Engine::Animator* _animator = nullptr;
  Engine::ClipPlayer* _clipPlayer = nullptr;
  float _visibility = -1.0f;
};

}  // namespace UI
