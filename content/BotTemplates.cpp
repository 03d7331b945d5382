/*
 * Builds the hook that turns a bare participant into a working bot. BotParts only captures its
 * inputs; the work happens when the template calls the returned function with the scene, the root
 * object and the participant. That function adds the parts in dependency order, copies the
 * authored values into them and links them by pointer, so the brain, the animator and the stun
 * effect act on the same bot, sight and mover.
 */
#include "content/BotTemplates.h"

#include "content/Layers.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Render/ParticleSystem.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Bots/BotAI.h"
#include "game/Participants/Bots/BotAnimator.h"
#include "game/Participants/Bots/BotCrystalDropper.h"
#include "game/Participants/Bots/BotMovement.h"
#include "game/Participants/Bots/BotVision.h"
#include "game/Participants/Bots/StunEffect.h"
#include "game/Participants/CrystalStacksController.h"

namespace Content {

namespace {

// Little stars circling over the head while the bot is stunned.
Engine::ParticleSystem::Settings StunStars() {
  // At 12 stars a second, each living 0.5 to 0.8 s, roughly six to ten are in the air at once.
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.EmissionRate = 12.0f;
  s.StartLifetime = {0.5f, 0.8f};
  s.StartSpeed = {0.5f, 1.0f};
  s.StartColor = {1.0f, 0.92f, 0.35f, 1.0f};
  return s;
}

}  // namespace

ParticipantTemplates::PartsHook BotTemplates::BotParts(const ContentSet& data,
                                                       ParticipantTemplates::PartsHook crystals) {
  // A pointer, not a copy: the values are read each time the hook runs, not when it is made.
  const ContentSet::Participants* values = &data.participants;
  // `crystals` is captured by value because the parameter is gone once BotParts returns.
  return [values, crystals](Engine::Scene& scene, Engine::GameObject& root,
                            Participants::Participant& participant) {
    // A participant of another kind leaves here untouched, without even the crystal parts.
    auto* bot = dynamic_cast<Participants::Bots::Bot*>(&participant);
    if (!bot) return;
    const Engine::LayerSet walls = Engine::LayerSet::Of(Layers::kWalls);

    auto& dropper = root.AddComponent<Participants::Bots::BotCrystalDropper>();
    dropper.SetStunPercent(values->StunPercent);
    dropper.SetDiePercent(values->DiePercent);
    dropper.SetBot(bot);
    // An empty hook is skipped. The stacks controller is looked up further down, so one added by
    // this hook is found.
    if (crystals) crystals(scene, root, participant);

    // The agent is looked up, not added; without one the authored stopping distance is not
    // applied.
    auto* agent = root.GetComponent<Engine::NavMeshAgent>();
    if (agent) agent->SetStoppingDistance(values->BotStoppingDistance);
    auto& movement = root.AddComponent<Participants::Bots::BotMovement>();
    movement.SetAgent(agent);

    auto& vision = root.AddComponent<Participants::Bots::BotVision>();
    vision.SetMonsterDetectRadius(values->MonsterDetectRadius);
    vision.SetWallMask(walls);
    // The bot and its brain share this one sight component, so both work from the same radius and
    // wall mask.
    bot->SetVision(&vision);

    auto& ai = root.AddComponent<Participants::Bots::BotAI>();
    ai.SetCostPercents(values->MinCostPercent, values->MaxCostPercent);
    ai.SetBraveDuration(values->BraveDuration);
    ai.SetStuckSeconds(values->StuckSeconds);
    ai.SetVision(&vision);
    ai.SetStacksController(root.GetComponent<Participants::CrystalStacksController>());
    ai.Walking().SetRadius(values->BotWanderRadius);
    ai.Stun().SetDuration(values->StunDuration);
    ai.Stun().SetPreFinish(values->StunPreFinish);
    ai.Escape().SetEscapeRadius(values->EscapeRadius);
    ai.Escape().SetWallRadius(values->WallRadius);
    ai.Escape().SetCalmDelay(values->CalmDelay);
    ai.Escape().SetWallMask(walls);

    auto& animator = root.AddComponent<Participants::Bots::BotAnimator>();
    animator.SetAnimator(root.GetComponent<Engine::Animator>());
    animator.SetMovement(&movement);
    animator.SetBot(bot);

    // As a child of the root, the stars follow the bot, 2.2 units above its origin.
    Engine::GameObject& stars = scene.CreateObject("StunEffect", &root.GetTransform());
    stars.GetTransform().SetLocalPosition({0.0f, 2.2f, 0.0f});
    auto& particles = stars.AddComponent<Engine::ParticleSystem>();
    particles.SetSettings(StunStars());
    auto& effect = stars.AddComponent<Participants::Bots::StunEffect>();
    effect.SetEffect(&particles);
    effect.SetBot(bot);
  };
}

}  // namespace Content
