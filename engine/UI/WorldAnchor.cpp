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
  return GetScene().System<RenderRegistry>().MainCamera();
}

void WorldAnchor::Place() {
  RectTransform* element = _element.Get();
  if (!element || element->GetGameObject().IsDestroyed()) return;
  const Camera* camera = CurrentCamera();
  if (!camera) return Show(*element, false);
  const Vec3 screen = camera->WorldToScreenPoint(WorldPoint(), GetScene().System<Screen>().Size());
  // The projection of a point behind the eye lands mirrored on screen; it must not show at all.
  if (!Finite(screen) || screen.z < camera->NearClip()) return Show(*element, false);
  Transform& t = element->GetTransform();
  t.SetPosition(Vec3{screen.x, screen.y, t.Position().z});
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
