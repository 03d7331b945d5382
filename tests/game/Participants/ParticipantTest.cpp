/*
 * Follows single participants through immortality, death, respawn and finish, and checks what
 * subscribers see at the moment each event is raised. Handlers write the state of agent, body and
 * model into a log, so the order of the steps inside Die and Respawn is tested along with their
 * result. The finish tests go on to the place label, the choice of celebration and the turn of the
 * model.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "engine/Animation/Animator.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/Collider.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/UI/Text.h"
#include "game/General/PlaceLabel.h"
#include "game/Participants/FinishModelRotator.h"
#include "game/Participants/MovementController.h"
#include "game/Participants/ParticipantAnimator.h"
#include "tests/game/Participants/ParticipantFixture.h"

namespace {

using Participants::Participant;

class ParticipantLife : public ParticipantTest::FlatFloor {
 protected:
  // Looks at the renderer and not at the object, since a dead participant's model is hidden while
  // the participant itself stays in the scene. It needs a model among the children.
  static bool ModelShown(const Participant& p) {
    return p.GetGameObject().GetComponentInChildren<Engine::SkinnedModelRenderer>()->Enabled();
  }
  static Engine::Collider& Body(const Participant& p) {
    return *p.GetComponent<Engine::Collider>();
  }
  static Participants::MovementController& Movement(const Participant& p) {
    return *p.GetComponent<Participants::MovementController>();
  }
};

TEST_F(ParticipantLife, ImmortalityEndsWithTheFirstSpellNotTheLast) {
  auto& player = SpawnPlayer();
  Step();
  int deaths = 0;
  player.Died.SubscribeFn([&](Participant&) { ++deaths; });
  player.Begin();  // t = 0
  StepSeconds(1.0);
  player.WarpTo({2, 0, 2});  // t = 1.0, a second spell until 2.5
  StepSeconds(0.4);
  player.Die();  // t = 1.4: still immortal
  EXPECT_EQ(deaths, 0);
  EXPECT_FALSE(player.IsDead());
  EXPECT_TRUE(Body(player).Enabled());
  EXPECT_TRUE(ModelShown(player));
  // 1.0 + 0.4 + 0.14 gives t = 1.54, just past the first spell and well before 2.5. The warp's own
  // spell does not prolong the protection.
  StepSeconds(0.14);  // past 1.5: the first spell cleared the flag
  EXPECT_FALSE(player.IsImmortal());
  player.Die();
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(player.IsDead());
}

// The order inside both calls is part of what subscribers rely on, so the log records the state
// seen by each handler and not only the final one.
TEST_F(ParticipantLife, DeathAndRespawnAsSubscribersSeeThem) {
  auto& player = SpawnPlayer();
  Step();
  std::string log;
  auto agentState = [&] {
    auto* agent = Movement(player).Agent();
    return std::string(agent->Enabled() ? "on" : "off") + (agent->IsStopped() ? "/stopped" : "");
  };
  Movement(player).Disabled.SubscribeFn([&] { log += "Disabled(agent " + agentState() + ") "; });
  Movement(player).Enabled.SubscribeFn([&] { log += "Enabled(agent " + agentState() + ") "; });
  player.Died.SubscribeFn([&](Participant& p) {
    log += "Died(agent " + agentState() + (p.IsDead() ? ", dead" : "") +
           (Body(p).Enabled() ? ", body on" : ", body off") +
           (ModelShown(p) ? ", shown) " : ", hidden) ");
  });
  player.Respawned.SubscribeFn([&] {
    log += "Respawned(agent " + agentState() + (player.IsDead() ? ", dead" : ", alive") +
           (player.IsImmortal() ? ", immortal" : "") + (ModelShown(player) ? ", shown)" : ")");
    player.Die();  // ignored: the spell has already begun
  });
  player.Die();
  // The mover reports Disabled while its agent is still on. By the time Died is raised, the agent,
  // the body and the model are all off, so a handler of Died sees a finished death.
  EXPECT_EQ(log, "Disabled(agent on) Died(agent off/stopped, dead, body off, hidden) ");
  StepSeconds(1.0);
  log.clear();
  player.Respawn({5, 0, -3});
  // No "Died" entry appears although the handler above calls Die, because the immortal spell
  // begins before Respawned is raised.
  EXPECT_EQ(log, "Enabled(agent on) Respawned(agent on, alive, immortal, shown)");
  EXPECT_FALSE(player.IsDead());
  Step();
  EXPECT_NEAR(player.GetTransform().Position().x, 5.0f, 0.05f);
  EXPECT_NEAR(player.GetTransform().Position().z, -3.0f, 0.05f);
}

TEST_F(ParticipantLife, FinishShowsThePlaceOrFailsOutsideOneToFour) {
  auto& player = SpawnPlayer();
  Step();
  int finished = 0;
  player.Finished.SubscribeFn([&](Participant&) { ++finished; });
  // A wrong place must be refused before anything changes: no Finished event is raised and the
  // label stays empty, so the valid call afterwards still works normally.
  for (int place : {0, 5, -1}) {
    try {
      player.Finish(place);
      ADD_FAILURE() << "place " << place << " was accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid place number");
    }
  }
  EXPECT_EQ(finished, 0);
  Engine::Text* label = player.GetFinishBanner().Text();
  EXPECT_EQ(label->GetText(), "");
  player.Finish(4);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(label->GetText(), "4th");
  // The banner grows to its size over time, so the scale is read only after 0.3 s.
  StepSeconds(0.3);
  EXPECT_NEAR(label->GetTransform().LocalScale().x, player.GetFinishBanner().Size(), 1e-4f);
  EXPECT_FALSE(player.IsDead());
  const char* texts[] = {"1st", "2nd", "3rd", "4th"};
  for (int place = 1; place <= 4; ++place) EXPECT_EQ(General::PlaceLabel(place), texts[place - 1]);
}

// Each finisher takes one celebration off a shared list of four, leaving 3, 2, 1 and 0. The second
// round would find that list empty without the Refresh, and it runs with another seed to vary the
// draw.
TEST_F(ParticipantLife, FinishersCelebrateDifferentlyUntilTheListIsRefreshed) {
  for (int round = 0; round < 2; ++round) {
    _scene.System<Participants::FinishCelebrations>().Refresh();
    _scene.GetRandom().InitState(3 + round);
    std::vector<Participant*> racers;
    // The racers of the first round stay in the scene, so the second row is placed 4 m further
    // along z.
    for (float x : {-6.0f, -2.0f, 2.0f, 6.0f})
      racers.push_back(&SpawnPlayer({x, 0, float(round) * 4}));
    Step();
    std::set<std::string> played;
    for (size_t i = 0; i < racers.size(); ++i) {
      racers[i]->Finish(int(i) + 1);
      EXPECT_EQ(_scene.System<Participants::FinishCelebrations>().Free().size(), 3 - i);
    }
    // Past the cross-fade into the celebration.
    Step(10);
    for (Participant* racer : racers)
      played.insert(
          std::string(racer->GetComponent<Engine::Animator>()->GetCurrentStateInfo(0).Name));
    // A set drops duplicates, so four names here mean that no two racers share a celebration.
    EXPECT_EQ(played, (std::set<std::string>{"Finish 1", "Finish 2", "Finish 3", "Finish 4"}));
  }
}

TEST_F(ParticipantLife, TheFinishTurnEndsExactlyOnTheTarget) {
  auto& player = SpawnPlayer();
  Step();
  auto* model = player.GetGameObject().GetComponentInChildren<Participants::FinishModelRotator>();
  ASSERT_NE(model, nullptr);
  // Starts the model at 37 degrees. The target is 180, which leaves 143 to turn.
  model->GetTransform().SetRotation(Engine::Math::FromEuler({0, 37, 0}));
  player.Finish(2);
  const Engine::Quat target = Engine::Math::FromEuler({0, 180, 0});
  auto remaining = [&] {
    return Engine::Math::Angle(model->GetTransform().Forward(), target * Engine::Vec3{0, 0, 1});
  };
  // The turn's first pass covers none of it, the next frame a share of 0.02 / 0.75.
  EXPECT_NEAR(remaining(), 143.0f, 0.01f);
  Step();
  // The turn is linear over 0.75 s, so one frame of 0.02 s leaves about 139.2 degrees.
  EXPECT_NEAR(remaining(), 143.0f * (1.0f - 0.02f / 0.75f), 0.01f);
  // Together with the frame above this makes 0.76 s, just past the end of the turn.
  StepSeconds(0.74);
  EXPECT_LT(remaining(), 0.01f);
}

}  // namespace
