/*
 * Builds the template from which monsters of one kind are spawned. Make prepares the materials and
 * the shared animator controller once, then wraps them in a function that assembles a new object
 * tree in a scene on each run. The root carries the brain, movement and animation; its children
 * hold the view cone, the senses, the visible model and the landing dust. Components are created
 * first and joined by pointers as their partners come into being, so a new link must come after
 * both of its ends.
 */
#include "content/MonsterFactory.h"

#include <string>

#include "content/Layers.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/Look.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Monsters/MonsterAnimator.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Content {

namespace {

// The body the crowd avoids; the navigation mesh itself is carved for the participants' radius.
constexpr float kAgentRadius = 0.7f;
// Low enough that the cone lies on the floor under the walls' caps, high enough not to flicker.
constexpr float kConeHeight = 0.05f;

// The position is relative to the parent, so the child follows the monster wherever its root goes.
Engine::GameObject& Child(Engine::Scene& scene, Engine::GameObject& parent, std::string name,
                          Engine::Vec3 localPosition) {
  Engine::GameObject& child = scene.CreateObject(std::move(name), &parent.GetTransform());
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

// Takes only red, green and blue from the tint; the tint's own alpha is replaced by `alpha`.
Engine::MaterialPtr ConeMaterial(const std::string& name, Engine::Rgba tint, float alpha) {
  return std::make_shared<Engine::Material>(name, Engine::ShaderKind::Transparent,
                                            Engine::Rgba(tint.R, tint.G, tint.B, alpha));
}

}  // namespace

namespace {

// The monster's animator states (MakeController) and the motion each one is posed in. The roar
// on seeing a target plays the landing's roar again; the attack layer's resting state is not
// posed at all.
constexpr const char* kFallState = "Fall";
constexpr const char* kRageState = "Rage";
constexpr const char* kIdleState = "Idle";
constexpr const char* kWalkState = "Walk";
constexpr const char* kRoarState = "Rage Seen";
constexpr const char* kRestState = "Empty";
constexpr const char* kAttackState = "Attack";

// Poses are found by state name, so the controller and this table share the same constants. A new
// state that should be posed needs an entry here as well.
void AddMonsterLook(Engine::GameObject& model) {
  auto& look = model.AddComponent<Engine::Look>();
  look.SetFigure(Engine::FigureModel::Monster);
  look.SetMotion(kFallState, Engine::FigureMotion::Fall);
  look.SetMotion(kRageState, Engine::FigureMotion::Land);
  look.SetMotion(kIdleState, Engine::FigureMotion::Idle);
  look.SetMotion(kWalkState, Engine::FigureMotion::Walk);
  look.SetMotion(kRoarState, Engine::FigureMotion::Land);
  look.SetMotion(kAttackState, Engine::FigureMotion::Attack);
}

// Describes two layers. Layer 0 runs from the fall through the landing into idle, walk and roar;
// the second layer holds the blow, so an attack does not need a transition out of the movement
// states.
std::shared_ptr<const Engine::AnimatorController> MakeController() {
  auto c = std::make_shared<Engine::AnimatorController>();
  const int moving = c->AddBool("IsMoving");
  const int attack = c->AddTrigger("Attack");
  const int seen = c->AddTrigger("TargetSeen");

  const int fall = c->AddState(0, kFallState, {kFallState, 0.2f, false, {}});
  // The monster begins near the end of the landing, once it has roared.
  const int rage = c->AddState(0, kRageState, {kRageState, 1.2f, false, {{"OnRaged", 0.9f, true}}});
  const int idle = c->AddState(0, kIdleState, {kIdleState, 1.5f, true, {}});
  const int walk = c->AddState(0, kWalkState, {kWalkState, 0.9f, true, {}});
  const int roar = c->AddState(0, kRoarState, {kRoarState, 0.7f, false, {}});
  c->SetDefaultState(0, fall);
  // Fall and landing advance by time alone and have no other way out, so neither seeing a target
  // nor moving can cut the arrival short.
  c->AddTransition(0, fall, rage).ExitTime(1.0f);
  c->AddTransition(0, rage, idle).ExitTime(1.0f).Duration(0.15f);
  // The roar can be entered from idle and from walk, the two states the monster rests in between
  // events.
  c->AddTransition(0, idle, roar).If(seen).Duration(0.1f);
  c->AddTransition(0, walk, roar).If(seen).Duration(0.1f);
  c->AddTransition(0, idle, walk).If(moving).Duration(0.15f);
  c->AddTransition(0, walk, idle).IfNot(moving).Duration(0.15f);
  // The two ways out of the roar test opposite values of the same flag, so when it ends exactly
  // one applies and the monster goes straight to walking or standing.
  c->AddTransition(0, roar, walk).If(moving).ExitTime(1.0f).Duration(0.1f);
  c->AddTransition(0, roar, idle).IfNot(moving).ExitTime(1.0f).Duration(0.1f);

  // The text "Attack" names three separate things: the trigger, this layer and the state in it.
  // Renaming one does not rename the others.
  const int layer = c->AddLayer("Attack", 0.0f);
  const int rest = c->AddState(layer, kRestState, {kRestState, 1.0f, true, {}});
  const int blow =
      c->AddState(layer, kAttackState, {kAttackState, 0.6f, false, {{"OnAttacked", 1.0f, true}}});
  c->SetDefaultState(layer, rest);
  // Starting from any state ties the blow to its trigger alone; the next transition brings the
  // layer back to rest when the blow has played out.
  c->AddTransition(layer, Engine::AnimatorTransition::kAnyState, blow).If(attack);
  c->AddTransition(layer, blow, rest).ExitTime(1.0f);
  return c;
}

}  // namespace

// Built on the first call and then shared by every monster of every kind. It is const, so whatever
// differs between monsters has to be kept outside it.
std::shared_ptr<const Engine::AnimatorController> MonsterFactory::Controller() {
  static const std::shared_ptr<const Engine::AnimatorController> controller = MakeController();
  return controller;
}

// Names and tints are read here, once, while speeds, ranges and durations are read through the
// pointer at each spawn. A later change to `m` would therefore reach the numbers of new monsters
// but not their materials.
std::unique_ptr<Engine::Template> MonsterFactory::Make(const ContentSet::MonsterTemplate& m) {
  // The returned template keeps this pointer and not a copy, so `m` must stay alive at the same
  // address for as long as the template can be run.
  const ContentSet::MonsterTemplate* monster = &m;
  std::shared_ptr<const Engine::AnimatorController> controller = Controller();
  // The function below captures this material and the cone ones by shared pointer, so all monsters
  // from one template use the same material objects. Changing one directly would change it for all
  // of them.
  const auto body =
      std::make_shared<Engine::Material>("Monster " + m.Name, Engine::ShaderKind::Lit, m.Tint);
  // The cone is drawn in the walking colour until the brain tints it; the state materials only
  // lend their colour.
  const Engine::MaterialPtr cone = ConeMaterial("View field " + m.Name, m.WalkingTint, m.ConeAlpha);
  // ConeAlpha is not applied to the state materials, which are made opaque; the see-through value
  // belongs to the drawn cone alone.
  const Engine::MaterialPtr walking = ConeMaterial("Walking " + m.Name, m.WalkingTint, 1.0f);
  const Engine::MaterialPtr attention = ConeMaterial("Attention " + m.Name, m.AttentionTint, 1.0f);
  const Engine::MaterialPtr hunting = ConeMaterial("Hunting " + m.Name, m.HuntingTint, 1.0f);
  const Engine::MaterialPtr toCenter = ConeMaterial("To centre " + m.Name, m.ToCenterTint, 1.0f);

  return std::make_unique<Engine::TemplateOf<Participants::Monsters::Monster>>(
      "Monster " + m.Name,
      [monster, controller, body, cone, walking, attention, hunting,
       toCenter](Engine::Scene& scene) -> Participants::Monsters::Monster& {
        using namespace Participants::Monsters;
        // The references taken from here on are used after more components and children have been
        // added, so components must not move in memory once created.
        Engine::GameObject& root = scene.CreateObject("Monster " + monster->Name);
        root.SetLayer(Layers::kMonsters);
        auto& component = root.AddComponent<Monster>();
        auto& ai = root.AddComponent<MonsterAi>();
        // Kinematic, so forces and collisions do not push the monster around; its position is set
        // by code.
        root.AddComponent<Engine::Rigidbody>().SetKinematic(true);
        // Off until the landing animation begins the monster.
        auto& agent = root.AddComponent<Engine::NavMeshAgent>();
        agent.SetSpeed(monster->WalkingSpeed);
        // The root itself is not scaled, only the model child is, so the radius is scaled by hand:
        // a Scale of 1.5 gives 0.7 * 1.5 = 1.05.
        agent.SetRadius(kAgentRadius * monster->Scale);
        agent.SetEnabled(false);
        auto& movement = root.AddComponent<MonsterMovement>();
        root.AddComponent<Engine::Animator>(controller);
        auto& animator = root.AddComponent<MonsterAnimator>();
        auto& drawer = root.AddComponent<ViewFields::ViewFieldDrawer>();

        // Hung on the root rather than on the scaled model, so a monster's Scale does not stretch
        // its view cone.
        Engine::GameObject& coneObject = Child(scene, root, "ViewField", {0.0f, kConeHeight, 0.0f});
        auto& coneFilter = coneObject.AddComponent<Engine::MeshFilter>();
        auto& coneRenderer = coneObject.AddComponent<Engine::MeshRenderer>();
        coneRenderer.SetSharedMaterial(cone);
        coneRenderer.SetCastShadows(false);
        auto& viewField = coneObject.AddComponent<ViewFields::ViewFieldRenderer>();
        viewField.SetMeshFilter(&coneFilter);
        viewField.SetRenderer(&coneRenderer);
        drawer.SetViewField(&viewField);

        // The eyes: sight and the edge sphere start here; forward is the monster's own.
        Engine::GameObject& senses = Child(scene, root, "Vision", {0.0f, monster->EyeHeight, 0.0f});
        // The senses have a layer apart from the body's, so the layer matrix can treat the two
        // differently.
        senses.SetLayer(Layers::kMonsterSenses);
        auto& sphere = senses.AddComponent<Engine::SphereCollider>();
        // As a trigger the sphere notices overlaps without blocking anything. No radius is set
        // here; the vision is handed the sphere below.
        sphere.SetTrigger(true);
        auto& vision = senses.AddComponent<ViewFields::MonsterVision>();
        ViewFields::ViewFieldSettings view;
        view.MeshResolution = monster->MeshResolution;
        view.Range = monster->Range;
        view.BackRange = monster->BackRange;
        view.Angle = monster->Angle;
        // Only walls are in the mask, so participants, crystals and other monsters do not count as
        // obstacles to sight.
        view.ObstacleMask = Engine::LayerSet::Of(Layers::kWalls);
        vision.SetViewSettings(view);
        vision.SetWallRange(monster->WallRange);
        vision.SetKillRange(monster->KillRange);
        vision.SetEdgeLayer(Layers::kEdges);
        vision.SetEyes(&senses.GetTransform());
        vision.SetCollider(&sphere);
        vision.SetViewFieldRenderer(&viewField);

        Engine::GameObject& model = Child(scene, root, "Model", Engine::Vec3{0.0f});
        // The one place where Scale changes a transform. EyeHeight and the view ranges are used as
        // given, so a larger figure sees no farther and from no higher up.
        model.GetTransform().SetLocalScale(Engine::Vec3{monster->Scale});
        auto& figure = model.AddComponent<Engine::SkinnedModelRenderer>();
        figure.SetSharedMaterial(body);
        AddMonsterLook(model);

        Engine::GameObject& dust = Child(scene, root, "Grounded", Engine::Vec3{0.0f});
        auto& grounded = dust.AddComponent<Engine::ParticleSystem>();
        Engine::ParticleSystem::Settings settings;
        settings.Duration = 0.6f;
        // With no steady emission, the whole effect is the single burst at time 0: 24 particles
        // that live 0.4 to 0.8 seconds.
        settings.EmissionRate = 0.0f;
        settings.Bursts = {{0.0f, 24}};
        settings.StartLifetime = {0.4f, 0.8f};
        settings.StartSpeed = {1.5f, 3.0f};
        settings.StartColor = {0.9f, 0.88f, 0.82f, 0.8f};
        grounded.SetSettings(settings);

        // The brain gets the same vision and view field that were joined above, so sensing,
        // deciding and drawing all work on one set of objects.
        ai.SetMonsterVision(&vision);
        ai.SetViewFieldRenderer(&viewField);
        ai.WalkingState().SetSpeed(monster->WalkingSpeed);
        // Each state gets the material whose colour stands for it; mixing them up would make the
        // cone show the wrong mood.
        ai.WalkingState().SetFovMaterial(walking);
        ai.WalkingState().SetRadius(monster->WalkingRadius);
        ai.AttentionState().SetSpeed(monster->AttentionSpeed);
        ai.AttentionState().SetFovMaterial(attention);
        ai.AttentionState().SetFindingDuration(monster->FindingDuration);
        ai.HuntingState().SetSpeed(monster->HuntingSpeed);
        ai.HuntingState().SetFovMaterial(hunting);
        ai.HuntingState().SetLossDelay(monster->LossDelay);
        // Walking home is walking: the same pace, its own tint.
        ai.ToCenterState().SetSpeed(monster->WalkingSpeed);
        ai.ToCenterState().SetFovMaterial(toCenter);

        animator.SetRageInterval(monster->RageInterval);
        animator.SetMovement(&movement);
        animator.SetVision(&vision);
        animator.SetMonster(&component);

        // The Monster component is joined last, when the brain, vision, drawer and dust it points
        // to all exist. These are plain pointers within one monster's own tree.
        component.SetFallDuration(monster->FallDuration);
        component.SetAi(&ai);
        component.SetVision(&vision);
        component.SetViewFieldDrawer(&drawer);
        component.SetGrounded(&grounded);
        // Hands back the component rather than the root object, as the template is typed by
        // Monster.
        return component;
      });
}

}  // namespace Content
