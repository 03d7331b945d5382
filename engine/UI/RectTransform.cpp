/*
 * Turns anchors, pivot, size delta and anchored position into the local x and y of the object's
 * Transform, and takes direct moves of that Transform back into the anchored position. Sync works
 * down from the topmost parent rectangle, while SyncUnder does a single level from a size its
 * caller passes in. Both end in SyncAt, which absorbs an outside move before it writes.
 */
#include "engine/UI/RectTransform.h"

#include <cmath>

#include "engine/Core/GameObject.h"
#include "engine/Core/Transform.h"

namespace Engine {

namespace {
bool Finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

void RectTransform::Awake() {
  Sync();
}

// The parent changed, or had no RectTransform when last asked: it may have got one since.
RectTransform* RectTransform::FindParentRect(const Transform* parent) const {
  _parentTransform = parent;
  _parentRect = parent ? parent->GetGameObject().GetComponent<RectTransform>() : nullptr;
  return _parentRect;
}

Vec2 RectTransform::ParentSize() const {
  const RectTransform* parent = ParentRect();
  return parent ? parent->Size() : Vec2{0.0f};
}

Vec2 RectTransform::SizeIn(Vec2 parentSize) const {
  // With a parent 400 wide, anchors 0.25 to 0.75 and a delta of 20, the width is 400 * 0.5 + 20 =
  // 220. Equal anchors leave just the delta.
  return parentSize * (_anchorMax - _anchorMin) + _sizeDelta;
}

Vec2 RectTransform::Size() const {
  return SizeIn(ParentSize());
}

Rect RectTransform::RectOf(Vec2 pivot, Vec2 size) {
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::GetRect() const {
  return RectOf(_pivot, Size());
}

// The anchor reference point in the parent's local units (relative to the parent's pivot).
Vec2 RectTransform::AnchorReferenceIn(const Rect& parentRect) const {
  // A parent 400 wide with pivot 0.5 starts at -200; anchors 0 to 1 blended by a pivot of 0.25
  // give 0.25, so the reference is -200 + 100 = -100.
  const Vec2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
  return parentRect.Min() + parentRect.Size() * anchor;
}

Vec2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect();
  if (!parent) return Vec2{0.0f};
  return AnchorReferenceIn(parent->GetRect());
}

void RectTransform::Sync() const {
  // Ancestors first: this element's screen placement goes through their Transforms.
  if (const RectTransform* parent = ParentRect()) parent->Sync();
  SyncAt(AnchorReference());
}

Vec2 RectTransform::SyncUnder(const RectTransform* parent, Vec2 parentSize) const {
  const Vec2 reference =
      parent ? AnchorReferenceIn(RectOf(parent->_pivot, parentSize)) : Vec2{0.0f};
  SyncAt(reference);
  return SizeIn(parent ? parentSize : Vec2{0.0f});
}

void RectTransform::SyncAt(Vec2 reference) const {
  const Vec3 local = GetTransform().LocalPosition();
  // After a parent resize the Transform still holds the written values, so this is skipped and the
  // element follows the new reference. Before the first write there is nothing to compare with,
  // and the anchored position wins.
  if (_hasWritten && (local.x != _written.x || local.y != _written.y)) {
    // Someone moved the Transform itself; the move belongs to the anchored position.
    _anchoredPosition = Vec2{local.x, local.y} - reference;
  }
  WriteTransformAt(reference);
}

void RectTransform::WriteTransform() const {
  WriteTransformAt(AnchorReference());
}

void RectTransform::WriteTransformAt(Vec2 reference) const {
  const Vec2 target = _anchoredPosition + reference;
  Transform& t = GetTransform();
  const Vec3 local = t.LocalPosition();
  if (Finite(target) && (local.x != target.x || local.y != target.y))
    t.SetLocalPosition(Vec3{target.x, target.y, local.z});
  // Read back rather than copied from the target, which may not have been written, so that SyncAt
  // sees a difference only after an outside move.
  _written = Vec2{t.LocalPosition().x, t.LocalPosition().y};
  _hasWritten = true;
}

Vec2 RectTransform::AnchoredPosition() const {
  Sync();
  return _anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  if (!Finite(position)) return;
  Sync();
  _anchoredPosition = position;
  WriteTransform();
}

void RectTransform::SetAnchorMin(Vec2 anchor) {
  SetAnchors(anchor, _anchorMax);
}
void RectTransform::SetAnchorMax(Vec2 anchor) {
  SetAnchors(_anchorMin, anchor);
}

void RectTransform::SetAnchors(Vec2 anchorMin, Vec2 anchorMax) {
  if (!Finite(anchorMin) || !Finite(anchorMax)) return;
  // Must run before the anchors change: WriteTransform overwrites the Transform, so a direct move
  // not yet absorbed would be lost.
  Sync();
  _anchorMin = anchorMin;
  _anchorMax = anchorMax;
  WriteTransform();
}

void RectTransform::SetPivot(Vec2 pivot) {
  if (!Finite(pivot)) return;
  Sync();
  _pivot = pivot;
  WriteTransform();
}

void RectTransform::SetSizeDelta(Vec2 sizeDelta) {
  if (!Finite(sizeDelta)) return;
  Sync();
  _sizeDelta = sizeDelta;
  WriteTransform();
}

void RectTransform::GetWorldCorners(Vec3 (&corners)[4]) const {
  Sync();
  const Rect r = GetRect();
  const Transform& t = GetTransform();
  corners[0] = t.TransformPoint(Vec3{r.X, r.Y, 0.0f});
  corners[1] = t.TransformPoint(Vec3{r.X, r.Y + r.Height, 0.0f});
  corners[2] = t.TransformPoint(Vec3{r.X + r.Width, r.Y + r.Height, 0.0f});
  corners[3] = t.TransformPoint(Vec3{r.X + r.Width, r.Y, 0.0f});
}

}  // namespace Engine
