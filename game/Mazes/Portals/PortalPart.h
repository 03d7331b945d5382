#pragma once
// One piece of a portal's frame. It waits at `_center` (normally at zero scale, so unseen) until
// the builder shows it; then it moves back to where it was authored and grows with an overshoot.
#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Mazes::Portals {

class PortalPart final : public Engine::Component {
 public:
  // Moves to the authored position over `showTime` seconds while the scale overshoots to
  // `_jellySize` over `showTime` and settles on `_size` over a fifth of that.
  // [Limits: showTime >= 0 seconds]
  void Show(float showTime);
  bool IsShown() const { return _isShown; }

  // Authoring.
  void SetSize(Engine::Vec3 size) { _size = size; }
  void SetJellySize(Engine::Vec3 size) { _jellySize = size; }
  void SetCenter(Engine::Vec3 localPosition) { _center = localPosition; }

  void Awake() override;
  void Start() override;

 private:
  void RecordPosition();

  Engine::Vec3 _size{1.0f};
  Engine::Vec3 _jellySize{1.0f};
  Engine::Vec3 _center{0.0f};
  Engine::Vec3 _position{0.0f};
  bool _recorded = false;
  bool _isShown = false;
};

}  // namespace Mazes::Portals
