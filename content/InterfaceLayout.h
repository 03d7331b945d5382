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
    Engine::Vec2 anchor{0.5f, 0.5f};
    bool stretch = false;
    Engine::Vec2 position{0.0f};  // interface units from the anchor
    Engine::Vec2 size{100.0f, 100.0f};
    Engine::Rgba color{1.0f, 1.0f, 1.0f, 1.0f};
    float cornerRadius = 0.0f;
    std::string sprite;
    std::string text;
    float fontSize = 48.0f;
    Engine::Rgba outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 0.0f;
  };

  Engine::Vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.5f;
  std::map<std::string, Element> elements;

  float showSeconds = 0.3f;  // pause panel and pause button in
  float hideSeconds = 0.2f;  // and out
  // The finish panel's appearance: hidden for the delay (the camera flies to the finish and the
  // figures celebrate in view), then it pops in, ending with its OnShowed.
  float finishDelaySeconds = 0.0f;
  float finishAppearSeconds = 0.6f;
  float progressShowSeconds = 0.4f;
  float pressingDepth = 12.0f;
  float hintMovingTime = 2.0f;
  std::vector<Engine::Vec2> hintPath;  // the start screen's finger hint, local to its area
  float raysSpeed = 30.0f;             // degrees per second
  std::array<std::string, 4> resultSprites{"Place1", "Place2", "Place3", "Place4"};
  Engine::Rgba cellActiveColor{1.0f, 0.8f, 0.2f, 1.0f};
  std::string cellActiveSprite;
  float backdropAlpha = 0.55f;
  float footprintLifetime = 1.0f;
  float footprintFadeDuration = 0.33f;

  // The element of that name; the loader guarantees every name InterfaceTemplates uses exists.
  const Element& At(const std::string& name) const;

  // Names every screen needs; a file without one of them is refused.
  static const std::vector<std::string>& RequiredElements();
  // Reads `file` under `root`; faults go to `report` as "interface.json: path: what is wrong".
  static void Load(const std::filesystem::path& root, InterfaceLayout& out, ContentReport& report);
};

}  // namespace Content
