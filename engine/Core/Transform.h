#pragma once
// Position, rotation and scale of a scene object within its parent. World values are cached and
// recomputed lazily after a change to this node or any ancestor.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Math/Vec.h"

namespace Engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : _gameObject(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& GetGameObject() const { return _gameObject; }

  // World space.
  Vec3 Position() const {
    Refresh();
    return Vec3(_localToWorld[3]);
  }
  void SetPosition(Vec3 world);
  Quat Rotation() const {
    Refresh();
    if (_rotationStale) RefreshRotation();
    return _worldRotation;
  }
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rotation);
  Vec3 EulerAngles() const;  // degrees, z then x then y
  void SetEulerAngles(Vec3 degrees);
  Vec3 LossyScale() const {
    Refresh();
    return _worldScale;
  }

  // Parent space.
  Vec3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(Vec3 local);
  Quat LocalRotation() const { return _localRotation; }
  void SetLocalRotation(Quat local);
  Vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);
  Vec3 LocalScale() const { return _localScale; }
  void SetLocalScale(Vec3 scale);

  Vec3 Forward() const { return Rotation() * kVec3Forward; }  // +z of this node in world space
  Vec3 Right() const { return Rotation() * kVec3Right; }      // +x
  Vec3 Up() const { return Rotation() * kVec3Up; }            // +y
  void SetForward(Vec3 forward);

  const Mat4& LocalToWorldMatrix() const {
    Refresh();
    return _localToWorld;
  }
  // Kept until the pose changes: children placed in world space (labels under a canvas, above
  // all) ask for it many times a frame.
  const Mat4& WorldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 local) const { return Vec3(LocalToWorldMatrix() * Vec4(local, 1.0f)); }
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }  // rotation only
  Vec3 InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }
  Vec3 TransformVector(Vec3 local) const;  // rotation and scale

  // Goes up whenever the world pose may have changed (this node, an ancestor or the parent
  // changed) since the stamp was last read. Equal stamps mean the world matrix is the same one.
  // Reading a stamp computes nothing: a node that is only ever watched through its stamps is
  // never recomputed.
  uint32_t PoseStamp() const {
    if (_posePending) SettlePose();
    return _poseStamp;
  }
  // The same, except that this node turning in place (SetLocalRotation to a finite rotation,
  // with a finite local position, from a finite one) does not count: equal stamps mean the world
  // origin (Position(), the matrix's last column) and LossyScale() are the very same floats.
  uint32_t PlaceStamp() const {
    if (_placePending) SettlePlace();
    return _placeStamp;
  }
  // Whether TransformPoint of a zero point is sure to give the very same floats after any turns
  // in place that leave PlaceStamp() where it is now. A turn touches that point only through
  // terms that are zero for a finite pose; they could flip the sign of a coordinate that is -0,
  // or turn into NaN if the turned matrix overflowed. So: no -0 coordinate, and a pose small
  // enough that no turn could overflow it.
  bool OriginSurvivesTurns() const;
  // While a node has watchers, every new number of either of its stamps also counts in its
  // scene's Scene::WatchedPoseChanges(), so a watcher that has read every watched node's stamp
  // knows from one number whether any of them may have moved since.
  void AddWatcher() { ++_watchers; }
  void RemoveWatcher() {
    if (_watchers > 0) --_watchers;
  }

  // Turns by `degrees` about `axis`, the axis taken in this node's own space or in world space.
  void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void Translate(Vec3 offset, Space space = Space::Self);
  void LookAt(Vec3 worldTarget, Vec3 worldUp = kVec3Up);

  // Re-parents this node (null for the scene root). With worldPositionStays the world pose is
  // kept and the local values change; otherwise the local values are kept. A parent that is this
  // node or one of its descendants is refused.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* Parent() const { return _parent; }
  Transform& Root();
  size_t ChildCount() const { return _children.size(); }
  Transform& GetChild(size_t index) const { return *_children.at(index); }
  const std::vector<Transform*>& Children() const { return _children; }
  // Room for `count` children, so nodes re-parented here in play find it ready.
  void ReserveChildren(size_t count) { _children.reserve(count); }
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  Transform* Find(std::string_view path) const;     // "a/b/c" by names below this node
  size_t SiblingIndex() const;

 private:
  friend class GameObject;
  friend class Scene;
  // A turn changes the node's own rotation only; a move changes anything else (position,
  // scale, parent), and whatever an ancestor does is a move for the node.
  enum class Change { Turn, Move };
  void NoteChange(Change change);
  void SettlePose() const;
  void SettlePlace() const;
  void Refresh() const {
    if (_dirty) Recompute();
  }
  void Recompute() const;
  void RefreshRotation() const;

  GameObject& _gameObject;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;

  Vec3 _localPosition{0.0f};
  Quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 _localScale{1.0f};

  // The world values below are stale. A dirty node's descendants are all dirty.
  mutable bool _dirty = true;
  // A change since the stamp was last read, so the next change needs no new number. A node
  // pending its pose stamp has every descendant pending both stamps; reading a stamp settles
  // the ancestors' pose stamps too, which keeps that true at the price of a few extra numbers.
  mutable bool _posePending = true;
  mutable bool _placePending = true;
  uint32_t _poseStamp = 0;
  uint32_t _placeStamp = 0;
  uint32_t _watchers = 0;
  mutable Mat4 _localToWorld{1.0f};
  // Under a parent the world rotation is worked out only when asked for: most readers of a
  // recomputed node want the matrix alone.
  mutable bool _rotationStale = false;
  mutable Quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable Vec3 _worldScale{1.0f};
  mutable bool _inverseValid = false;
  mutable Mat4 _worldToLocal{1.0f};
};

}  // namespace Engine
