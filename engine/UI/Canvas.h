#pragma once
// A screen-space overlay: the root of an interface tree, drawn over the scene. The canvas keeps
// its own RectTransform (added when missing) covering the whole screen, centred on it, with the
// scale factor as its Transform scale, so positions below it come out in screen pixels.
//
// Scale: ConstantPixelSize uses ScaleFactor as set; ScaleWithScreenSize derives it from the
// reference resolution, blending between matching the width (0) and the height (1) in log space,
// so one layout reads the same on a phone and a desktop window.
//
// Draw order: canvases by SortOrder (higher on top; equal orders by the order they were enabled),
// within a canvas depth first, later siblings on top of earlier ones and children over parents.
// A Canvas is meant for a root object; a parent's Transform is ignored.
#include <cstddef>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Engine {

class Graphic;
class RectTransform;
class Screen;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
 public:
  int SortOrder() const { return _sortOrder; }
  void SetSortOrder(int order) { _sortOrder = order; }

  CanvasScaleMode ScaleMode() const { return _scaleMode; }
  void SetScaleMode(CanvasScaleMode mode);
  // [Limits: > 0] Default 1; for ScaleWithScreenSize the derived value.
  float ScaleFactor() const;
  void SetScaleFactor(float factor);
  // [Limits: > 0 each] Default 1080 x 1920.
  Vec2 ReferenceResolution() const { return _referenceResolution; }
  void SetReferenceResolution(Vec2 resolution);
  // [Limits: 0..1] Default 0.5.
  float MatchWidthOrHeight() const { return _match; }
  void SetMatchWidthOrHeight(float match);

  // Found or added on first use.
  RectTransform& GetRectTransform() const;
  // Places the canvas over the screen as it is now (the interface system does it every frame,
  // and lays out the elements below from the RectTransform this leaves synced).
  void Refresh();

  // Active, enabled graphics of this canvas in draw order (first drawn first). `out` is cleared
  // and refilled, so a reused vector allocates nothing once it is large enough.
  void CollectGraphics(std::vector<Graphic*>& out) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  Vec2 ScreenSize() const;

  int _sortOrder = 0;
  CanvasScaleMode _scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  float _scaleFactor = 1.0f;
  Vec2 _referenceResolution{1080.0f, 1920.0f};
  float _match = 0.5f;
  mutable RectTransform* _rect = nullptr;
  unsigned _enableStamp = 0;
  // The derived scale of the last screen asked about (the layout asks every frame).
  struct ScaleKey {
    Vec2 Screen{0.0f};
    Vec2 Reference{0.0f};
    float Match = -1.0f;
  };
  mutable ScaleKey _scaleKey;
  mutable float _derivedScale = 1.0f;
  // The scene's Screen, looked up once (systems live as long as their scene).
  mutable const Screen* _screen = nullptr;
};

}  // namespace Engine
