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
    _placement.Valid = false;
    return Show(*element, false);
  }
  if (!_screen) _screen = &GetScene().System<Screen>();
  const Vec2 viewport = _screen->Size();
  const Vec3 point = WorldPoint();
  Transform& t = element->GetTransform();
  Placement key;
  key.Element = element;
  key.camera = camera;
  key.CameraPose = camera->GetTransform().PoseStamp();
  key.FieldOfView = camera->FieldOfView();
  key.MinHorizontalFieldOfView = camera->MinHorizontalFieldOfView();
  key.NearClip = camera->NearClip();
  key.FarClip = camera->FarClip();
  key.Viewport = viewport;
  key.Point = point;
  const Placement& p = _placement;
  // The same inputs give the same screen point, and the element still stands where it was put:
  // projecting and moving it again would change nothing.
  if (p.Valid && p.Element == key.Element && p.camera == key.camera &&
      p.CameraPose == key.CameraPose && p.FieldOfView == key.FieldOfView &&
      p.MinHorizontalFieldOfView == key.MinHorizontalFieldOfView && p.NearClip == key.NearClip &&
      p.FarClip == key.FarClip && p.Viewport == key.Viewport && p.Point == key.Point &&
      (!p.Shown || t.PoseStamp() == p.ElementPose))
    return Show(*element, p.Shown);

  const Vec3 screen = camera->WorldToScreenPoint(point, viewport);
  // The projection of a point behind the eye lands mirrored on screen; it must not show at all.
  if (!Finite(screen) || screen.z < camera->NearClip()) {
    key.Shown = false;
    key.Valid = true;
    _placement = key;
    return Show(*element, false);
  }
  const float depth = t.Position().z;
  t.SetPosition(Vec3{screen.x, screen.y, depth});
  // Kept only where placing again would write the same: going through the parent's matrices can
  // round the depth read back, and the next placement starts from what it reads.
  key.Shown = true;
  key.Valid = t.Position().z == depth;
  key.ElementPose = t.PoseStamp();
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
