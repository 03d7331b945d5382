#pragma once
// The interface as authored in interface.json: the canvas, the look of every element by name
// (rectangle, colour, corner radius, picture, text) and the timings of its animations. The
// structure of each screen (which element holds which component) is InterfaceTemplates'.
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "content/ContentReport.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Content {

struct InterfaceLayout {
  struct Element {
    // Anchor point in the parent (0..1 each); an element given "stretch" covers its parent.
    Engine::Vec2 Anchor{0.5f, 0.5f};
    bool Stretch = false;
    Engine::Vec2 Position{0.0f};  // interface units from the anchor
    Engine::Vec2 Size{100.0f, 100.0f};
    Engine::Rgba Color{1.0f, 1.0f, 1.0f, 1.0f};
    float CornerRadius = 0.0f;
    std::string Sprite;
    std::string Text;
    float FontSize = 48.0f;
    Engine::Rgba OutlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float OutlineWidth = 0.0f;
  };

  Engine::Vec2 ReferenceResolution{1080.0f, 1920.0f};
  float MatchWidthOrHeight = 0.5f;
  std::map<std::string, Element> Elements;

  float ShowSeconds = 0.3f;  // pause panel and pause button in
  float HideSeconds = 0.2f;  // and out
  // The finish panel's appearance: hidden for the delay (the camera flies to the finish and the
  // figures celebrate in view), then it pops in, ending with its OnShowed.
  float FinishDelaySeconds = 0.0f;
  float FinishAppearSeconds = 0.6f;
  float ProgressShowSeconds = 0.4f;
  float PressingDepth = 12.0f;
  float HintMovingTime = 2.0f;
  std::vector<Engine::Vec2> HintPath;  // the start screen's finger hint, local to its area
  float RaysSpeed = 30.0f;             // degrees per second
  std::array<std::string, 4> ResultSprites{"Place1", "Place2", "Place3", "Place4"};
  Engine::Rgba CellActiveColor{1.0f, 0.8f, 0.2f, 1.0f};
  std::string CellActiveSprite;
  float BackdropAlpha = 0.55f;
  float FootprintLifetime = 1.0f;
  float FootprintFadeDuration = 0.33f;

  // The element of that name; the loader guarantees every name InterfaceTemplates uses exists.
  const Element& At(const std::string& name) const;

  // Names every screen needs; a file without one of them is refused.
  static const std::vector<std::string>& RequiredElements();
  // Reads `file` under `root`; faults go to `report` as "interface.json: path: what is wrong".
  static void Load(const std::filesystem::path& root, InterfaceLayout& out, ContentReport& report);
};

}  // namespace Content
