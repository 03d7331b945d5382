/*
 * Builds the crystal objects that the pools copy, and fits participants and portals with their
 * crystal parts. The constructor registers one builder lambda for each pooled kind, and
 * BuildPoolManager later finds these templates by name and pairs them with their start sizes. The
 * lambdas read the CrystalData through a pointer, so the data has to stay alive as long as a
 * template may still be built. AddParticipantCrystals and AddPortalPayment do not use the
 * templates: they add children and components to objects the caller has made, and take their data
 * as an argument.
 */
#include "content/CrystalTemplates.h"

#include "content/Layers.h"
#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/Look.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Primitives.h"
#include "engine/Render/Trail.h"
#include "game/Mazes/Crystals/CrystalTakeEffect.h"
#include "game/Mazes/Crystals/DropCrystal.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Mazes/Portals/PortalActivator.h"
#include "game/Mazes/Portals/PortalBuilder.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Mazes/Portals/PortalPart.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/CrystalStacksController.h"
#include "game/Participants/Participant.h"
#include "game/Participants/StackPointController.h"
#include "game/Participants/StackableCrystal.h"
#include "game/Pooling/PoolManager.h"

namespace Content {

namespace {

constexpr Engine::Rgba kCrystalColor{0.35f, 0.85f, 1.0f, 1.0f};
constexpr Engine::Rgba kSparkleColor{0.8f, 0.95f, 1.0f, 0.9f};
// A column's local z axis points up the participant's back.
constexpr float kColumnPitch = -90.0f;

// The material is set as shared, so the crystals built here refer to one material object, and a
// change to it shows on every one of them.
void AddCrystalMesh(Engine::GameObject& object, const Engine::MeshPtr& mesh,
                    const Engine::MaterialPtr& material) {
  object.AddComponent<Engine::MeshFilter>().SetMesh(mesh);
  object.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(material);
  object.AddComponent<Engine::Look>().SetFinish(Engine::SurfaceFinish::Glossy);
}

// At 4 particles a second, each living at most 0.8 seconds, about 3 are alive at once, so the cap
// of 8 leaves room. The system is returned so that the caller can hand it to the crystal's
// component.
Engine::ParticleSystem& AddSparkle(Engine::GameObject& object) {
  auto& sparkle = object.AddComponent<Engine::ParticleSystem>();
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.Duration = 1.0f;
  s.EmissionRate = 4.0f;
  s.StartLifetime = {0.4f, 0.8f};
  s.StartSpeed = {0.2f, 0.6f};
  s.StartSize = {0.08f, 0.16f};
  s.StartColor = kSparkleColor;
  s.MaxParticles = 8;
  sparkle.SetSettings(s);
  return sparkle;
}

// The ribbon tapers from 0.12 to nothing and starts switched off, so a fresh crystal shows none
// until its trail is enabled. The callers pass the result to their component's SetTrail for that
// reason.
Engine::Trail& AddTrail(Engine::GameObject& object, const Engine::MaterialPtr& material) {
  auto& trail = object.AddComponent<Engine::Trail>();
  trail.SetTime(0.25f);
  trail.SetWidths(0.12f, 0.0f);
  trail.SetMaterial(material);
  trail.SetEnabled(false);
  return trail;
}

}  // namespace

CrystalTemplates::CrystalTemplates(const CrystalData& data) : _data(&data) {
  _crystalMaterial =
      std::make_shared<Engine::Material>("Crystal", Engine::ShaderKind::Lit, kCrystalColor);
  _trailMaterial = std::make_shared<Engine::Material>("Crystal Trail", Engine::ShaderKind::Additive,
                                                      kSparkleColor);
  // The lambdas capture this local pointer instead of `this`, so they do not depend on the
  // CrystalTemplates object itself.
  const CrystalData* d = _data;
  // One mesh for every crystal: pools copy their templates by the hundred.
  const Engine::MeshPtr mesh = Engine::Primitives::Crystal(0.35f, 1.0f);
  // Captured by value below. The materials also have members that hold them, but the mesh does
  // not: the copies inside the lambdas are what keep it after the constructor returns.
  const Engine::MaterialPtr crystal = _crystalMaterial;
  const Engine::MaterialPtr ribbon = _trailMaterial;

  // The name given to each template is the one Find compares with a pool's TemplateName, so
  // renaming it here means renaming it in the pool data too.
  _templates.push_back(std::make_unique<Engine::TemplateOf<Mazes::Crystals::MazeCrystal>>(
      "MazeCrystal", [d, mesh, crystal](Engine::Scene& scene) -> Mazes::Crystals::MazeCrystal& {
        Engine::GameObject& root = scene.CreateObject("MazeCrystal");
        root.SetLayer(Layers::kCrystals);
        root.GetTransform().SetLocalScale(Engine::Vec3{d->Maze.Scale});
        auto& component = root.AddComponent<Mazes::Crystals::MazeCrystal>();
        auto& collider = root.AddComponent<Engine::SphereCollider>();
        // The root's scale also applies to the collider, so the radius is divided by it first.
        // With the defaults, 0.5 / 0.6 is about 0.83 locally, which the scale of 0.6 brings back
        // to 0.5 in the world.
        collider.SetRadius(d->Maze.Radius / d->Maze.Scale);
        collider.SetTrigger(true);
        AddCrystalMesh(root, mesh, crystal);
        component.SetParticles(&AddSparkle(root));
        component.SetJellySize(d->Maze.JellySize);
        component.SetJellyDuration(d->Maze.JellyDuration);
        component.SetRotationSpeed(d->Maze.RotationSpeed);
        return component;
      }));

  _templates.push_back(std::make_unique<Engine::TemplateOf<Mazes::Crystals::DropCrystal>>(
      "DropCrystal",
      [d, mesh, crystal, ribbon](Engine::Scene& scene) -> Mazes::Crystals::DropCrystal& {
        Engine::GameObject& root = scene.CreateObject("DropCrystal");
        root.SetLayer(Layers::kFlyingCrystals);
        auto& component = root.AddComponent<Mazes::Crystals::DropCrystal>();
        auto& body = root.AddComponent<Engine::Rigidbody>();
        // Gravity is off so that the physics engine does not pull the crystal down during a flight
        // whose height comes from a curve.
        body.SetUseGravity(false);
        auto& collider = root.AddComponent<Engine::SphereCollider>();
        // This root is given no scale here, so the radius goes in as written, without the division
        // MazeCrystal needs.
        collider.SetRadius(d->Drop.Radius);
        AddCrystalMesh(root, mesh, crystal);
        component.SetParticles(&AddSparkle(root));
        // The first argument is the layer the root starts on, the second the one maze crystals
        // use; keep them in this order.
        component.SetLayers(Layers::kFlyingCrystals, Layers::kCrystals);
        component.SetRotationSpeed(d->Drop.RotationSpeed);
        component.SetRadii(d->Drop.MinRadius, d->Drop.MaxRadius);
        component.SetHeightModifiers(d->Drop.MinHeightModifier, d->Drop.MaxHeightModifier);
        component.SetSizeCurve(d->Drop.SizeCurve);
        component.SetBody(&body);
        component.SetCollider(&collider);
        component.SetTrail(&AddTrail(root, ribbon));
        return component;
      }));

  _templates.push_back(std::make_unique<Engine::TemplateOf<Participants::StackableCrystal>>(
      "StackableCrystal",
      [d, mesh, crystal, ribbon](Engine::Scene& scene) -> Participants::StackableCrystal& {
        Engine::GameObject& root = scene.CreateObject("StackableCrystal");
        // Scale and tilt sit on a child, so the root, which carries the component and the trail,
        // stays unscaled and upright.
        Engine::GameObject& model = scene.CreateObject("Model", &root.GetTransform());
        model.GetTransform().SetLocalScale(Engine::Vec3{d->Stack.Scale});
        // The columns grow along their local z; the crystal stands up along it.
        model.GetTransform().SetLocalEulerAngles({90.0f, 0.0f, 0.0f});
        AddCrystalMesh(model, mesh, crystal);
        auto& component = root.AddComponent<Participants::StackableCrystal>();
        component.SetDuration(d->Stack.Duration);
        component.SetYCurve(d->Stack.YCurve);
        component.SetTrail(&AddTrail(root, ribbon));
        return component;
      }));

  _templates.push_back(std::make_unique<Engine::TemplateOf<Mazes::Crystals::CrystalTakeEffect>>(
      "CrystalTakeEffect", [d](Engine::Scene& scene) -> Mazes::Crystals::CrystalTakeEffect& {
        Engine::GameObject& root = scene.CreateObject("CrystalTakeEffect");
        auto& component = root.AddComponent<Mazes::Crystals::CrystalTakeEffect>();
        auto& burst = root.AddComponent<Engine::ParticleSystem>();
        Engine::ParticleSystem::Settings s;
        s.Duration = d->TakeEffectDuration;
        // With no steady emission the particles come from the one burst below: 14 at time 0, which
        // fits under the cap of 16.
        s.EmissionRate = 0.0f;
        s.Bursts = {{0.0f, 14}};
        s.StartLifetime = {0.3f, d->TakeEffectDuration};
        s.StartSpeed = {2.0f, 4.0f};
        s.StartSize = {0.1f, 0.2f};
        s.StartColor = kSparkleColor;
        s.MaxParticles = 16;
        burst.SetSettings(s);
        component.SetEffect(&burst);
        return component;
      }));
}

// Matches the exact name and gives null when no template has it, so callers must test the result.
// The template stays owned by _templates.
const Engine::Template* CrystalTemplates::Find(std::string_view rootClass) const {
  for (const auto& t : _templates)
    if (t->Name() == rootClass) return t.get();
  return nullptr;
}

// The manager is given raw pointers to templates this object owns, so this object has to outlive
// the manager's use of them. A pool whose name matches no template is left out of the list without
// a report.
Pooling::PoolManager& CrystalTemplates::BuildPoolManager(
    Engine::Scene& scene, const std::vector<ContentSet::PoolParams>& pools) const {
  std::vector<Pooling::PoolParams> params;
  for (const ContentSet::PoolParams& p : pools)
    if (const Engine::Template* t = Find(p.TemplateName)) params.emplace_back(t, p.StartSize);
  auto& manager = scene.CreateObject("Pools").AddComponent<Pooling::PoolManager>();
  manager.SetParams(std::move(params));
  return manager;
}

// Makes the collector, the two stack columns and the dropper first and links them at the end,
// because the links need both sides to exist. The participant must not have to search for them: it
// is handed the collector and the dropper directly.
void CrystalTemplates::AddParticipantCrystals(Engine::Scene& scene, Engine::GameObject& root,
                                              Participants::Participant& participant,
                                              const CrystalData& data) {
  Engine::GameObject& collecting = scene.CreateObject("Collector", &root.GetTransform());
  collecting.SetLayer(Layers::kCollectors);
  auto& volume = collecting.AddComponent<Engine::SphereCollider>();
  volume.SetRadius(data.CollectRadius);
  // Raising the centre by the radius rests the sphere on the root's origin: a radius of 0.8 covers
  // heights from 0 to 1.6.
  volume.SetCenter({0.0f, data.CollectRadius, 0.0f});
  volume.SetTrigger(true);
  auto& collector = collecting.AddComponent<Participants::CrystalCollector>();

  // Both columns hang from the root and so move with the participant; they share one offset and
  // differ in name and position.
  auto column = [&](const char* name, Engine::Vec3 at) -> Participants::StackPointController& {
    Engine::GameObject& c = scene.CreateObject(name, &root.GetTransform());
    c.GetTransform().SetLocalPosition(at);
    c.GetTransform().SetLocalEulerAngles({kColumnPitch, 0.0f, 0.0f});
    auto& points = c.AddComponent<Participants::StackPointController>();
    points.SetOffset(data.Stack.Offset);
    return points;
  };
  auto& stacks = root.AddComponent<Participants::CrystalStacksController>();
  stacks.SetColumns(&column("LeftStack", data.Stack.LeftColumn),
                    &column("RightStack", data.Stack.RightColumn));
  // The player's and bots' own droppers replace this one with their templates' shares; until
  // then the base throws only when asked.
  auto* dropper = root.GetComponent<Participants::CrystalDropper>();
  // A dropper already on the root is reused, so a second one is not added beside it; its duration
  // and height curve are then overwritten from the data.
  if (dropper == nullptr) dropper = &root.AddComponent<Participants::CrystalDropper>();
  dropper->SetDropDuration(data.Dropper.DropDuration);
  dropper->SetCrystalHeightCurve(data.Dropper.HeightCurve);
  dropper->SetCollector(&collector);

  // Collector and dropper refer to each other: the dropper received the collector just above, and
  // this closes the circle.
  collector.SetDropper(dropper);
  collector.SetStacksController(&stacks);
  participant.SetCrystals(&collector, dropper);
}

// Makes payPoint the place where crystals are paid, and the frame's direct children the parts of
// the build-up. Call it once the pay point has its BoxCollider and the frame's children have their
// final scales, since both are read here.
void CrystalTemplates::AddPortalPayment(Engine::Scene& scene, Engine::GameObject& portal,
                                        Mazes::Portals::PortalData& portalData,
                                        Engine::GameObject& payPoint, Engine::Transform& takePoint,
                                        Engine::GameObject& frame, const CrystalData& data) {
  auto& activator = payPoint.AddComponent<Mazes::Portals::PortalActivator>();
  activator.SetData(&portalData);
  activator.SetTrigger(payPoint.GetComponent<Engine::BoxCollider>());
  activator.SetTakeCrystalPoint(&takePoint);
  Engine::GameObject& marker = scene.CreateObject("PayMarker", &payPoint.GetTransform());
  auto& effect = marker.AddComponent<Engine::ParticleSystem>();
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.PlayOnEnable = true;
  // At 6 particles a second living up to 1 second, about 6 are alive at once, half the cap of 12.
  s.EmissionRate = 6.0f;
  s.StartLifetime = {0.6f, 1.0f};
  s.StartSpeed = {0.3f, 0.8f};
  s.StartColor = kSparkleColor;
  s.shape.Kind = Engine::ParticleShape::Hemisphere;
  s.MaxParticles = 12;
  effect.SetSettings(s);
  activator.SetEffect(&effect);

  std::vector<Mazes::Portals::PortalPart*> parts;
  for (Engine::Transform* child : frame.GetTransform().Children()) {
    auto& part = child->GetGameObject().AddComponent<Mazes::Portals::PortalPart>();
    // The size has to be read before the scale is set to zero below, or the part would remember a
    // size of zero. For the same reason this must not run twice on one frame. With a factor of
    // 1.25, a size of (0.4, 2, 0.4) gives a jelly size of (0.5, 2.5, 0.5).
    const Engine::Vec3 size = child->LocalScale();
    part.SetSize(size);
    part.SetJellySize(size * data.Portal.JellyFactor);
    // Parts rise out of the portal's foot, unseen until shown.
    part.SetCenter(Engine::Vec3{0.0f});
    child->SetLocalScale(Engine::kVec3Zero);
    parts.push_back(&part);
  }
  auto& builder = portal.AddComponent<Mazes::Portals::PortalBuilder>();
  builder.SetData(&portalData);
  builder.SetShowTime(data.Portal.ShowTime);
  builder.SetInterval(data.Portal.Interval);
  // The builder receives the parts in the order of the frame's children. The pointers do not own
  // them: each part belongs to its child object.
  builder.SetParts(std::move(parts));
}

}  // namespace Content
