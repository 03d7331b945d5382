#include "engine/Core/Transform.h"

#include <algorithm>
#include <string_view>

#include "engine/Core/GameObject.h"
#include "engine/Math/MathUtil.h"

namespace Engine {

void Transform::MarkDirty() {
  if (_dirty) {
    // Children of a dirty node were marked when it became dirty and cannot have been refreshed
    // since without refreshing it.
    return;
  }
  _dirty = true;
  _inverseValid = false;
  ++_poseStamp;
  if (_watchers > 0) _gameObject.NoteWatchedPoseChange();
  for (Transform* c : _children) c->MarkDirty();
}

void Transform::Recompute() const {
  const Mat4 local = glm::translate(Mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                     glm::scale(Mat4(1.0f), _localScale);
  if (_parent) {
    _parent->Refresh();
    _localToWorld = _parent->_localToWorld * local;
    _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
    _worldScale = _parent->_worldScale * _localScale;
  } else {
    _localToWorld = local;
    _worldRotation = _localRotation;
    _worldScale = _localScale;
  }
  _dirty = false;
}

void Transform::SetPosition(Vec3 world) {
  if (_parent) {
    SetLocalPosition(Vec3(_parent->WorldToLocalMatrix() * Vec4(world, 1.0f)));
  } else {
    SetLocalPosition(world);
  }
}

void Transform::SetRotation(Quat world) {
  if (_parent) {
    SetLocalRotation(glm::normalize(glm::inverse(_parent->Rotation()) * world));
  } else {
    SetLocalRotation(world);
  }
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
  SetRotation(rotation);
  SetPosition(world);
}

Vec3 Transform::EulerAngles() const { return Math::ToEuler(Rotation()); }
void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(Math::FromEuler(degrees)); }


void Transform::SetLocalPosition(Vec3 local) {
  _localPosition = local;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat local) {
  _localRotation = glm::normalize(local);
  MarkDirty();
}

Vec3 Transform::LocalEulerAngles() const { return Math::ToEuler(_localRotation); }
void Transform::SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Math::FromEuler(degrees)); }

void Transform::SetLocalScale(Vec3 scale) {
  _localScale = scale;
  MarkDirty();
}

void Transform::SetForward(Vec3 forward) { SetRotation(Math::LookRotation(forward, kVec3Up)); }

const Mat4& Transform::WorldToLocalMatrix() const {
  const Mat4& toWorld = LocalToWorldMatrix();
  if (!_inverseValid) {
    _worldToLocal = glm::inverse(toWorld);
    _inverseValid = true;
  }
  return _worldToLocal;
}


Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(WorldToLocalMatrix() * Vec4(world, 1.0f));
}

Vec3 Transform::TransformVector(Vec3 local) const {
  return Vec3(LocalToWorldMatrix() * Vec4(local, 0.0f));
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
  const Quat turn = Math::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(_localRotation * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
  const Quat turn = Math::FromEuler(eulerDegrees);
  if (space == Space::Self) {
    SetLocalRotation(_localRotation * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Translate(Vec3 offset, Space space) {
  SetPosition(Position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
  const Vec3 dir = worldTarget - Position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(Math::LookRotation(dir, worldUp));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

size_t Transform::SiblingIndex() const {
  if (!_parent) return 0;
  const auto& sib = _parent->_children;
  return size_t(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* c : current->_children) {
      if (c->_gameObject.Name() == name) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && parent->IsChildOf(*this)) return;
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  if (_parent) std::erase(_parent->_children, this);
  _parent = parent;
  if (_parent) _parent->_children.push_back(this);
  _dirty = false;  // force MarkDirty to walk the subtree
  MarkDirty();
  if (worldPositionStays) {
    SetRotation(worldRot);
    SetPosition(worldPos);
    if (_parent) {
      const Vec3 ps = _parent->LossyScale();
      SetLocalScale({ps.x != 0.0f ? worldScale.x / ps.x : worldScale.x,
                     ps.y != 0.0f ? worldScale.y / ps.y : worldScale.y,
                     ps.z != 0.0f ? worldScale.z / ps.z : worldScale.z});
    } else {
      SetLocalScale(worldScale);
    }
  }
  _gameObject.OnParentChanged();
}

}  // namespace Engine
