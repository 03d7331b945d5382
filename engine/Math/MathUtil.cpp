/*
 * Rotation, vector and rounding helpers built on glm, converting between the callers' degrees and
 * glm's radians. Directions are tested for near zero length before being divided by it, and
 * cosines are clamped before acos, where rounding past 1 would give NaN. FromEuler, ToEuler and
 * ToHeading share one Y-X-Z order and have to change together.
 */
#include "engine/Math/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/euler_angles.hpp>
#include <limits>

namespace Engine::Math {

Quat AngleAxis(float degrees, Vec3 axis) {
  const float len = glm::length(axis);
  // The negated comparison also sends a NaN length to the identity.
  if (!(len > 1e-12f)) return QuatIdentity();
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float flen = glm::length(forward);
  if (!(flen > 1e-12f)) return QuatIdentity();
  const Vec3 z = forward / flen;
  Vec3 x = glm::cross(up, z);
  float xlen = glm::length(x);
  // A zero up lands here too. Forward (0, 1, 0) has z.x = 0, so right is crossed with it and x
  // becomes (0, 0, 1).
  if (!(xlen > 1e-6f)) {
    // Forward parallel to up: any right vector works, pick one that stays continuous for +-y.
    x = glm::cross(std::abs(z.x) < 0.9f ? kVec3Right : kVec3Forward, z);
    xlen = glm::length(x);
  }
  x /= xlen;
  const Vec3 y = glm::cross(z, x);
  // The columns are where the x, y and z axes end up; the cross product order keeps them
  // right-handed, as quat_cast needs.
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

Quat FromEuler(Vec3 degrees) {
  const glm::mat4 m =
      glm::eulerAngleYXZ(degrees.y * kDegToRad, degrees.x * kDegToRad, degrees.z * kDegToRad);
  return glm::normalize(glm::quat_cast(m));
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // Adding 360 to a tiny negative such as -1e-6 rounds to exactly 360 in float, which is outside
  // the half-open range.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 ToEuler(Quat q) {
  const glm::mat4 m = glm::mat4_cast(glm::normalize(q));
  float y = 0, x = 0, z = 0;
  glm::extractEulerAngleYXZ(m, y, x, z);
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

float ToHeading(Quat q) {
  // extractEulerAngleYXZ's first angle, from the same matrix.
  const glm::mat4 m = glm::mat4_cast(glm::normalize(q));
  return Wrap360(std::atan2(m[2][0], m[2][2]) * kRadToDeg);
}

float Angle(Vec3 a, Vec3 b) {
  // In double, the product of two squared float lengths neither overflows nor vanishes where float
  // would.
  const double denom = std::sqrt(double(glm::dot(a, a)) * double(glm::dot(b, b)));
  if (denom < 1e-15) return 0.0f;
  const double c = std::clamp(double(glm::dot(a, b)) / denom, -1.0, 1.0);
  return float(std::acos(c) * 57.29577951308232);
}

float SignedAngle(Vec3 a, Vec3 b, Vec3 axis) {
  const float unsignedAngle = Angle(a, b);
  const float s = glm::dot(axis, glm::cross(a, b));
  // Opposite vectors have a zero cross product and stay positive, hence 180 and not -180.
  return s < 0.0f ? -unsignedAngle : unsignedAngle;
}

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  const float la = glm::length(a);
  const float lb = glm::length(b);
  if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
  const Vec3 da = a / la;
  const Vec3 db = b / lb;
  const float length = la + (lb - la) * t;
  const float cosTheta = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
  const float theta = std::acos(cosTheta);
  // Nearly equal directions have a cross product too short to give a reliable axis, so they are
  // blended and renormalised.
  if (theta < 1e-5f) return glm::normalize(Lerp(da, db, t)) * length;
  Vec3 axis = glm::cross(da, db);
  if (glm::length(axis) < 1e-6f) {
    // Opposite directions: turn about any axis perpendicular to a.
    axis = glm::cross(da, std::abs(da.y) < 0.9f ? kVec3Up : kVec3Right);
  }
  const Quat turn = glm::angleAxis(theta * t, glm::normalize(axis));
  return (turn * da) * length;
}

Quat Slerp(Quat a, Quat b, float t) {
  return glm::normalize(glm::slerp(a, b, Clamp01(t)));
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
float Clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  const float len = glm::length(v);
  if (len > maxLength && len > 0.0f) return v * (maxLength / len);
  return v;
}

Vec3 Normalized(Vec3 v) {
  const float len = glm::length(v);
  if (!(len > 1e-5f)) return kVec3Zero;
  return v / len;
}

template <typename F>
static int SaturateToInt(F r) {
  if (std::isnan(r)) return 0;
  // The limits are tested first because casting an out-of-range value to int is undefined. Callers
  // pass double, which holds both limits exactly.
  if (r >= F(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= F(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int RoundToInt(float v) {
  // nearbyint follows the current rounding mode; the default one sends halves to even.
  return SaturateToInt(std::nearbyint(double(v)));
}
int RoundToInt(double v) {
  return SaturateToInt(std::nearbyint(v));
}
int FloorToInt(float v) {
  return SaturateToInt(std::floor(double(v)));
}
int CeilToInt(float v) {
  return SaturateToInt(std::ceil(double(v)));
}

bool Approximately(float a, float b) {
  // The tolerance is relative above magnitude 8 and a fixed 8e-6 below it: near 1000 it is 0.001,
  // while 0 and 0.00001 already differ.
  return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f * 8.0f);
}

}  // namespace Engine::Math
