#include "engine/UI/WorldAnchor.h"

#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"

namespace Engine {

namespace {
bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

RectTransform* WorldAnchor::Element() const {
  return _element.Get();
}
void WorldAnchor::SetElement(RectTransform* element) {
  _element.Reset(element);
}
void WorldAnchor::SetCamera(Camera* camera) {
  _camera.Reset(camera);
}

void WorldAnchor::SetOffset(Vec3 offset) {
  if (Finite(offset)) _offset = offset;
}

Vec3 WorldAnchor::WorldPoint() const {
  return GetTransform().Position() + _offset;
}

const Camera* WorldAnchor::CurrentCamera() const {
  if (const Camera* authored = _camera.Get())
    return authored->IsActiveAndEnabled() ? authored : nullptr;
  if (!_registry) _registry = &GetScene().System<RenderRegistry>();
  return _registry->MainCamera();
}

void WorldAnchor::Place() {
  RectTransform* element = _element.Get();
  if (!element || element->GetGameObject().IsDestroyed()) return;
  const Camera* camera = CurrentCamera();
  if (!camera) {
    _placement.valid = false;
    return Show(*element, false);
  }
  if (!_screen) _screen = &GetScene().System<Screen>();
  const Vec2 viewport = _screen->Size();
  const Vec3 point = WorldPoint();
  Transform& t = element->GetTransform();
  Placement key;
  key.element = element;
  key.camera = camera;
  key.cameraPose = camera->GetTransform().PoseStamp();
  key.fieldOfView = camera->FieldOfView();
  key.minHorizontalFieldOfView = camera->MinHorizontalFieldOfView();
  key.nearClip = camera->NearClip();
  key.farClip = camera->FarClip();
  key.viewport = viewport;
  key.point = point;
  const Placement& p = _placement;
  // The same inputs give the same screen point, and the element still stands where it was put:
  // projecting and moving it again would change nothing.
  if (p.valid && p.element == key.element && p.camera == key.camera &&
      p.cameraPose == key.cameraPose && p.fieldOfView == key.fieldOfView &&
      p.minHorizontalFieldOfView == key.minHorizontalFieldOfView && p.nearClip == key.nearClip &&
      p.farClip == key.farClip && p.viewport == key.viewport && p.point == key.point &&
      (!p.shown || t.PoseStamp() == p.elementPose))
    return Show(*element, p.shown);

  const Vec3 screen = camera->WorldToScreenPoint(point, viewport);
  // The projection of a point behind the eye lands mirrored on screen; it must not show at all.
  if (!Finite(screen) || screen.z < camera->NearClip()) {
    key.shown = false;
    key.valid = true;
    _placement = key;
    return Show(*element, false);
  }
  const float depth = t.Position().z;
  t.SetPosition(Vec3{screen.x, screen.y, depth});
  // Kept only where placing again would write the same: going through the parent's matrices can
  // round the depth read back, and the next placement starts from what it reads.
  key.shown = true;
  key.valid = t.Position().z == depth;
  key.elementPose = t.PoseStamp();
  _placement = key;
  Show(*element, true);
}

void WorldAnchor::Show(RectTransform& element, bool shown) {
  _shown = shown;
  GameObject& go = element.GetGameObject();
  if (go.ActiveSelf() != shown) go.SetActive(shown);
}

void WorldAnchor::OnEnable() {
  Place();
}

void WorldAnchor::OnDisable() {
  RectTransform* element = _element.Get();
  // A scene going down takes the element with it; leave its flags alone.
  if (element && !element->GetGameObject().IsDestroyed()) Show(*element, false);
  _shown = false;
}

void WorldAnchor::LateUpdate() {
  Place();
}

}  // namespace Engine
