/*
 * Runs the shipped content at level 3 with the debug overlay installed and compares what the
 * overlay leaves in the debug draw with the live game objects. The rig installs the overlay before
 * loading the scene, lets the course come up, begins the level and runs on until monsters are
 * active. One test then reads labels and line counts with the overlay on, and the other starts
 * with it off and toggles it.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/DebugOverlay.h"
#include "engine/Debug/DebugDraw.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "tests/support/ShippedScene.h"

namespace {

struct OverlayRig : Testing::ShippedScene {
  explicit OverlayRig(bool on) : ShippedScene(3, "shard-debug-overlay") {
    Content::DebugOverlay::Install(Scene, on);
    Scene.Load();
    // The course and its portals come into being during the first frames, so the level is begun
    // only after these.
    for (int i = 0; i < 3; ++i) Scene.Frame(0.02);
    O.Level->Begin();
    for (int i = 0; i < 150; ++i) Scene.Frame(0.02);  // monsters down and looking
  }
  Engine::DebugDraw& Draw() { return Scene.System<Engine::DebugDraw>(); }
  bool HasLabel(const std::string& text) {
    for (const auto& l : Draw().WorldLabels())
      if (Draw().TextOf(l) == text) return true;
    return false;
  }
  // Matches only the front of a label, because the state and crystal count that follow the team
  // change as the game runs.
  bool HasLabelStarting(const std::string& text) {
    for (const auto& l : Draw().WorldLabels())
      if (Draw().TextOf(l).starts_with(text)) return true;
    return false;
  }
};

TEST(DebugOverlay, ShowsStatesCountsCostsTheMeshAndTheRays) {
  OverlayRig rig(true);
  // Every racer, by team, with a state and its crystals.
  for (const char* team : {"YOU ", "BOT 2 ", "BOT 3 ", "BOT 4 "})
    EXPECT_TRUE(rig.HasLabelStarting(team)) << team;
  // Every portal's remaining cost as the game has it.
  for (const Mazes::Maze* maze : rig.O.MazeCreator->Mazes())
    for (const Mazes::Portals::Portal* portal : maze->Portals()) {
      if (portal->IsOpen()) continue;
      // Bots are numbered by their team value plus one, so value 1 gives "BOT 2", in step with the
      // names checked above.
      const std::string name = portal->Team() == General::Team::PlayerTeam
                                   ? "YOU"
                                   : "BOT " + std::to_string(int(portal->Team()) + 1);
      EXPECT_TRUE(rig.HasLabel(name + " cost " + std::to_string(portal->CurrentCost()))) << name;
    }
  // The first maze's monsters by the last part of their state's name.
  const auto& monsters = rig.O.MazeCreator->Mazes().front()->Monsters();
  ASSERT_FALSE(monsters.empty());
  for (const auto* m : monsters) {
    const auto* ai = m->GetGameObject().GetComponentInChildren<Participants::Monsters::MonsterAi>();
    ASSERT_NE(ai, nullptr);
    std::string_view state = ai->StateName();
    // Keeps what follows the last colon or dot, so "A::B.Run" becomes "Run". A name with neither
    // is kept whole.
    state = state.substr(
        state.find_last_of(":.") == std::string_view::npos ? 0 : state.find_last_of(":.") + 1);
    EXPECT_TRUE(rig.HasLabel(std::string(state))) << state;
  }
  // The mesh outline and at most the allowed rays per monster that is about.
  size_t active = 0;
  for (const Mazes::Maze* maze : rig.O.MazeCreator->Mazes())
    for (const auto* m : maze->Monsters()) active += m->GetGameObject().ActiveInHierarchy() ? 1 : 0;
  EXPECT_GT(rig.Draw().Lines().size(), active * 10) << "outline and rays";
  // With 500 lines here, the next frame may have 400 to 600. Lines added without clearing would
  // give about 1000 and fail.
  const size_t steady = rig.Draw().Lines().size();
  rig.Scene.Frame(0.02);
  EXPECT_NEAR(double(rig.Draw().Lines().size()), double(steady), double(steady) * 0.2)
      << "cleared and filled again each frame, not piling up";
}

TEST(DebugOverlay, OffByDefaultDrawsNothing) {
  OverlayRig rig(false);
  EXPECT_TRUE(rig.Draw().Lines().empty());
  EXPECT_TRUE(rig.Draw().WorldLabels().empty());
  rig.Draw().Toggle();
  rig.Scene.Frame(0.02);
  EXPECT_FALSE(rig.Draw().Lines().empty()) << "F3 brings it up on the next frame";
}

}  // namespace
