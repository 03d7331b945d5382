#pragma once
// A monster's cone in a scene of its own: a cone object carrying the mesh holder, the renderer,
// the view field and its drawer, and helpers that stand walls around it in one line each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"
#include "game/ViewFields/ViewFieldRenderer.h"
#include "game/ViewFields/ViewFieldSettings.h"

namespace ViewFieldsTest {

using Engine::Vec3;

inline constexpr int kWallLayer = 9;
inline constexpr float kAuthoredAlpha = 0.6f;

// Direction of a heading in degrees as the game measures it: 0 along +z, 90 along +x.
inline Vec3 Heading(float degrees) {
  const double r = double(degrees) * 3.14159265358979323846 / 180.0;
  return {float(std::sin(r)), 0.0f, float(std::cos(r))};
}

inline void ExpectNear(Vec3 actual, Vec3 expected, float tol, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

struct ConeScene {
  Engine::Scene Scene;
  Engine::PhysicsWorld& World = Scene.System<Engine::PhysicsWorld>();
  Engine::MaterialPtr Authored = std::make_shared<Engine::Material>(
      "Cone", Engine::ShaderKind::Transparent, Engine::Rgba(1.0f, 0.9f, 0.2f, kAuthoredAlpha));
  Engine::GameObject& Cone = Scene.CreateObject("Monster cone");
  ViewFields::ViewFieldRenderer* ViewField = nullptr;
  ViewFields::ViewFieldDrawer* Drawer = nullptr;

  explicit ConeScene(const ViewFields::ViewFieldSettings& settings = DefaultSettings(),
                     Vec3 position = {0.0f, 0.5f, 0.0f}, float yaw = 0.0f) {
    Cone.GetTransform().SetPosition(position);
    Cone.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
    Cone.AddComponent<Engine::MeshFilter>();
    Cone.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(Authored);
    ViewField = &Cone.AddComponent<ViewFields::ViewFieldRenderer>();
    ViewField->Init(settings);
    Drawer = &Cone.AddComponent<ViewFields::ViewFieldDrawer>();
    Drawer->SetViewField(ViewField);
  }

  static ViewFields::ViewFieldSettings DefaultSettings() {
    ViewFields::ViewFieldSettings s;
    s.ObstacleMask = Engine::LayerSet::Of(kWallLayer);
    return s;
  }

  // A box standing on the floor, `yaw` degrees about y.
  Engine::BoxCollider& Wall(Vec3 center, Vec3 size, float yaw = 0.0f, int layer = kWallLayer) {
    Engine::GameObject& go = Scene.CreateObject("Wall");
    go.SetLayer(layer);
    go.GetTransform().SetPosition(center);
    go.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
    auto& box = go.AddComponent<Engine::BoxCollider>();
    box.SetSize(size);
    return box;
  }

  void Frames(int count, double seconds = 0.02) {
    for (int i = 0; i < count; ++i) Scene.Frame(seconds);
  }

  const Engine::Mesh& Mesh() const { return *ViewField->GetMesh(); }
};

// The cone's mesh data as the plainest form of the pipeline gives it for the pose now: the
// single prepare job, every ray cast on its own, the single calculation job.
struct ReferenceFan {
  std::vector<Vec3> Vertices;
  std::vector<int32_t> Triangles;
};
inline ReferenceFan ReferenceMeshData(const ViewFields::ViewFieldRenderer& viewField,
                                      const Engine::PhysicsWorld& world) {
  const ViewFields::ViewFieldRenderer::Data data(viewField);
  const int r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);
  std::vector<Engine::RaycastCommand> commands(rays);
  ViewFields::ViewFieldRaycastsPrepareJob({&data, 1}, commands, r).Execute(0);
  std::vector<Engine::RaycastHit> hits(rays);
  for (size_t i = 0; i < rays; ++i)
    world.Raycast(commands[i].Origin, commands[i].Direction, commands[i].Distance, hits[i],
                  commands[i].LayerMask);
  ReferenceFan fan{std::vector<Vec3>(rays + 1), std::vector<int32_t>(3 * rays - 3)};
  ViewFields::ViewFieldCalculationsJob({&data, 1}, hits, commands, fan.Triangles, fan.Vertices, r,
                                       r + 1, 3 * r - 3)
      .Execute(0);
  return fan;
}
inline ReferenceFan ReferenceMeshData(ConeScene& s) {
  return ReferenceMeshData(*s.ViewField, s.World);
}

}  // namespace ViewFieldsTest
