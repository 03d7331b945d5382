/*
 * Fits a canvas to the screen and gathers the graphics below it. Setters only store values, which
 * reach the transforms at the next Refresh; that method combines the screen size with ScaleFactor
 * and writes the result. OnEnable refreshes before registering with UISystem, so a canvas is
 * already placed when it is added.
 */
#include "engine/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/UI/Graphic.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/UISystem.h"

namespace Engine {

namespace {
// An inactive object cuts off its whole subtree, while a disabled graphic is skipped alone and its
// children are still visited.
void Collect(const Transform& t, std::vector<Graphic*>& out) {
  const GameObject& go = t.GetGameObject();
  if (!go.ActiveInHierarchy()) return;
  for (const auto& c : go.Components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled()) out.push_back(g);
  for (const Transform* child : t.Children()) Collect(*child, out);
}
}  // namespace

void Canvas::SetScaleMode(CanvasScaleMode mode) {
  _scaleMode = mode;
}

// Zero, negative and non-finite factors are ignored and the previous one stays, so Refresh can
// divide by it.
void Canvas::SetScaleFactor(float factor) {
  if (std::isfinite(factor) && factor > 0.0f) _scaleFactor = factor;
}

void Canvas::SetReferenceResolution(Vec2 resolution) {
  if (std::isfinite(resolution.x) && std::isfinite(resolution.y) && resolution.x > 0.0f &&
      resolution.y > 0.0f)
    _referenceResolution = resolution;
}

void Canvas::SetMatchWidthOrHeight(float match) {
  if (std::isfinite(match)) _match = std::clamp(match, 0.0f, 1.0f);
}

float Canvas::ScaleFactor() const {
  if (_scaleMode == CanvasScaleMode::ConstantPixelSize) return _scaleFactor;
  const Vec2 screen = ScreenSize();
  ScaleKey& key = _scaleKey;
  // The key starts with Match at -1, which the clamped setter cannot produce, so the first call
  // always computes.
  if (key.Screen == screen && key.Reference == _referenceResolution && key.Match == _match)
    return _derivedScale;
  const float logW = std::log2(screen.x / _referenceResolution.x);
  const float logH = std::log2(screen.y / _referenceResolution.y);
  // With a screen 4 times the reference width, equal height and match 0.5, the logs are 2 and 0
  // and the scale is 2; a plain average would give 2.5.
  const float scale = std::exp2(logW + (logH - logW) * _match);
  key = {screen, _referenceResolution, _match};
  // A zero-sized screen makes the logs infinite; falling back to 1 keeps the divisions in Refresh
  // valid.
  _derivedScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
  return _derivedScale;
}

Vec2 Canvas::ScreenSize() const {
  if (!_screen) _screen = &GetScene().System<Screen>();
  return _screen->Size();
}

RectTransform& Canvas::GetRectTransform() const {
  if (!_rect) _rect = GetComponent<RectTransform>();
  if (!_rect) _rect = &GetGameObject().AddComponent<RectTransform>();
  return *_rect;
}

void Canvas::Awake() {
  Refresh();
}

void Canvas::Refresh() {
  // Called to fill _rect, which is dereferenced directly below.
  GetRectTransform();
  const Vec2 screen = ScreenSize();
  const float scale = ScaleFactor();
  Transform& t = GetTransform();
  if (t.LocalScale() != Vec3{scale, scale, 1.0f}) t.SetLocalScale(Vec3{scale, scale, 1.0f});
  if (t.LocalRotation() != QuatIdentity()) t.SetLocalRotation(QuatIdentity());
  if (_rect->AnchorMin() != Vec2{0.0f} || _rect->AnchorMax() != Vec2{0.0f})
    _rect->SetAnchors(Vec2{0.0f}, Vec2{0.0f});
  if (_rect->Pivot() != Vec2{0.5f}) _rect->SetPivot(Vec2{0.5f});
  // Size is in units before scaling: a 2160 x 3840 screen at scale 2 gives 1080 x 1920.
  if (_rect->SizeDelta() != screen / scale) _rect->SetSizeDelta(screen / scale);
  if (_rect->AnchoredPosition() != screen * 0.5f) _rect->SetAnchoredPosition(screen * 0.5f);
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
  out.clear();
  Collect(GetTransform(), out);
}

void Canvas::OnEnable() {
  Refresh();
  GetScene().System<UISystem>().Add(*this);
}

void Canvas::OnDisable() {
  GetScene().System<UISystem>().Remove(*this);
}

}  // namespace Engine
