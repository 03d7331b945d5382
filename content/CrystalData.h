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
    float Duration = 1.0f;
    Engine::FloatCurve YCurve =
        Engine::FloatCurve::Smooth({{0.0f, 0.0f}, {0.5f, 1.5f}, {1.0f, 0.0f}});
    float Offset = 0.3f;
    float Scale = 0.3f;
    // Local to the participant; each column grows upwards from here.
    Engine::Vec3 LeftColumn{-0.14f, 1.15f, -0.35f};
    Engine::Vec3 RightColumn{0.14f, 1.15f, -0.35f};
  };
  struct Maze {
    Engine::Vec3 JellySize{0.9f, 1.2f, 0.9f};
    float JellyDuration = 1.0f;
    float RotationSpeed = 10.0f;
    float Scale = 0.6f;
    float Radius = 0.5f;
  };
  struct Drop {
    float RotationSpeed = 75.0f;
    float MinRadius = 5.5f;
    float MaxRadius = 8.5f;
    float MinHeightModifier = 0.0f;
    float MaxHeightModifier = 0.5f;
    Engine::FloatCurve SizeCurve = Engine::FloatCurve::Smooth({{0.0f, 0.2f}, {1.0f, 0.6f}});
    float Radius = 0.3f;
  };
  struct Dropper {
    float DropDuration = 0.5f;
    Engine::FloatCurve HeightCurve =
        Engine::FloatCurve::Smooth({{0.0f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.3f}});
  };
  struct Portal {
    float ShowTime = 0.33f;
    float Interval = 0.2f;
    float JellyFactor = 1.25f;
  };

  Stack Stack;
  Maze Maze;
  Drop Drop;
  Dropper Dropper;
  Portal Portal;
  float CollectRadius = 0.8f;
  float TakeEffectDuration = 0.6f;
};

// Reads `crystals.json` under `root` into `out`; missing optional values keep their defaults.
void LoadCrystalData(const std::filesystem::path& root, CrystalData& out, ContentReport& report);

}  // namespace Content
