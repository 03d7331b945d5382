#pragma once
// Vector, quaternion and matrix types of the runtime. Y is up, units are metres.
// Rotation about +y by +90 degrees turns +z into +x: yaw 0 faces +z, yaw 90 faces +x.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kVec3Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVec3One{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kVec3Up{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kVec3Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kVec3Right{1.0f, 0.0f, 0.0f};

inline Quat QuatIdentity() {
  return Quat{1.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace Engine
