#include "engine/Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/Core/GameObject.h"
#include "engine/Math/MathUtil.h"

namespace Engine {

namespace {

bool Finite(Quat q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void Transform::NoteChange(Change change) {
  if (change == Change::Move && !_placePending) {
    _placePending = true;
    ++_placeStamp;
    if (_watchers > 0) _gameObject.NoteWatchedPoseChange();
  }
  // Dirty and pending: every descendant is too, so the walk ends here.
  if (_dirty && _posePending) return;
  _dirty = true;
  _inverseValid = false;
  if (!_posePending) {
    _posePending = true;
    ++_poseStamp;
    if (_watchers > 0) _gameObject.NoteWatchedPoseChange();
  }
  for (Transform* c : _children) c->NoteChange(Change::Move);
}

void Transform::SettlePose() const {
  _posePending = false;
  for (const Transform* a = _parent; a && a->_posePending; a = a->_parent) a->_posePending = false;
}

void Transform::SettlePlace() const {
  _placePending = false;
  for (const Transform* a = _parent; a && a->_posePending; a = a->_parent) a->_posePending = false;
}

bool Transform::OriginSurvivesTurns() const {
  // A turned rotation column has entries of at most a few times the local scale, times the
  // parent's largest entry: far from overflowing below these bounds.
  constexpr float kLimit = 1e15f;
  auto small = [](float v) { return std::fabs(v) <= kLimit; };  // false for NaN
  const Mat4& m = LocalToWorldMatrix();
  for (int k = 0; k < 3; ++k)
    if (m[3][k] == 0.0f || !small(m[3][k])) return false;
  for (int k = 0; k < 3; ++k)
    if (!small(_localScale[k]) || !small(_localPosition[k])) return false;
  if (_parent) {
    const Mat4& p = _parent->LocalToWorldMatrix();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (!small(p[c][r])) return false;
  }
  return true;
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
  NoteChange(Change::Move);
}

void Transform::SetLocalRotation(Quat local) {
  const bool wasFinite = Finite(_localRotation);
  _localRotation = glm::normalize(local);
  // The world origin of a finite pose is the position plus zero terms, whatever the rotation;
  // anything not finite may leave NaN in it, which a turn can change.
  NoteChange(wasFinite && Finite(_localRotation) && Finite(_localPosition) ? Change::Turn
                                                                           : Change::Move);
}

Vec3 Transform::LocalEulerAngles() const { return Math::ToEuler(_localRotation); }
void Transform::SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Math::FromEuler(degrees)); }

void Transform::SetLocalScale(Vec3 scale) {
  _localScale = scale;
  NoteChange(Change::Move);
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
  // Forces a walk of the whole subtree and new stamps everywhere.
  _dirty = false;
  _posePending = false;
  _placePending = false;
  NoteChange(Change::Move);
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
