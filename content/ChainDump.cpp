/*
 * Turns a level number into text by building the real game scene and reading back what came out.
 * The order matters: the builder sets the level number, Load and one frame let the course appear,
 * and only then are the mazes, finish and participants read. The scene is local to the call, so
 * the pointers in `objects` serve only until the text is returned.
 */
#include "content/ChainDump.h"

#include <cstdio>

#include "content/GameScene.h"
#include "engine/Core/Scene.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Participant.h"

namespace Content {

namespace {

// Indexed by General::TeamIndex, so the order must follow it; a missing entry would be a null
// pointer, which std::string must not be given.
constexpr const char* kTeamNames[General::kTeamCount] = {"PlayerTeam", "Team2", "Team3", "Team4"};

// Two decimals hide smaller differences: 1.004 and 1.001 both print as 1.00. snprintf cuts an
// overlong text to 95 characters instead of overrunning the buffer.
std::string Format(Engine::Vec3 v) {
  char text[96];
  std::snprintf(text, sizeof(text), "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
  return text;
}

}  // namespace

std::string ChainDump::Dump(const GameContent& content, int levelNumber) {
  Engine::Scene scene;
  GameScene::Objects objects;
  // `objects` is captured by reference so that the pointers gathered while building can be used
  // after loading.
  scene.SetBuilder([&](Engine::Scene& s) {
    objects = GameScene::Build(s, content);
    objects.Level->SetLevelNumber(levelNumber);
  });
  scene.Load();
  // The start controller builds the course on its first frame.
  scene.Frame(1.0 / 60.0);

  const Mazes::MazeCreator& creator = *objects.MazeCreator;
  std::string out = "level " + std::to_string(objects.Level->Number()) + ": " +
                    std::to_string(creator.Mazes().size()) + " mazes\n";
  for (size_t i = 0; i < creator.Mazes().size(); ++i) {
    const Mazes::Maze& maze = *creator.Mazes()[i];
    out += "maze " + std::to_string(i) + ": " + maze.GetGameObject().Name() + " at " +
           Format(maze.GetTransform().Position()) + "\n";
    for (const Participants::Monsters::Monster* monster : maze.Monsters())
      out += "  monster " + monster->GetGameObject().Name() + " at " + Format(monster->Center()) +
             "\n";
    out += "  portals";
    for (const Mazes::Portals::Portal* portal : maze.Portals())
      out += std::string(" ") + kTeamNames[General::TeamIndex(portal->Team())] + "=" +
             std::to_string(portal->CurrentCost());
    out += "\n";
  }
  out += "finish at " + Format(objects.Finish->GetTransform().Position()) + "\n";
  for (const Participants::Participant* p : objects.Participants->Participants())
    out += "start " + std::string(kTeamNames[General::TeamIndex(p->Team())]) + " at " +
           Format(p->GetTransform().Position()) + "\n";
  return out;
}

}  // namespace Content
