#pragma once
// Pins an interface element to a point in the world, for labels over objects (a portal's cost, a
// participant's crystal count). The engine draws interface elements only on screen-space
// overlay canvases, so the label lives under such a canvas and this component, on the world
// object it follows, moves it there.
//
// The point is this object's world position plus Offset (world metres, not turned with the
// object, so a label stays above its owner whichever way the owner faces). In LateUpdate, after
// the frame's camera moves, tweens and animation, the element's Transform is moved so that its
// pivot lies on the camera's projection of the point; its anchors and size stay as authored.
// The element's object is deactivated while the point is behind the camera (or nearer than its
// near clip plane), while there is no camera, and while this component is disabled or its object
// inactive; it is activated again when the point comes back into view. OnEnable places the
// element at once, so it never shows for a frame at its authored spot.
//
// The anchor owns only the element's active flag: anything else that hides the label (a disabled
// Text) keeps working. So nothing that must go on listening while the label is out of view (a
// component updating the text) belongs on the element's object; put it on the anchor's side.
//
// Camera: the authored one, or else the scene's main camera, looked up each frame. The viewport
// is the scene's Screen. Per frame it allocates nothing.
//
// A placement is kept while nothing it came from has moved (the point, the camera's pose and
// lens, the viewport, the element's own pose): labels are placed again later in the same frame
// (see UI::WorldLabelGuard), and then find the work done.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Math/Vec.h"

namespace Engine {

class Camera;
class RectTransform;
class RenderRegistry;
class Screen;

class WorldAnchor : public Component {
 public:
  // The element moved; it should sit under a screen-space overlay canvas. May be destroyed
  // before the anchor; the anchor then does nothing.
  RectTransform* Element() const;
  void SetElement(RectTransform* element);
  // Null: the scene's main camera.
  void SetCamera(Camera* camera);
  // World metres from this object's position. Non-finite values are ignored. Default (0, 0, 0).
  Vec3 Offset() const { return _offset; }
  void SetOffset(Vec3 offset);

  // The world point followed.
  Vec3 WorldPoint() const;
  // True while the element is placed on screen (the point is in front of a camera).
  bool IsShown() const { return _shown; }

  // Projects and places the element now (LateUpdate does it every frame).
  void Place();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  const Camera* CurrentCamera() const;
  void Show(RectTransform& element, bool shown);

  // What the last projection was made from, and what it gave.
  struct Placement {
    const RectTransform* Element = nullptr;
    const Camera* camera = nullptr;
    uint32_t CameraPose = 0;
    float FieldOfView = 0.0f, MinHorizontalFieldOfView = 0.0f, NearClip = 0.0f, FarClip = 0.0f;
    Vec2 Viewport{0.0f};
    Vec3 Point{0.0f};
    // The element's pose stamp after it was moved (when shown).
    uint32_t ElementPose = 0;
    bool Shown = false;
    bool Valid = false;
  };

  WeakRef<RectTransform> _element;
  WeakRef<Camera> _camera;
  Vec3 _offset{0.0f};
  bool _shown = false;
  Placement _placement;
  // The scene's systems live as long as the scene: looked up once.
  mutable const RenderRegistry* _registry = nullptr;
  const Screen* _screen = nullptr;
};

}  // namespace Engine
