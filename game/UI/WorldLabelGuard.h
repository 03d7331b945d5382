#pragma once
// Keeps the labels that float over world objects (crystal counters, portal costs, place banners)
// off the interface: they are drawn below it, and the interface is partly see-through, so a label
// under the LEVEL pill would show through it, half hidden.
//
// In LateUpdate (the camera, tweens and animation have moved for the frame) it first projects
// every world-anchored label afresh, so a label spawned this frame never shows at a spot worked
// out for the camera of a frame before. Then:
//   - place banners of participants that have finished are arranged so that each stays readable:
//     none overlaps another, none covers a kept-clear element, all stay on screen (see Arrange);
//     the banner's label is offset from the point its anchor follows, the anchor itself is left
//     alone;
//   - any other label whose rectangle touches a kept-clear element is hidden (scaled to nothing)
//     until it is clear again.
// The labels are found by looking through the scene when its object count changes (labels are
// made with their level and their owners are pooled), so per frame it allocates nothing.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Math/Vec.h"

namespace Engine {
class RectTransform;
class Transform;
class WorldAnchor;
}  // namespace Engine
namespace Participants {
class Participant;
}

namespace UI {

class WorldLabelGuard final : public Engine::Component {
 public:
  // A screen rectangle in pixels, origin at the lower-left corner.
  struct Box {
    Engine::Vec2 Min{0.0f};
    Engine::Vec2 Max{0.0f};
    bool Overlaps(const Box& other) const {
      return Min.x < other.Max.x && other.Min.x < Max.x && Min.y < other.Max.y &&
             other.Min.y < Max.y;
    }
  };

  // Interface elements no label may cover (only those active in the hierarchy count).
  void SetKeepClear(std::vector<Engine::RectTransform*> elements);
  // Space kept between banners, and between a banner and the screen's edge or a kept-clear
  // element, in interface units. [Limits: >= 0] Default 12.
  void SetGap(float units) { _gap = units > 0.0f ? units : 0.0f; }

  // Moves the boxes (in: where their owners would put them, out: where they go) so that no two
  // overlap, none overlaps `keepClear`, and each lies inside `screen` `gap` from its edges. The
  // boxes go in one row, left to right in the order of their centres, as near as possible to
  // where they were asked for; more than fit across the screen wrap into further rows below.
  // A box is only ever moved down from its row's place to clear a kept-clear element. Only a
  // screen too small for the boxes and the kept-clear elements leaves an overlap.
  static void Arrange(std::vector<Box>& boxes, const std::vector<Box>& keepClear, Box screen,
                      float gap);

  void LateUpdate() override;

 private:
  static void Arrange(std::vector<Box>& boxes, const std::vector<Box>& keepClear, Box screen,
                      float gap, std::vector<size_t>& order);
  struct Label {
    Engine::WeakRef<Engine::WorldAnchor> Anchor;
    bool Hidden = false;
  };
  struct Banner {
    Engine::WeakRef<Participants::Participant> Participant;
  };

  void FindLabels();
  void ArrangeBanners();
  void GuardLabels();
  static float UnitScale(const Engine::RectTransform& label);
  static Box ScreenBox(const Engine::RectTransform& rect);
  static Box NaturalBox(const Engine::RectTransform& rect);

  std::vector<Engine::RectTransform*> _keepClearElements;
  float _gap = 12.0f;
  size_t _seenObjectCount = 0;
  std::vector<Label> _labels;
  std::vector<Label> _previousLabels;
  std::vector<Banner> _banners;
  // Reused every frame.
  std::vector<Box> _keepClear;
  std::vector<Box> _boxes;
  std::vector<Box> _desired;
  std::vector<Engine::RectTransform*> _shownBanners;
  std::vector<Engine::Transform*> _walk;
  std::vector<Engine::GameObject*> _roots;
  std::vector<size_t> _order;
};

}  // namespace UI
