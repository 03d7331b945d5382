#pragma once
// The rectangle of an interface element, laid out against the rectangle of its parent element
// (the nearest parent object's RectTransform; a Canvas for the root of a screen).
//
// Anchors are fractions of the parent rectangle; the anchored position is the offset of this
// rectangle's pivot from the anchor reference point (the anchors blended by the pivot); the size
// is the anchors' span of the parent plus SizeDelta. Everything is in interface units, which the
// canvas scales to pixels.
//
// The object's Transform carries the result: its local position is the pivot relative to the
// parent's pivot, so rotations and scales of Transforms apply to interface elements too, and a
// Transform moved directly (a tween, SetPosition in screen pixels under an overlay canvas) moves
// the anchored position with it. The two are reconciled whenever either is read; a parent resize
// keeps anchored positions, as authored layouts expect.
//
// Set the parent with GetTransform().SetParent(parent, false).
#include "engine/Core/Component.h"
#include "engine/UI/Rect.h"

namespace Engine {

class RectTransform : public Component {
 public:
  Vec2 AnchorMin() const { return _anchorMin; }
  Vec2 AnchorMax() const { return _anchorMax; }
  Vec2 Pivot() const { return _pivot; }
  Vec2 SizeDelta() const { return _sizeDelta; }
  // Each keeps the anchored position.
  void SetAnchorMin(Vec2 anchor);
  void SetAnchorMax(Vec2 anchor);
  void SetAnchors(Vec2 anchorMin, Vec2 anchorMax);
  void SetPivot(Vec2 pivot);
  void SetSizeDelta(Vec2 sizeDelta);

  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);

  // This rectangle in its own units, relative to its pivot: (-pivot * size, size).
  Rect GetRect() const;
  Vec2 Size() const;
  // The parent rectangle's size used for the layout ((0, 0) without a parent rectangle).
  Vec2 ParentSize() const;
  // The nearest parent object's RectTransform, or null.
  RectTransform* ParentRect() const {
    // Asked several times per element a frame; the parent seldom changes.
    const Transform* parent = GetTransform().Parent();
    if (parent == _parentTransform && (_parentRect || !parent)) return _parentRect;
    return FindParentRect(parent);
  }

  // Corners in screen pixels (with the canvas's scale): lower-left, upper-left, upper-right,
  // lower-right.
  void GetWorldCorners(Vec3 (&corners)[4]) const;
  // Brings the Transform and the anchored position in line now (the interface system does it for
  // every element at the start of each frame).
  void Sync() const;

  void Awake() override;

 private:
  friend class UISystem;
  RectTransform* FindParentRect(const Transform* parent) const;
  // Sync for the layout pass, which goes top down: the parent element (`parent`, the parent
  // object's RectTransform or null) has just been synced and its size is `parentSize`. Returns
  // this element's size, for its children.
  Vec2 SyncUnder(const RectTransform* parent, Vec2 parentSize) const;
  void SyncAt(Vec2 reference) const;
  static Rect RectOf(Vec2 pivot, Vec2 size);
  Vec2 AnchorReferenceIn(const Rect& parentRect) const;
  Vec2 SizeIn(Vec2 parentSize) const;
  void WriteTransformAt(Vec2 reference) const;
  Vec2 AnchorReference() const;
  void WriteTransform() const;

  Vec2 _anchorMin{0.5f, 0.5f};
  Vec2 _anchorMax{0.5f, 0.5f};
  Vec2 _pivot{0.5f, 0.5f};
  Vec2 _sizeDelta{100.0f, 100.0f};
  mutable Vec2 _anchoredPosition{0.0f};
  mutable Vec2 _written{0.0f};
  mutable bool _hasWritten = false;
  mutable const Transform* _parentTransform = nullptr;
  mutable RectTransform* _parentRect = nullptr;
};

}  // namespace Engine
