/*
 * Sets up a real scene for participant tests in two stages and offers helpers to advance it.
 * FlatFloor builds the floor, input and templates, and its Step runs the frames in which
 * everything happens. OneMazeCourse calls that SetUp first, then wires spawners, level and finish
 * together, and only then spawns the maze and hands its portals to the finish. Participants are
 * not spawned here on the course, so a test does that itself before it calls Arrive.
 */
#pragma once
// A flat 40 x 40 m floor with a navigation mesh, the scene's touch input, and the shipped player
// and bot templates (built from default content values), stepped at 0.02 s frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/ContentSet.h"
#include "content/GameScene.h"
#include "content/Layers.h"
#include "content/ParticipantTemplates.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/Screen.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/StickmanColors.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Player/InputManager.h"
#include "game/Participants/Player/Player.h"
#include "tests/game/SpineFixture.h"

namespace ParticipantTest {

// A folder of its own for a test's settings, removed afterwards.
struct TempFolder {
  std::filesystem::path Path;
  // The seed and the test's name go into the folder name, so it can be constructed only while a
  // test is running. Anything left there by an earlier run is deleted first, so the settings start
  // out empty.
  explicit TempFolder(const std::string& name)
      : Path(std::filesystem::temp_directory_path() /
             (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
  }
  ~TempFolder() { std::filesystem::remove_all(Path); }
};

class FlatFloor : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Log::SetConsoleEnabled(false);
    Engine::GameObject& floor = _scene.CreateObject("Floor");
    // The box is 0.2 m thick and centred at -0.1, which puts its top at y = 0, the height at which
    // the tests place participants.
    floor.GetTransform().SetPosition({0.0f, -0.1f, 0.0f});
    floor.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, {40.0f, 0.2f, 40.0f},
                                                       Engine::NavMeshSourceRole::Walkable);
    Engine::NavMeshBuildSettings settings;
    settings.AgentRadius = 0.4f;
    // The mesh is built from the sources present at this moment, so the floor has to be added
    // before.
    ASSERT_TRUE(_scene.System<Engine::NavigationSystem>().Build(settings));
    _scene.System<Engine::Screen>().SetSize(720, 1280);
    _input = &_scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();
    _playerTemplate = Content::ParticipantTemplates::MakePlayer(_content);
    _botTemplate = Content::ParticipantTemplates::MakeBot(_content);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) _scene.Frame(_frameSeconds);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient that lands just below a whole number
  // does not lose a frame: 1.5 s gives 75 frames and 0.74 s gives 37.
  void StepSeconds(double seconds) { Step(int(seconds / _frameSeconds + 0.5)); }
  // Only sets the pointer's state. Nothing reacts to it until the next Step.
  void Pointer(bool held, Engine::Vec2 position) {
    _scene.System<Engine::Input>().SetPointer(held, position);
  }

  // Gives the player its team and colours right after spawning, but runs no frame. Tests call Step
  // before they rely on it.
  Participants::Player::Player& SpawnPlayer(Engine::Vec3 at = Engine::Vec3{0.0f}) {
    auto& p =
        _scene.Spawn<Participants::Player::Player>(*_playerTemplate, at, Engine::QuatIdentity());
    p.Init(General::Team::PlayerTeam, _colors, 50);
    return p;
  }

  Engine::Scene _scene;
  double _frameSeconds = 0.02;
  Content::ContentSet _content;
  General::StickmanColors _colors;
  Participants::Player::InputManager* _input = nullptr;
  std::unique_ptr<Engine::Template> _playerTemplate;
  std::unique_ptr<Engine::Template> _botTemplate;
};

// One spine maze (four start points at x, z = +-6, portals in a row at z = 15) on the floor, with
// the participants' spawner, the team colours, a level controller over a store of its own and the
// finish area behind the maze's portals, its points at z = 18.
class OneMazeCourse : public FlatFloor {
 protected:
  void SetUp() override {
    FlatFloor::SetUp();
    Content::GameScene::SetLayerMatrix(_scene);
    _store = std::make_unique<Engine::SettingsStore>(_storeFolder.Path);
    _mazeTemplate = GameTest::MakeMazeTemplate({});
    for (int i = 0; i < 2; ++i)
      _monsterTemplates.push_back(GameTest::MakeMonsterTemplate("Monster"));
    // Objects made up to EndConstruction are created and wired as one batch, so their references
    // are in place when the batch ends. The level's Init and the maze come after it.
    _scene.BeginConstruction();
    _monsters = &_scene.CreateObject("Monsters").AddComponent<Mazes::MonsterSpawner>();
    // The spawner gets plain pointers, here and for the prefabs below. The templates stay owned by
    // the fixture and must outlive their use.
    _monsters->SetMonstersPrefabs({_monsterTemplates[0].get(), _monsterTemplates[1].get()});
    _colorManager = &_scene.CreateObject("Colors").AddComponent<General::ColorManager>();
    _level = &_scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    _level->SetSettingsStore(_store.get());
    // The starting level on which the finish tests base the number they expect after a win.
    _level->SetLevelNumber(3);
    _finish = &_scene.CreateObject("Finish").AddComponent<General::Finish>();
    std::vector<Engine::Transform*> points;
    for (int i = 0; i < 4; ++i) {
      // The points are children of the finish, so they follow it when Init below places it at z =
      // 15. Their x values are -4.5, -1.5, 1.5 and 4.5.
      auto& p = _scene.CreateObject("Point " + std::to_string(i), &_finish->GetTransform());
      p.GetTransform().SetLocalPosition({-4.5f + 3.0f * float(i), 0, 3});
      points.push_back(&p.GetTransform());
    }
    _finish->SetPoints(points);
    _spawner = &_scene.CreateObject("Participants").AddComponent<General::ParticipantsSpawner>();
    _spawner->SetPlayerPrefab(_playerTemplate.get());
    _spawner->SetBotPrefab(_botTemplate.get());
    _spawner->SetColorManager(_colorManager);
    // Three bot teams and the player's team make four, one for each start point of the maze.
    _spawner->SetBotsTeams({General::Team::Team2, General::Team::Team3, General::Team::Team4});
    _finish->SetSpawner(_spawner);
    _finish->SetLevel(_level);
    _scene.EndConstruction();
    _level->Init();
    _maze = &_scene.Spawn<Mazes::Maze>(*_mazeTemplate, Engine::Vec3{0.0f}, Engine::QuatIdentity());
    _maze->Init(4, false, *_monsters);
    for (Mazes::Portals::Portal* portal : _maze->Portals()) {
      // Makes the finish the source of landing points for every portal before the finish itself is
      // initialised with them.
      portal->SetPointHolder(_finish);
      portal->GetGameObject().SetLayer(Content::Layers::kPortalZones);
    }
    _finish->Init(_maze->Portals(), {0, 0, 15});
  }

  // Throws when no portal has the team, so a wrong setup fails with a message and callers need not
  // check for null.
  Mazes::Portals::Portal& PortalOf(General::Team team) {
    for (Mazes::Portals::Portal* portal : _maze->Portals())
      if (portal->Team() == team) return *portal;
    throw std::logic_error("no portal");
  }
  // Opens the team's portal and walks its participant into it.
  void Arrive(Participants::Participant& p) {
    Mazes::Portals::Portal& portal = PortalOf(p.Team());
    portal.ForceActivate();
    p.WarpTo(portal.GetTransform().Position());
    Step(3);
  }

  // Declared before the store, so the store is destroyed first and the folder is deleted only
  // after it.
  TempFolder _storeFolder{"participants-course"};
  std::unique_ptr<Engine::SettingsStore> _store;
  std::unique_ptr<Engine::Template> _mazeTemplate;
  std::vector<std::unique_ptr<Engine::Template>> _monsterTemplates;
  // These plain pointers refer to components that the scene owns. They are set in SetUp and are
  // valid only as long as their objects live.
  Mazes::MonsterSpawner* _monsters = nullptr;
  General::ColorManager* _colorManager = nullptr;
  General::LevelConditionController* _level = nullptr;
  General::Finish* _finish = nullptr;
  General::ParticipantsSpawner* _spawner = nullptr;
  Mazes::Maze* _maze = nullptr;
};

}  // namespace ParticipantTest
