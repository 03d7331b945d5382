#include "game/ViewFields/ViewFieldCulling.h"

#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/UI/Screen.h"

namespace ViewFields {

namespace {

// The cone's mesh sits a little above the floor and its rays end at walls up to this far past
// the reach the settings give (the last cell's wall thickness); the margin keeps a cone whose
// tip just enters the picture from popping in a frame late.
constexpr float kMargin = 1.0f;

}  // namespace

bool SphereMayBeSeen(const Engine::Mat4& m, Engine::Vec3 centre, float radius) {
  // Each clip plane is the fourth row of the matrix plus or minus one of the first three.
  const Engine::Vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const Engine::Vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const Engine::Vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const Engine::Vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
  const Engine::Vec4 planes[6] = {row3 + row0, row3 - row0, row3 + row1,
                                  row3 - row1, row3 + row2, row3 - row2};
  for (const Engine::Vec4& p : planes) {
    const Engine::Vec3 normal{p.x, p.y, p.z};
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!std::isfinite(length) || !std::isfinite(p.w)) return true;
    if (length <= 0.0f) continue;
    const float distance =
        (normal.x * centre.x + normal.y * centre.y + normal.z * centre.z + p.w) / length;
    if (distance < -radius) return false;
  }
  return true;
}

bool ConeMayBeSeen(Engine::Scene& scene, Engine::Vec3 origin, float reach) {
  const Engine::Camera* camera = scene.System<Engine::RenderRegistry>().MainCamera();
  if (!camera || !camera->GetGameObject().ActiveInHierarchy()) return true;
  const Engine::Mat4 viewProjection =
      camera->ViewProjectionMatrix(scene.System<Engine::Screen>().Size());
  const float radius = std::isfinite(reach) && reach > 0.0f ? reach + kMargin : kMargin;
  return SphereMayBeSeen(viewProjection, origin, radius);
}

}  // namespace ViewFields
