#pragma once
// Geometric helpers that the game relies on with exact conventions. Angles are in degrees.
#include "engine/Math/Vec.h"

namespace Engine::Math {

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// Rotation of `degrees` about `axis` (need not be normalised; a zero axis gives identity).
Quat AngleAxis(float degrees, Vec3 axis);

// Rotation whose +z points along `forward` and whose +y is as close to `up` as possible.
// A zero forward gives identity; a forward parallel to up picks a stable perpendicular.
Quat LookRotation(Vec3 forward, Vec3 up = kVec3Up);

// Euler angles in degrees applied z first, then x, then y (q = Ry * Rx * Rz).
Quat FromEuler(Vec3 degrees);
// Inverse of FromEuler; each component normalised to [0, 360).
Vec3 ToEuler(Quat q);
// ToEuler(q).y, the same bits, without working out the other two (a third of the cost).
float ToHeading(Quat q);

// Angle between two vectors in degrees, in [0, 180]; 0 when either is (near) zero.
float Angle(Vec3 a, Vec3 b);
// Signed angle from a to b about `axis`, in (-180, 180].
float SignedAngle(Vec3 a, Vec3 b, Vec3 axis);

// Spherical interpolation of two positions as vectors from the origin: the direction turns from
// a's toward b's by t of the angle between them, the length goes linearly from |a| to |b|.
// t is clamped to [0, 1].
Vec3 Slerp(Vec3 a, Vec3 b, float t);
// Quaternion spherical interpolation along the shorter arc; t clamped to [0, 1].
Quat Slerp(Quat a, Quat b, float t);

Vec3 Lerp(Vec3 a, Vec3 b, float t);
float Lerp(float a, float b, float t);
float Clamp01(float v);
float InverseLerp(float a, float b, float v);
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 Normalized(Vec3 v);  // zero for a (near) zero vector, never NaN

// Nearest integer with exact halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
// NaN gives 0; values beyond the int range saturate.
int RoundToInt(float v);
int RoundToInt(double v);
int FloorToInt(float v);
int CeilToInt(float v);

bool Approximately(float a, float b);

}  // namespace Engine::Math
