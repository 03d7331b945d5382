#pragma once
// What designers set on crystals, the participants' crystal parts and the portals' build-up, as
// read from crystals.json. The loader reports each wrong value with the file and its path.
#include <filesystem>

#include "content/ContentReport.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Math/Vec.h"

namespace Content {

struct CrystalData {
  // The crystals riding on a participant's back.
  struct Stack {
    float duration = 1.0f;
    Engine::FloatCurve yCurve =
        Engine::FloatCurve::Smooth({{0.0f, 0.0f}, {0.5f, 1.5f}, {1.0f, 0.0f}});
    float offset = 0.3f;
    float scale = 0.3f;
    // Local to the participant; each column grows upwards from here.
    Engine::Vec3 leftColumn{-0.14f, 1.15f, -0.35f};
    Engine::Vec3 rightColumn{0.14f, 1.15f, -0.35f};
  };
  struct Maze {
    Engine::Vec3 jellySize{0.9f, 1.2f, 0.9f};
    float jellyDuration = 1.0f;
    float rotationSpeed = 10.0f;
    float scale = 0.6f;
    float radius = 0.5f;
  };
  struct Drop {
    float rotationSpeed = 75.0f;
    float minRadius = 5.5f;
    float maxRadius = 8.5f;
    float minHeightModifier = 0.0f;
    float maxHeightModifier = 0.5f;
    Engine::FloatCurve sizeCurve = Engine::FloatCurve::Smooth({{0.0f, 0.2f}, {1.0f, 0.6f}});
    float radius = 0.3f;
  };
  struct Dropper {
    float dropDuration = 0.5f;
    Engine::FloatCurve heightCurve =
        Engine::FloatCurve::Smooth({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.3f}});
  };
  struct Portal {
    float showTime = 0.33f;
    float interval = 0.2f;
    float jellyFactor = 1.25f;
  };

  Stack stack;
  Maze maze;
  Drop drop;
  Dropper dropper;
  Portal portal;
  float collectRadius = 0.8f;
  float takeEffectDuration = 0.6f;
};

// Reads `crystals.json` under `root` into `out`; missing optional values keep their defaults.
void LoadCrystalData(const std::filesystem::path& root, CrystalData& out, ContentReport& report);

}  // namespace Content
