#pragma once
// A small authored course for the navigation tests: a 20 x 20 m floor whose top is at y = 0 and
// a 1 m thick wall along z = 0 from x = -10 to x = 6, leaving a 4 m gap at the +x end.
#include <gtest/gtest.h>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavigationSystem.h"

namespace Engine::NavTest {

inline NavMeshSource& AddBox(Scene& scene, const char* name, Vec3 center, Vec3 size,
                             NavMeshSourceRole role, Transform* parent = nullptr) {
  GameObject& go = scene.CreateObject(name, parent);
  go.GetTransform().SetPosition(center);
  NavMeshSource& s = go.AddComponent<NavMeshSource>();
  s.SetBox(Vec3(0.0f), size, role);
  return s;
}

class NavScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsoleEnabled(false);
    _floor = &AddBox(_scene, "Floor", Vec3(0.0f, -0.1f, 0.0f), Vec3(20.0f, 0.2f, 20.0f),
                     NavMeshSourceRole::Walkable);
    _wall = &AddBox(_scene, "Wall", Vec3(-2.0f, 1.0f, 0.0f), Vec3(16.0f, 2.0f, 1.0f),
                    NavMeshSourceRole::Obstacle);
  }

  NavigationSystem& Nav() { return _scene.System<NavigationSystem>(); }
  bool Build() { return Nav().Build(_settings); }

  NavMeshAgent& AddAgent(const char* name, Vec3 position) {
    GameObject& go = _scene.CreateObject(name);
    go.GetTransform().SetPosition(position);
    return go.AddComponent<NavMeshAgent>();
  }

  // Runs frames of `dt` until `done` holds or `maxSeconds` pass; true if it held.
  template <typename Done>
  bool RunUntil(Done done, float maxSeconds, float dt = 0.02f) {
    for (float t = 0.0f; t < maxSeconds; t += dt) {
      _scene.Frame(dt);
      if (done()) return true;
    }
    return false;
  }

  bool OnMesh(Vec3 p, float tolerance = 0.15f) {
    NavMeshHit hit;
    return Nav().SamplePosition(p, hit, tolerance);
  }

  Scene _scene;
  NavMeshBuildSettings _settings;
  NavMeshSource* _floor = nullptr;
  NavMeshSource* _wall = nullptr;
};

}  // namespace Engine::NavTest
