#pragma once
// Builds the game's interface from the authored layout: the HUD (level label, progress bar, pause
// button), the joystick, the start screen, the pause panel and the finish panel, each on its own
// screen-space canvas (later ones drawn over earlier ones), plus the confetti over the finish.
// It also binds the authored event lists: the start screen to the level's Begin, the pause and
// resume buttons to the pause panel, the restart button to Restart and the next button to Next.
#include <memory>
#include <string>

#include "content/InterfaceLayout.h"
#include "engine/Core/Template.h"

namespace Engine {
class Scene;
class Transform;
}  // namespace Engine
namespace General {
class CameraController;
class ConfettiController;
class LevelConditionController;
}  // namespace General
namespace Mazes {
class MazeCreator;
}
namespace Participants::Player {
class InputManager;
}
namespace UI {
class JoystickHandler;
class LevelCounter;
class PauseButton;
class PausePanel;
class ProgressBar;
}  // namespace UI
namespace UI::FinishPanel {
class FinishPanel;
}
namespace UI::Start {
class StartMenu;
}

namespace Content {

class InterfaceTemplates {
 public:
  struct Refs {
    General::LevelConditionController* Level = nullptr;
    Mazes::MazeCreator* MazeCreator = nullptr;
    General::CameraController* Camera = nullptr;
    // Null when the scene has no touch input; the joystick then stays hidden.
    Participants::Player::InputManager* Input = nullptr;
    // The confetti bursts over this node (the finish area).
    Engine::Transform* Finish = nullptr;
  };
  struct Objects {
    UI::LevelCounter* LevelCounter = nullptr;
    UI::ProgressBar* ProgressBar = nullptr;
    UI::PauseButton* PauseButton = nullptr;
    UI::PausePanel* PausePanel = nullptr;
    UI::Start::StartMenu* StartMenu = nullptr;
    UI::FinishPanel::FinishPanel* FinishPanel = nullptr;
    UI::JoystickHandler* Joystick = nullptr;
    General::ConfettiController* Confetti = nullptr;
  };

  explicit InterfaceTemplates(InterfaceLayout layout);
  ~InterfaceTemplates();
  InterfaceTemplates(const InterfaceTemplates&) = delete;
  InterfaceTemplates& operator=(const InterfaceTemplates&) = delete;

  const InterfaceLayout& Layout() const { return _layout; }
  // Root class UI::ProgressCell.
  const Engine::Template& ProgressCellTemplate() const { return *_cell; }

  // Call from the scene's builder, after the objects in `refs` exist.
  Objects Build(Engine::Scene& scene, const Refs& refs) const;

  // For the window's focus callback: losing focus during play pauses through the pause panel.
  static void OnFocusChanged(Engine::Scene& scene, bool hasFocus);
  // "Shard Sprint - LEVEL n" once the level label shows a number, "Shard Sprint" before.
  static std::string WindowTitle(const Engine::Scene& scene);

 private:
  InterfaceLayout _layout;
  std::unique_ptr<Engine::Template> _cell;
};

}  // namespace Content
