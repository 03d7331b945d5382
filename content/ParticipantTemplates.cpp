#include "content/ParticipantTemplates.h"

#include <string>

#include "content/Layers.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/Look.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDisplayer.h"
#include "game/Participants/FinishModelRotator.h"
#include "game/Participants/Footprint.h"
#include "game/Participants/FootprintController.h"
#include "game/Participants/Player/Player.h"
#include "game/Participants/Player/PlayerAnimator.h"
#include "game/Participants/Player/PlayerCrystalDropper.h"
#include "game/Participants/Player/PlayerHitEffect.h"
#include "game/Participants/Player/PlayerMovement.h"

namespace Content {

namespace {

// The figure's animator states (StickmanController) and the motion each one is posed in.
constexpr const char* kIdleState = "Idle";
constexpr const char* kRunState = "Run";
constexpr const char* kStunState = "Stun";
constexpr int kFinishPlaces = 4;
std::string FinishState(int place) {
  return "Finish " + std::to_string(place);
}

void AddStickmanLook(Engine::GameObject& model) {
  auto& look = model.AddComponent<Engine::Look>();
  look.SetFigure(Engine::FigureModel::Stickman);
  look.SetMotion(kIdleState, Engine::FigureMotion::Idle);
  look.SetMotion(kRunState, Engine::FigureMotion::Run);
  look.SetMotion(kStunState, Engine::FigureMotion::Stunned);
  constexpr Engine::FigureMotion kFinish[kFinishPlaces] = {
      Engine::FigureMotion::Finish1, Engine::FigureMotion::Finish2, Engine::FigureMotion::Finish3,
      Engine::FigureMotion::Finish4};
  for (int place = 1; place <= kFinishPlaces; ++place)
    look.SetMotion(FinishState(place), kFinish[place - 1]);
}

Engine::GameObject& Child(Engine::Scene& scene, Engine::GameObject& parent, std::string name,
                          Engine::Vec3 localPosition) {
  Engine::GameObject& child = scene.CreateObject(std::move(name), &parent.GetTransform());
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

Engine::ParticleSystem& Burst(Engine::GameObject& object, int count,
                              Engine::ParticleSystem::Range speed,
                              Engine::ParticleSystem::Range lifetime, float size) {
  auto& effect = object.AddComponent<Engine::ParticleSystem>();
  Engine::ParticleSystem::Settings settings;
  settings.Duration = 0.6f;
  settings.EmissionRate = 0.0f;
  settings.Bursts = {{0.0f, count}};
  settings.StartLifetime = lifetime;
  settings.StartSpeed = speed;
  settings.StartSize = {size, size};
  settings.MaxParticles = count;
  settings.Space = Engine::ParticleSpace::World;
  effect.SetSettings(settings);
  return effect;
}

// The bursts are children of their main effect, so playing the main one plays them all.
void AddEffects(Engine::Scene& scene, Engine::GameObject& root,
                Participants::Participant& participant) {
  Engine::GameObject& spawn = Child(scene, root, "SpawnEffect", {0.0f, 0.1f, 0.0f});
  auto& main = Burst(spawn, 30, {1.5f, 3.0f}, {0.4f, 0.7f}, 0.25f);
  auto& vertical = Burst(Child(scene, spawn, "Vertical", Engine::Vec3{0.0f}), 12, {3.0f, 5.0f},
                         {0.4f, 0.6f}, 0.15f);
  auto& nova =
      Burst(Child(scene, spawn, "Nova", Engine::Vec3{0.0f}), 24, {4.0f, 4.0f}, {0.3f, 0.3f}, 0.2f);
  auto& spikes = Burst(Child(scene, spawn, "Spikes", Engine::Vec3{0.0f}), 10, {2.0f, 6.0f},
                       {0.2f, 0.4f}, 0.1f);
  auto& glow =
      Burst(Child(scene, spawn, "Glow", {0.0f, 0.8f, 0.0f}), 1, {0.0f, 0.0f}, {0.5f, 0.5f}, 2.0f);
  participant.EditSpawnEffect().SetEffects(&main, &vertical, &nova, &spikes, &glow);

  Engine::GameObject& die = Child(scene, root, "DieEffect", {0.0f, 0.9f, 0.0f});
  auto& dieMain = Burst(die, 24, {2.0f, 4.0f}, {0.4f, 0.8f}, 0.3f);
  auto& trail =
      Burst(Child(scene, die, "Trail", Engine::Vec3{0.0f}), 8, {4.0f, 6.0f}, {0.3f, 0.5f}, 0.15f);
  auto& blood =
      Burst(Child(scene, die, "Blood", Engine::Vec3{0.0f}), 16, {1.0f, 3.0f}, {0.5f, 0.9f}, 0.2f);
  participant.EditDieEffect().SetEffects(&dieMain, &trail, &blood);
}

// The feet are fixed points either side of the body: the figure is posed by the renderer, and a
// print only needs to land on the side of the foot that steps.
void AddFootprints(Engine::Scene& scene, Engine::GameObject& root,
                   Participants::Participant& participant, const ContentSet::Footprints& data) {
  const float side = 0.5f * data.FeetApart;
  // Just over the floor, so a print never flickers against it.
  constexpr float kLift = 0.02f;
  Engine::GameObject& left = Child(scene, root, "LeftFoot", {-side, kLift, 0.0f});
  Engine::GameObject& right = Child(scene, root, "RightFoot", {side, kLift, 0.0f});
  // On the root: the run animation's events reach the animator's object, and the root's
  // rotation is the body's heading.
  auto& feet = root.AddComponent<Participants::FootprintController>();
  feet.SetLeftFoot(&left.GetTransform());
  feet.SetRightFoot(&right.GetTransform());
  participant.SetFootprintController(&feet);
}

// Snug around "2nd" at the font size, outline included: four of them fit across a portrait
// screen, which the interface needs to keep them side by side.
constexpr float kBannerWidth = 240.0f;
constexpr float kBannerHeight = 124.0f;
constexpr float kBannerFontSize = 96.0f;

// Below every interface screen: a label over a racer must never cover a button or a panel.
constexpr int kOverBodyCanvasOrder = -1;

// A label over a body: the interface draws in screen space only, so the label lives on an overlay
// canvas of its own and `point`, riding on the body, keeps it over itself on screen. The element
// stands on the point (its pivot is its lower edge's centre), so it sits over the head.
Engine::RectTransform& OverBody(Engine::Scene& scene, Engine::GameObject& point,
                                const std::string& canvasName, const std::string& elementName,
                                Engine::Vec2 size, const ContentSet& data) {
  Engine::GameObject& canvasObject = scene.CreateObject(canvasName);
  auto& canvas = canvasObject.AddComponent<Engine::Canvas>();
  canvas.SetSortOrder(kOverBodyCanvasOrder);
  canvas.SetScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
  canvas.SetReferenceResolution(data.interfaceLayout.ReferenceResolution);
  canvas.SetMatchWidthOrHeight(data.interfaceLayout.MatchWidthOrHeight);

  Engine::GameObject& element = scene.CreateObject(elementName);
  element.GetTransform().SetParent(&canvasObject.GetTransform(), false);
  auto& rect = element.AddComponent<Engine::RectTransform>();
  rect.SetAnchors(Engine::Vec2{0.0f}, Engine::Vec2{0.0f});
  rect.SetPivot({0.5f, 0.0f});
  rect.SetSizeDelta(size);
  point.AddComponent<Engine::WorldAnchor>().SetElement(&rect);
  return rect;
}

// The counter's point climbs on the body; the badge follows it on screen.
void AddCounter(Engine::Scene& scene, Engine::GameObject& root,
                Participants::Participant& participant, const ContentSet& data) {
  const ContentSet::Counter& c = data.counter;
  Engine::GameObject& point = Child(scene, root, "CrystalCounter", {0.0f, c.Height, 0.0f});
  Engine::RectTransform& badge = OverBody(scene, point, root.Name() + " Counter", "CrystalBack",
                                          {c.Width, c.BadgeHeight}, data);
  auto& back = badge.GetGameObject().AddComponent<Engine::Image>();
  back.SetColor(c.BackColor);
  back.SetCornerRadius(c.CornerRadius);

  Engine::GameObject& amountObject = scene.CreateObject("Amount");
  amountObject.GetTransform().SetParent(&badge.GetTransform(), false);
  auto& amountRect = amountObject.AddComponent<Engine::RectTransform>();
  amountRect.SetAnchors(Engine::Vec2{0.0f}, Engine::Vec2{1.0f});
  amountRect.SetSizeDelta(Engine::Vec2{0.0f});
  amountRect.SetAnchoredPosition(Engine::Vec2{0.0f});
  auto& amount = amountObject.AddComponent<Engine::Text>();
  amount.SetText("0");
  amount.SetFontSize(c.FontSize);
  amount.SetColor(c.TextColor);
  amount.SetOutline(c.OutlineColor, c.OutlineWidth);
  amount.SetAlignment(Engine::TextAlignment::MiddleCenter);

  auto& counter = point.AddComponent<Participants::CrystalDisplayer>();
  counter.SetMinValueForChange(c.MinValueForChange);
  counter.SetHeightStep(c.HeightStep);
  counter.SetAmount(&amount);
  counter.SetCrystalBack(&back);
  counter.SetCollector(participant.Collector());
  counter.SetParticipant(&participant);
}

// Root (layer of bodies): participant, kinematic body, capsule, agent, animator, footprints.
// Children: the bumper, the model, the effects, the feet and the place label's point.
struct Figure {
  Engine::GameObject* Root = nullptr;
  Engine::GameObject* Model = nullptr;
  Engine::NavMeshAgent* Agent = nullptr;
  Engine::Animator* Animator = nullptr;
};

template <typename T>
Figure BuildFigure(Engine::Scene& scene, T& participant, const ContentSet& data, float speed) {
  Figure f;
  f.Root = &participant.GetGameObject();
  Engine::GameObject& root = *f.Root;
  root.SetLayer(Layers::kParticipants);
  root.AddComponent<Engine::Rigidbody>().SetKinematic(true);
  auto& body = root.AddComponent<Engine::CapsuleCollider>();
  body.SetCenter({0.0f, ParticipantTemplates::kBodyHeight * 0.5f, 0.0f});
  body.SetRadius(ParticipantTemplates::kBodyRadius);
  body.SetHeight(ParticipantTemplates::kBodyHeight);
  participant.SetCollider(&body);
  participant.SetImmortalDelay(data.participants.ImmortalDelay);

  f.Agent = &root.AddComponent<Engine::NavMeshAgent>();
  f.Agent->SetSpeed(speed);
  f.Agent->SetRadius(ParticipantTemplates::kBodyRadius);
  f.Agent->SetHeight(ParticipantTemplates::kBodyHeight);
  f.Agent->SetAcceleration(40.0f);
  f.Agent->SetAngularSpeed(720.0f);

  f.Animator = &root.AddComponent<Engine::Animator>(ParticipantTemplates::StickmanController());

  Engine::GameObject& bumper = Child(scene, root, "Bumper", Engine::Vec3{0.0f, 0.9f, 0.0f});
  bumper.SetLayer(Layers::kParticipantTriggers);
  auto& bumperSphere = bumper.AddComponent<Engine::SphereCollider>();
  bumperSphere.SetRadius(ParticipantTemplates::kBumperRadius);
  bumperSphere.SetTrigger(true);

  f.Model = &Child(scene, root, "Model", Engine::Vec3{0.0f});
  participant.SetSkinnedModel(&f.Model->template AddComponent<Engine::SkinnedModelRenderer>());
  AddStickmanLook(*f.Model);
  auto& rotator = f.Model->template AddComponent<Participants::FinishModelRotator>();
  rotator.SetParticipant(&participant);

  AddEffects(scene, root, participant);
  AddFootprints(scene, root, participant, data.footprints);

  // Where the counter floats: the counter hides at the finish as the place label grows.
  Engine::GameObject& bannerPoint =
      Child(scene, root, "FinishBanner", {0.0f, data.counter.Height, 0.0f});
  Engine::RectTransform& banner = OverBody(scene, bannerPoint, root.Name() + " Banner", "Place",
                                           {kBannerWidth, kBannerHeight}, data);
  // The label fills the anchored element but is a node of its own: the interface shifts it to
  // keep banners apart and on screen while the anchor keeps the element over the body.
  Engine::GameObject& labelObject = scene.CreateObject("PlaceLabel");
  labelObject.GetTransform().SetParent(&banner.GetTransform(), false);
  auto& labelRect = labelObject.AddComponent<Engine::RectTransform>();
  labelRect.SetAnchors(Engine::Vec2{0.0f}, Engine::Vec2{1.0f});
  labelRect.SetSizeDelta(Engine::Vec2{0.0f});
  labelRect.SetPivot({0.5f, 0.0f});
  labelRect.SetAnchoredPosition(Engine::Vec2{0.0f});
  auto& label = labelObject.AddComponent<Engine::Text>();
  label.SetFontSize(kBannerFontSize);
  label.SetAlignment(Engine::TextAlignment::MiddleCenter);
  label.SetOutline(data.counter.OutlineColor, 2.0f * data.counter.OutlineWidth);
  // Grows from nothing to its full size, in interface units.
  labelObject.GetTransform().SetLocalScale(Engine::Vec3{0.0f});
  participant.EditFinishBanner().SetSize(1.0f);
  participant.EditFinishBanner().SetText(&label);
  participant.EditFinishBanner().SetAnchor(bannerPoint.GetComponent<Engine::WorldAnchor>());
  return f;
}

}  // namespace

std::unique_ptr<Engine::Template> ParticipantTemplates::MakeFootprint(const ContentSet& data) {
  const ContentSet::Footprints* prints = &data.footprints;
  return std::make_unique<Engine::TemplateOf<Participants::Footprint>>(
      "Footprint", [prints](Engine::Scene& scene) -> Participants::Footprint& {
        Engine::GameObject& root = scene.CreateObject("Footprint");
        auto& print = root.AddComponent<Participants::Footprint>();
        auto& sprite = root.AddComponent<Engine::SpriteRenderer>();
        // No picture file ships under this name: the renderer draws a sole.
        sprite.SetSpriteName("Footprint");
        root.AddComponent<Engine::Look>().SetShape(Engine::SpriteShape::Footprint);
        sprite.SetFacing(Engine::SpriteFacing::Floor);
        sprite.SetSize({prints->Width, prints->Length});
        print.SetSprite(&sprite);
        print.SetLifetime(prints->Lifetime);
        print.SetFadeDuration(prints->FadeDuration);
        return print;
      });
}

std::shared_ptr<const Engine::AnimatorController> ParticipantTemplates::StickmanController() {
  static const std::shared_ptr<const Engine::AnimatorController> controller = [] {
    auto c = std::make_shared<Engine::AnimatorController>();
    const int moving = c->AddBool("IsMoving");
    const int stunned = c->AddBool("IsStunned");
    const int idle = c->AddState(0, kIdleState, {kIdleState, 1.2f, true, {}});
    const int run =
        c->AddState(0, kRunState,
                    {kRunState,
                     0.5f,
                     true,
                     {{"SetLeftFootprint", 0.25f, true}, {"SetRightFootprint", 0.75f, true}}});
    const int stun = c->AddState(0, kStunState, {kStunState, 1.0f, true, {}});
    for (int place = 1; place <= kFinishPlaces; ++place) {
      const std::string name = FinishState(place);
      const int trigger = c->AddTrigger(name);
      const int state = c->AddState(0, name, {name, 2.0f, true, {}});
      c->AddTransition(0, Engine::AnimatorTransition::kAnyState, state).If(trigger).Duration(0.1f);
    }
    c->AddTransition(0, Engine::AnimatorTransition::kAnyState, stun).If(stunned).Duration(0.1f);
    c->AddTransition(0, stun, idle).IfNot(stunned).Duration(0.1f);
    c->AddTransition(0, idle, run).If(moving).Duration(0.1f);
    c->AddTransition(0, run, idle).IfNot(moving).Duration(0.1f);
    c->SetDefaultState(0, idle);
    return std::shared_ptr<const Engine::AnimatorController>(std::move(c));
  }();
  return controller;
}

std::unique_ptr<Engine::Template> ParticipantTemplates::MakePlayer(const ContentSet& data,
                                                                   PartsHook extra) {
  const ContentSet* content = &data;
  return std::make_unique<Engine::TemplateOf<Participants::Player::Player>>(
      "Player", [content, extra](Engine::Scene& scene) -> Participants::Player::Player& {
        Engine::GameObject& root = scene.CreateObject("Player");
        auto& player = root.AddComponent<Participants::Player::Player>();
        player.SetParticipantLayer(Layers::kParticipants);
        const Figure f = BuildFigure(scene, player, *content, content->participants.PlayerSpeed);
        // Steering turns the figure itself; the agent only carries it.
        f.Agent->SetUpdateRotation(false);

        auto& movement = root.AddComponent<Participants::Player::PlayerMovement>();
        movement.SetAgent(f.Agent);
        movement.SetMoveSpeed(content->participants.PlayerSpeed);
        movement.SetRotationSpeed(0.1f);
        movement.SetPlayerNode(&root.GetTransform());
        movement.SetParticipant(&player);

        auto& animator = root.AddComponent<Participants::Player::PlayerAnimator>();
        animator.SetAnimator(f.Animator);
        animator.SetMovementController(&movement);
        animator.SetPlayer(&player);

        // Its own share on death; the crystal parts find it and take it as the dropper.
        auto& dropper = root.AddComponent<Participants::Player::PlayerCrystalDropper>();
        dropper.SetDiePercent(1.0f);
        dropper.SetPlayer(&player);

        Engine::GameObject& hit = Child(scene, root, "HitEffect", {0.0f, 1.0f, 0.0f});
        auto& hitEffect = hit.AddComponent<Participants::Player::PlayerHitEffect>();
        hitEffect.SetPlayer(&player);
        hitEffect.SetEffect(&Burst(hit, 12, {2.0f, 3.5f}, {0.2f, 0.4f}, 0.15f));

        if (extra) extra(scene, root, player);
        // After the hooks: the counter shows the collector they add.
        AddCounter(scene, root, player, *content);
        return player;
      });
}

std::unique_ptr<Engine::Template> ParticipantTemplates::MakeBot(const ContentSet& data,
                                                                PartsHook extra) {
  const ContentSet* content = &data;
  return std::make_unique<Engine::TemplateOf<Participants::Bots::Bot>>(
      "Bot", [content, extra](Engine::Scene& scene) -> Participants::Bots::Bot& {
        Engine::GameObject& root = scene.CreateObject("Bot");
        auto& bot = root.AddComponent<Participants::Bots::Bot>();
        // The level's bot speed replaces this in Bot::Init.
        BuildFigure(scene, bot, *content, 6.0f);
        if (extra) extra(scene, root, bot);
        AddCounter(scene, root, bot, *content);
        return bot;
      });
}

}  // namespace Content
