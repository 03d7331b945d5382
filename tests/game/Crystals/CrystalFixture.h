#pragma once
// A scene with a pool manager holding the three crystal kinds, built the way the authored
// templates are: a maze crystal with a trigger and a looping sparkle, a drop crystal with a solid
// sphere, a free body, a trail and a sparkle, and a one-shot take effect. Frames are one physics
// step long unless a test says otherwise.
#include <memory>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Template.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Trail.h"
#include "game/Mazes/Crystals/CrystalTakeEffect.h"
#include "game/Mazes/Crystals/DropCrystal.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Pooling/PoolManager.h"

namespace CrystalTest {

inline constexpr int kFlyingLayer = 0;
inline constexpr int kCollectingLayer = 14;
inline constexpr int kCollectorLayer = 10;

struct DropSettings {
  float minRadius = 5.5f;
  float maxRadius = 8.5f;
  float minHeightModifier = 0.0f;
  float maxHeightModifier = 0.5f;
};

// The dropper's authored arc.
inline Engine::FloatCurve HeightCurve() {
  return Engine::FloatCurve::Smooth({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.3f}});
}

inline Engine::ParticleSystem::Settings Sparkle() {
  Engine::ParticleSystem::Settings s;
  s.looping = true;
  s.emissionRate = 20.0f;
  s.startLifetime = {0.4f, 0.4f};
  return s;
}

inline Engine::ParticleSystem::Settings Burst(float lifetime) {
  Engine::ParticleSystem::Settings s;
  s.duration = 0.1f;
  s.emissionRate = 0.0f;
  s.bursts = {{0.0f, 12}};
  s.startLifetime = {lifetime, lifetime};
  return s;
}

struct CrystalScene {
  Engine::Scene scene;
  double frameSeconds = 0.02;
  Engine::Vec3 mazeCrystalScale{1.0f};
  DropSettings drop;
  std::unique_ptr<Engine::Template> mazeTemplate;
  std::unique_ptr<Engine::Template> dropTemplate;
  std::unique_ptr<Engine::Template> effectTemplate;
  Engine::GameObject* poolNode = nullptr;
  Pooling::PoolManager* pools = nullptr;

  CrystalScene() { Engine::Log::SetConsoleEnabled(false); }
  ~CrystalScene() { Engine::Log::SetConsoleEnabled(true); }

  void Build(int poolSize = 2) {
    Engine::PhysicsWorld& world = scene.System<Engine::PhysicsWorld>();
    world.SetLayerCollision(kCollectorLayer, kFlyingLayer, false);
    world.SetLayerCollision(kCollectorLayer, kCollectingLayer, true);

    const Engine::Vec3 scale = mazeCrystalScale;
    mazeTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::MazeCrystal>>(
        "MazeCrystal", [scale](Engine::Scene& sc) -> Mazes::Crystals::MazeCrystal& {
          Engine::GameObject& go = sc.CreateObject("MazeCrystal");
          go.SetLayer(kCollectingLayer);
          go.GetTransform().SetLocalScale(scale);
          auto& crystal = go.AddComponent<Mazes::Crystals::MazeCrystal>();
          go.AddComponent<Engine::SphereCollider>().SetTrigger(true);
          auto& sparkle = go.AddComponent<Engine::ParticleSystem>();
          sparkle.SetSettings(Sparkle());
          crystal.SetParticles(&sparkle);
          return crystal;
        });
    const DropSettings d = drop;
    dropTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::DropCrystal>>(
        "DropCrystal", [d](Engine::Scene& sc) -> Mazes::Crystals::DropCrystal& {
          Engine::GameObject& go = sc.CreateObject("DropCrystal");
          auto& crystal = go.AddComponent<Mazes::Crystals::DropCrystal>();
          go.AddComponent<Engine::SphereCollider>().SetRadius(0.3f);
          go.AddComponent<Engine::Rigidbody>();
          go.AddComponent<Engine::Trail>();
          auto& sparkle = go.AddComponent<Engine::ParticleSystem>();
          sparkle.SetSettings(Sparkle());
          crystal.SetParticles(&sparkle);
          crystal.SetLayers(kFlyingLayer, kCollectingLayer);
          crystal.SetRadii(d.minRadius, d.maxRadius);
          crystal.SetHeightModifiers(d.minHeightModifier, d.maxHeightModifier);
          // Slope 1 past the end of the flight: the scale reads out the flight progress t.
          crystal.SetSizeCurve(Engine::FloatCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f));
          return crystal;
        });
    effectTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::CrystalTakeEffect>>(
        "CrystalTakeEffect", [](Engine::Scene& sc) -> Mazes::Crystals::CrystalTakeEffect& {
          Engine::GameObject& go = sc.CreateObject("CrystalTakeEffect");
          auto& effect = go.AddComponent<Mazes::Crystals::CrystalTakeEffect>();
          go.AddComponent<Engine::ParticleSystem>().SetSettings(Burst(0.3f));
          return effect;
        });

    scene.BeginConstruction();
    poolNode = &scene.CreateObject("Pools");
    poolNode->GetTransform().SetPosition({0.0f, -10.0f, 0.0f});
    pools = &poolNode->AddComponent<Pooling::PoolManager>();
    pools->SetParams({{mazeTemplate.get(), poolSize},
                      {dropTemplate.get(), poolSize},
                      {effectTemplate.get(), poolSize}});
    scene.EndConstruction();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Frame(frameSeconds);
  }
  void StepSeconds(double seconds) { Step(int(seconds / frameSeconds + 0.5)); }
};

// What a throw must come out as, drawn from a generator with the same seed in the order yaw,
// apex raise, x, z, distance.
struct ExpectedThrow {
  float yaw;
  float raise;
  Engine::Vec3 offset;
};

inline ExpectedThrow NextThrow(Engine::Random& replica, const DropSettings& d) {
  ExpectedThrow e{};
  e.yaw = replica.Range(0.0f, 360.0f);
  e.raise = replica.Range(d.minHeightModifier, d.maxHeightModifier);
  const float x = replica.Range(-1.0f, 1.0f);
  const float z = replica.Range(-1.0f, 1.0f);
  const float distance = replica.Range(d.minRadius, d.maxRadius);
  e.offset = Engine::Math::Normalized({x, 0.0f, z}) * distance;
  return e;
}

inline float HorizontalDistance(Engine::Vec3 a, Engine::Vec3 b) {
  return glm::length(Engine::Vec2{a.x - b.x, a.z - b.z});
}

}  // namespace CrystalTest
