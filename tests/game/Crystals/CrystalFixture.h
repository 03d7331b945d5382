/*
 * Builds a small engine scene for the crystal tests and predicts the random draws of a throw. A
 * test adjusts the public settings of the scene struct, calls Build to create the templates and
 * pools, takes crystals through Pools, and advances time with Step or StepSeconds. Build copies
 * the crystal scale and the drop settings into the template builders, so changing them afterwards
 * has no effect. NextThrow repeats the draws on a second generator, which lets a test work out a
 * landing point independently of the crystal.
 */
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
  float MinRadius = 5.5f;
  float MaxRadius = 8.5f;
  float MinHeightModifier = 0.0f;
  float MaxHeightModifier = 0.5f;
};

// The dropper's authored arc.
inline Engine::FloatCurve HeightCurve() {
  // Height over flight progress: 1 at the throw, 3 at the middle key, 0.3 at landing. A throw
  // lifts the middle key by its random raise, so the default settings put the apex between 3 and
  // 3.5.
  return Engine::FloatCurve::Smooth({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.3f}});
}

inline Engine::ParticleSystem::Settings Sparkle() {
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.EmissionRate = 20.0f;
  s.StartLifetime = {0.4f, 0.4f};
  return s;
}

inline Engine::ParticleSystem::Settings Burst(float lifetime) {
  Engine::ParticleSystem::Settings s;
  s.Duration = 0.1f;
  s.EmissionRate = 0.0f;
  // One burst at time 0, no steady emission and equal lifetime bounds make the moment the last
  // particle dies predictable.
  s.Bursts = {{0.0f, 12}};
  s.StartLifetime = {lifetime, lifetime};
  return s;
}

struct CrystalScene {
  Engine::Scene Scene;
  double FrameSeconds = 0.02;
  Engine::Vec3 MazeCrystalScale{1.0f};
  DropSettings Drop;
  // The pool parameters hold raw pointers to these templates, so the struct keeps them alive
  // beyond the end of Build.
  std::unique_ptr<Engine::Template> MazeTemplate;
  std::unique_ptr<Engine::Template> DropTemplate;
  std::unique_ptr<Engine::Template> EffectTemplate;
  Engine::GameObject* PoolNode = nullptr;
  Pooling::PoolManager* Pools = nullptr;

  CrystalScene() { Engine::Log::SetConsoleEnabled(false); }
  ~CrystalScene() { Engine::Log::SetConsoleEnabled(true); }

  void Build(int poolSize = 2) {
    Engine::PhysicsWorld& world = Scene.System<Engine::PhysicsWorld>();
    // Collectors ignore the flying layer and meet the collecting one, so a drop crystal becomes
    // collectable by moving from layer 0 to layer 14.
    world.SetLayerCollision(kCollectorLayer, kFlyingLayer, false);
    world.SetLayerCollision(kCollectorLayer, kCollectingLayer, true);

    const Engine::Vec3 scale = MazeCrystalScale;
    MazeTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::MazeCrystal>>(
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
    const DropSettings d = Drop;
    DropTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::DropCrystal>>(
        "DropCrystal", [d](Engine::Scene& sc) -> Mazes::Crystals::DropCrystal& {
          Engine::GameObject& go = sc.CreateObject("DropCrystal");
          auto& crystal = go.AddComponent<Mazes::Crystals::DropCrystal>();
          // The radius equals the end height of HeightCurve, so at scale 1 a landed sphere rests
          // on y = 0.
          go.AddComponent<Engine::SphereCollider>().SetRadius(0.3f);
          go.AddComponent<Engine::Rigidbody>();
          go.AddComponent<Engine::Trail>();
          auto& sparkle = go.AddComponent<Engine::ParticleSystem>();
          sparkle.SetSettings(Sparkle());
          crystal.SetParticles(&sparkle);
          crystal.SetLayers(kFlyingLayer, kCollectingLayer);
          crystal.SetRadii(d.MinRadius, d.MaxRadius);
          crystal.SetHeightModifiers(d.MinHeightModifier, d.MaxHeightModifier);
          // Slope 1 past the end of the flight: the scale reads out the flight progress t.
          crystal.SetSizeCurve(Engine::FloatCurve::Linear(0.0f, 0.0f, 2.0f, 2.0f));
          return crystal;
        });
    EffectTemplate = std::make_unique<Engine::TemplateOf<Mazes::Crystals::CrystalTakeEffect>>(
        "CrystalTakeEffect", [](Engine::Scene& sc) -> Mazes::Crystals::CrystalTakeEffect& {
          Engine::GameObject& go = sc.CreateObject("CrystalTakeEffect");
          auto& effect = go.AddComponent<Mazes::Crystals::CrystalTakeEffect>();
          go.AddComponent<Engine::ParticleSystem>().SetSettings(Burst(0.3f));
          return effect;
        });

    Scene.BeginConstruction();
    PoolNode = &Scene.CreateObject("Pools");
    // Away from the origin, so a pooled object at local position zero has world height -10 and
    // can't be mistaken for one left in the maze.
    PoolNode->GetTransform().SetPosition({0.0f, -10.0f, 0.0f});
    Pools = &PoolNode->AddComponent<Pooling::PoolManager>();
    // poolSize applies to each of the three templates separately.
    Pools->SetParams({{MazeTemplate.get(), poolSize},
                      {DropTemplate.get(), poolSize},
                      {EffectTemplate.get(), poolSize}});
    Scene.EndConstruction();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(FrameSeconds);
  }
  // Adding 0.5 before the cast rounds to the nearest frame count. A quotient such as 0.37 / 0.01
  // may come out just under 37 and would otherwise be cut to 36.
  void StepSeconds(double seconds) { Step(int(seconds / FrameSeconds + 0.5)); }
};

// What a throw must come out as, drawn from a generator with the same seed in the order yaw,
// apex raise, x, z, distance.
struct ExpectedThrow {
  float Yaw;
  float Raise;
  Engine::Vec3 Offset;
};

inline ExpectedThrow NextThrow(Engine::Random& replica, const DropSettings& d) {
  ExpectedThrow e{};
  // Each draw is its own statement because the sequence decides which value goes where; swapping
  // two would change the predicted throw.
  e.Yaw = replica.Range(0.0f, 360.0f);
  e.Raise = replica.Range(d.MinHeightModifier, d.MaxHeightModifier);
  const float x = replica.Range(-1.0f, 1.0f);
  const float z = replica.Range(-1.0f, 1.0f);
  const float distance = replica.Range(d.MinRadius, d.MaxRadius);
  // Normalising keeps just the direction of (x, z), so the distance draw alone sets how far the
  // crystal lands, 5.5 to 8.5 by default.
  e.Offset = Engine::Math::Normalized({x, 0.0f, z}) * distance;
  return e;
}

inline float HorizontalDistance(Engine::Vec3 a, Engine::Vec3 b) {
  // Height is left out because the throw radii are measured on the ground plane.
  return glm::length(Engine::Vec2{a.x - b.x, a.z - b.z});
}

}  // namespace CrystalTest
