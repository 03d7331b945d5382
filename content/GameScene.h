#pragma once
// The authored game scene: one function creates the scene's objects, wires their references and
// sets the layer matrix, as the start-up sequence expects (the level controller and start
// controller first, so that on creation the start controller finds everything it subscribes to).
#include "content/GameContent.h"

namespace Engine {
class NavMeshSurface;
class Scene;
}  // namespace Engine
namespace General {
class CameraController;
class ColorManager;
class EnvironmentColorSetter;
class Finish;
class LevelConditionController;
class ParticipantsSpawner;
class StartGameController;
}  // namespace General
namespace Mazes {
class MazeCreator;
class MonsterSpawner;
}  // namespace Mazes
namespace Participants::Player {
class InputManager;
}
namespace UI {
class LevelCounter;
class ProgressBar;
}  // namespace UI

namespace Content {

class GameScene {
 public:
  struct Objects {
    General::LevelConditionController* level = nullptr;
    General::StartGameController* startGame = nullptr;
    General::ColorManager* colors = nullptr;
    General::EnvironmentColorSetter* environment = nullptr;
    General::CameraController* camera = nullptr;
    General::Finish* finish = nullptr;
    General::ParticipantsSpawner* participants = nullptr;
    Mazes::MonsterSpawner* monsters = nullptr;
    Mazes::MazeCreator* mazeCreator = nullptr;
    Engine::NavMeshSurface* navigation = nullptr;
    UI::LevelCounter* levelCounter = nullptr;
    UI::ProgressBar* progressBar = nullptr;
    Participants::Player::InputManager* input = nullptr;
    InterfaceTemplates::Objects ui;
  };

  // Call from the scene's builder; `content` must outlive the scene.
  static Objects Build(Engine::Scene& scene, const GameContent& content);
  static void SetLayerMatrix(Engine::Scene& scene);
};

}  // namespace Content
