/*
 * Turns a camera's pose and lens settings into view and projection matrices, and maps points
 * between world and pixels. Both directions take their vertical angle from VerticalFieldOfView, so
 * drawing, labels and picking rays agree. The const methods fill mutable caches, checked by
 * comparing the inputs they were made from, so setters need not invalidate anything.
 */
#include "engine/Render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "engine/Render/RenderRegistry.h"

namespace Engine {

namespace {
// One bad side replaces both: 1920 x 0 becomes 1 x 1, which keeps the aspect divisions finite.
Vec2 SaneViewport(Vec2 v) {
  const bool ok = std::isfinite(v.x) && std::isfinite(v.y) && v.x > 0.0f && v.y > 0.0f;
  return ok ? v : Vec2{1.0f, 1.0f};
}
}  // namespace

void Camera::SetFieldOfView(float degrees) {
  // std::clamp would let a NaN through, so a non-finite value leaves the old setting in place.
  if (!std::isfinite(degrees)) return;
  _fieldOfView = std::clamp(degrees, 1.0f, 179.0f);
}

void Camera::SetMinHorizontalFieldOfView(float degrees) {
  if (!std::isfinite(degrees)) return;
  _minHorizontalFieldOfView = std::clamp(degrees, 0.0f, 179.0f);
}

float Camera::VerticalFieldOfView(Vec2 viewportPixels) const {
  if (!(_minHorizontalFieldOfView > 0.0f)) return _fieldOfView;
  const Vec2 v = SaneViewport(viewportPixels);
  const float halfWide = std::tan(_minHorizontalFieldOfView * Math::kDegToRad * 0.5f);
  // Goes from the horizontal half angle to the vertical one through the aspect. A minimum of 60 on
  // 1000 x 2000 needs about 98 degrees and overrides a field of view of 60; on 2000 x 1000 it
  // needs about 32 and changes nothing.
  const float needed = 2.0f * std::atan(halfWide * v.y / v.x) * Math::kRadToDeg;
  return std::clamp(std::max(_fieldOfView, needed), 1.0f, 179.0f);
}

void Camera::SetClipPlanes(float nearClip, float farClip) {
  if (!std::isfinite(nearClip) || !std::isfinite(farClip)) return;
  _near = std::max(nearClip, 1e-4f);
  // Keeps far beyond near, so the projection never divides by a zero depth range: near 5 with far
  // 2 gives far 5.005.
  _far = std::max(farClip, _near * 1.001f);
}

Mat4 Camera::ProjectionMatrix(Vec2 viewportPixels) const {
  const Vec2 v = SaneViewport(viewportPixels);
  // Every label placed on screen asks for it, and the angles behind it cost three tangent calls.
  const ProjectionKey key{v, _fieldOfView, _minHorizontalFieldOfView, _near, _far};
  if (!_projectionValid || !(key == _projectionKey)) {
    _projection =
        glm::perspective(VerticalFieldOfView(v) * Math::kDegToRad, v.x / v.y, _near, _far);
    _projectionKey = key;
    _projectionValid = true;
  }
  return _projection;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const Vec3 eye = t.Position();
  const Vec3 right = t.Right();
  const Vec3 up = t.Up();
  const Vec3 forward = t.Forward();
  Mat4 view{1.0f};
  // Rows right, up and -forward; glm is column-major.
  for (int c = 0; c < 3; ++c) {
    view[c][0] = right[c];
    view[c][1] = up[c];
    view[c][2] = -forward[c];
  }
  // The translation is the eye expressed in the rotated axes, negated. Forward's row is already
  // negated, so its sign flips back: an eye at z = -10 looking along +z puts the world origin at
  // view z = -10.
  view[3][0] = -glm::dot(right, eye);
  view[3][1] = -glm::dot(up, eye);
  view[3][2] = glm::dot(forward, eye);
  return view;
}

Mat4 Camera::ViewProjectionMatrix(Vec2 viewportPixels) const {
  return ProjectionMatrix(viewportPixels) * ViewMatrix();
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 viewportPixels) const {
  const Vec2 v = SaneViewport(viewportPixels);
  // Labels ask once each per frame from the same camera: the product is made once per change,
  // and while the pose and the lens stay the same even the view need not be made again.
  const uint32_t pose = GetTransform().PoseStamp();
  const ProjectionKey key{v, _fieldOfView, _minHorizontalFieldOfView, _near, _far};
  if (!_screenValid || pose != _screenPose || !(key == _screenKey)) {
    const Mat4 view = ViewMatrix();
    const Mat4 projection = ProjectionMatrix(v);
    // A new stamp or key can still yield equal matrices; then the old product stands and only the
    // values below are refreshed.
    if (!_viewProjectionValid || view != _viewOfProduct || projection != _projectionOfProduct) {
      _viewOfProduct = view;
      _projectionOfProduct = projection;
      _viewProjection = projection * view;
      _viewProjectionValid = true;
    }
    // The view's third row is the forward negated (exactly), so it need not be asked for again.
    _screenForward = Vec3{-view[0][2], -view[1][2], -view[2][2]};
    _screenEye = GetTransform().Position();
    _screenPose = pose;
    _screenKey = key;
    _screenValid = true;
  }
  const Vec4 clip = _viewProjection * Vec4(world, 1.0f);
  const float depth = glm::dot(world - _screenEye, _screenForward);
  // The point lies in the camera's own plane, where the divide has no usable result; the
  // viewport's centre stands in.
  if (std::fabs(clip.w) < 1e-12f) return {v.x * 0.5f, v.y * 0.5f, depth};
  const float nx = clip.x / clip.w;
  const float ny = clip.y / clip.w;
  return {(nx * 0.5f + 0.5f) * v.x, (ny * 0.5f + 0.5f) * v.y, depth};
}

CameraRay Camera::ScreenPointToRay(Vec2 screen, Vec2 viewportPixels) const {
  const Vec2 v = SaneViewport(viewportPixels);
  const Transform& t = GetTransform();
  // Half the height of the view one unit ahead. At 90 degrees on 200 x 100 the halves are 1 and 2,
  // so pixel (200, 50) gives forward + 2 * right before normalizing.
  const float halfHeight = std::tan(VerticalFieldOfView(v) * Math::kDegToRad * 0.5f);
  const float halfWidth = halfHeight * v.x / v.y;
  const float nx = screen.x / v.x * 2.0f - 1.0f;
  const float ny = screen.y / v.y * 2.0f - 1.0f;
  const Vec3 dir = t.Forward() + t.Right() * (nx * halfWidth) + t.Up() * (ny * halfHeight);
  return {t.Position(), Math::Normalized(dir)};
}

void Camera::OnEnable() {
  GetScene().System<RenderRegistry>().Add(*this);
}

void Camera::OnDisable() {
  GetScene().System<RenderRegistry>().Remove(*this);
}

}  // namespace Engine
