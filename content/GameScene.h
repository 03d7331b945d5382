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
    General::LevelConditionController* Level = nullptr;
    General::StartGameController* StartGame = nullptr;
    General::ColorManager* Colors = nullptr;
    General::EnvironmentColorSetter* Environment = nullptr;
    General::CameraController* Camera = nullptr;
    General::Finish* Finish = nullptr;
    General::ParticipantsSpawner* Participants = nullptr;
    Mazes::MonsterSpawner* Monsters = nullptr;
    Mazes::MazeCreator* MazeCreator = nullptr;
    Engine::NavMeshSurface* Navigation = nullptr;
    UI::LevelCounter* LevelCounter = nullptr;
    UI::ProgressBar* ProgressBar = nullptr;
    Participants::Player::InputManager* Input = nullptr;
    InterfaceTemplates::Objects Ui;
  };

  // Call from the scene's builder; `content` must outlive the scene.
  static Objects Build(Engine::Scene& scene, const GameContent& content);
  static void SetLayerMatrix(Engine::Scene& scene);
};

}  // namespace Content
