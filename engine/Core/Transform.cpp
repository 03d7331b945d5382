#include "engine/Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/Core/GameObject.h"
#include "engine/Math/MathUtil.h"

namespace Engine {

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

namespace {

// Four lanes at once: every lane sees the very multiplications and additions, in the very
// order, that glm's translate, mat4_cast, scale and matrix product do one float at a time, so
// the matrix has the same bits.
using Lanes = float __attribute__((vector_size(16)));

Lanes Splat(float v) {
  return Lanes{v, v, v, v};
}

Lanes Load(const Vec4& v) {
  Lanes out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

void Store(Lanes v, Vec4& out) {
  std::memcpy(&out, &v, sizeof v);
}

// glm's a * b: each column is a[0] * b[j][0] + a[1] * b[j][1] + a[2] * b[j][2] + a[3] * b[j][3],
// summed from the left.
void Product(const Lanes (&a)[4], const Lanes (&b)[4], Lanes (&out)[4]) {
  for (int j = 0; j < 4; ++j)
    out[j] = a[0] * Splat(b[j][0]) + a[1] * Splat(b[j][1]) + a[2] * Splat(b[j][2]) +
             a[3] * Splat(b[j][3]);
}

// Whether every float of a rotation before and after a turn and of the position is finite: a
// zero times each is zero then, and NaN otherwise.
bool AllFinite(const Quat& before, const Quat& after, Vec3 position) {
  Lanes a;
  Lanes b;
  std::memcpy(&a, &before, sizeof a);
  std::memcpy(&b, &after, sizeof b);
  const Lanes zero{};
  const Lanes sum = a * zero + b * zero + Lanes{position.x, position.y, position.z, 0.0f} * zero;
  const auto same = sum == zero;
  return (same[0] & same[1] & same[2] & same[3]) != 0;
}

}  // namespace

bool Transform::OriginSurvivesTurns() const {
  // A turned rotation column has entries of at most a few times the local scale, times the
  // parent's largest entry: far from overflowing below these bounds.
  constexpr float kLimit = 1e15f;
  auto small = [](float v) { return std::fabs(v) <= kLimit; };  // false for NaN
  // A point's coordinate is (three zero terms) + the origin's: a turn can only flip the sign of
  // a -0 there, as +0 plus any zero is +0. (A finite pose never has a -0 origin coordinate.)
  const Mat4& m = LocalToWorldMatrix();
  for (int k = 0; k < 3; ++k)
    if ((m[3][k] == 0.0f && std::signbit(m[3][k])) || !small(m[3][k])) return false;
  for (int k = 0; k < 3; ++k)
    if (!small(_localScale[k]) || !small(_localPosition[k])) return false;
  if (_parent) {
    // All sixteen entries at once, a column a time; NaN fails both comparisons.
    const Mat4& p = _parent->LocalToWorldMatrix();
    const Lanes high = Splat(kLimit);
    const Lanes low = Splat(-kLimit);
    auto within = [&](int c) {
      const Lanes column = Load(p[c]);
      return (column <= high) & (column >= low);
    };
    const auto all = within(0) & within(1) & within(2) & within(3);
    if ((all[0] & all[1] & all[2] & all[3]) == 0) return false;
  }
  return true;
}

void Transform::Recompute() const {
  // translate(Mat4(1), p) * mat4_cast(q) * scale(Mat4(1), s), as glm composes it.
  const Lanes unit[4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f},
                         {0.0f, 0.0f, 1.0f, 0.0f},
                         {0.0f, 0.0f, 0.0f, 1.0f}};
  const Vec3 p = _localPosition;
  const Lanes translate[4] = {
      unit[0], unit[1], unit[2],
      unit[0] * Splat(p.x) + unit[1] * Splat(p.y) + unit[2] * Splat(p.z) + unit[3]};
  const glm::mat3 r = glm::mat3_cast(_localRotation);
  const Lanes rotate[4] = {{r[0][0], r[0][1], r[0][2], 0.0f},
                           {r[1][0], r[1][1], r[1][2], 0.0f},
                           {r[2][0], r[2][1], r[2][2], 0.0f},
                           unit[3]};
  const Vec3 s = _localScale;
  const Lanes scale[4] = {unit[0] * Splat(s.x), unit[1] * Splat(s.y), unit[2] * Splat(s.z),
                          unit[3]};
  Lanes turned[4];
  Product(translate, rotate, turned);
  Lanes local[4];
  Product(turned, scale, local);
  Lanes world[4];
  if (_parent) {
    _parent->Refresh();
    Lanes parent[4];
    for (int j = 0; j < 4; ++j) parent[j] = Load(_parent->_localToWorld[j]);
    Product(parent, local, world);
    _rotationStale = true;
    _worldScale = _parent->_worldScale * _localScale;
  } else {
    for (int j = 0; j < 4; ++j) world[j] = local[j];
    _worldRotation = _localRotation;
    _rotationStale = false;
    _worldScale = _localScale;
  }
  for (int j = 0; j < 4; ++j) Store(world[j], _localToWorld[j]);
  _dirty = false;
}

void Transform::RefreshRotation() const {
  _worldRotation = glm::normalize(_parent->Rotation() * _localRotation);
  _rotationStale = false;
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

Vec3 Transform::EulerAngles() const {
  return Math::ToEuler(Rotation());
}
void Transform::SetEulerAngles(Vec3 degrees) {
  SetRotation(Math::FromEuler(degrees));
}

void Transform::SetLocalPosition(Vec3 local) {
  _localPosition = local;
  NoteChange(Change::Move);
}

void Transform::SetLocalRotation(Quat local) {
  const Quat before = _localRotation;
  _localRotation = glm::normalize(local);
  // The world origin of a finite pose is the position plus zero terms, whatever the rotation;
  // anything not finite may leave NaN in it, which a turn can change. With the place stamp
  // pending already, the kind of change makes no difference.
  const bool move = !_placePending && !AllFinite(before, _localRotation, _localPosition);
  NoteChange(move ? Change::Move : Change::Turn);
}

Vec3 Transform::LocalEulerAngles() const {
  return Math::ToEuler(_localRotation);
}
void Transform::SetLocalEulerAngles(Vec3 degrees) {
  SetLocalRotation(Math::FromEuler(degrees));
}

void Transform::SetLocalScale(Vec3 scale) {
  _localScale = scale;
  NoteChange(Change::Move);
}

void Transform::SetForward(Vec3 forward) {
  SetRotation(Math::LookRotation(forward, kVec3Up));
}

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
