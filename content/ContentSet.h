#pragma once
// Everything the designers author, as loaded from the content folder. Values that the game's
// components take keep the components' names; the records here are only the files' shape.
#include <array>
#include <string>
#include <vector>

#include "content/CrystalData.h"
#include "content/InterfaceLayout.h"
#include "content/MazeMap.h"
#include "engine/Math/ColorGradient.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"
#include "game/General/LevelData.h"
#include "game/General/Team.h"

namespace Content {

class ContentSet {
 public:
  struct MazeTemplate {
    std::string name;
    std::string mapFile;
    MazeMap map;
    float participantBeginDelay = 0.5f;
    float respawnDelay = 3.0f;
    float distanceToParticipants = 3.0f;
    float fillingPercent = 0.8f;
    float minSpawnDelay = 3.0f;
    float maxSpawnDelay = 5.0f;
    Engine::Rgba floorColor{0.93f, 0.94f, 0.96f, 1.0f};
    Engine::Rgba wallColor{0.75f, 0.82f, 0.95f, 1.0f};
    Engine::Rgba wallTopColor{0.45f, 0.52f, 0.70f, 1.0f};
  };

  struct MonsterTemplate {
    std::string name;
    Engine::Rgba tint{1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    float fallDuration = 1.5f;
    float rageInterval = 7.0f;
    float walkingSpeed = 2.5f;
    float attentionSpeed = 3.5f;
    float huntingSpeed = 7.5f;
    float walkingRadius = 6.0f;
    float lossDelay = 1.5f;
    float findingDuration = 1.0f;
    // The cone's colour per behaviour state; its opacity is coneAlpha.
    Engine::Rgba walkingTint{1.0f, 0.93f, 0.45f, 1.0f};
    Engine::Rgba attentionTint{1.0f, 0.62f, 0.18f, 1.0f};
    Engine::Rgba huntingTint{1.0f, 0.22f, 0.2f, 1.0f};
    Engine::Rgba toCenterTint{0.85f, 0.93f, 0.55f, 1.0f};
    float coneAlpha = 0.35f;
    float eyeHeight = 1.2f;
    float meshResolution = 3.0f;
    float range = 12.0f;
    float wallRange = 5.0f;
    float killRange = 5.0f;
    float backRange = 2.5f;
    float angle = 60.0f;
  };

  struct StickmanColors {
    Engine::Rgba stickman;
    Engine::Rgba footPrint;
    Engine::Rgba dieEffectMain;
    Engine::Rgba dieEffectTrail;
    Engine::Rgba dieEffectBlood;
    Engine::ColorGradient spawnEffectMain;
    Engine::ColorGradient spawnEffectVertical;
    Engine::ColorGradient spawnEffectNova;
    Engine::ColorGradient spawnEffectSpikes;
    Engine::Rgba spawnEffectGlow;
  };
  struct PortalColors {
    Engine::Rgba portal;
    Engine::ColorGradient portalOpenZone;
    Engine::Rgba dust;
    Engine::Rgba glow;
  };
  struct TeamColors {
    StickmanColors stickman;
    PortalColors portal;
  };

  struct EnvironmentKit {
    std::string name;
    Engine::Rgba skyTop;
    Engine::Rgba skyHorizon;
    Engine::Rgba shadows;
    Engine::Rgba buildings;
  };

  struct PoolParams {
    std::string templateName;
    int startSize = 0;
  };

  struct Pose {
    Engine::Vec3 position{0.0f};
    Engine::Vec3 eulerAngles{0.0f};  // degrees
  };

  struct Participants {
    float playerSpeed = 10.0f;
    float immortalDelay = 1.5f;
    float botWanderRadius = 8.0f;
    float stunDuration = 2.5f;
    float stunPreFinish = 0.5f;
    float calmDelay = 1.5f;
    float braveDuration = 0.0f;
    float stuckSeconds = 0.0f;
    float escapeRadius = 10.0f;
    float wallRadius = 10.0f;
    float monsterDetectRadius = 7.5f;
    float minCostPercent = 0.2f;
    float maxCostPercent = 0.32f;
    float stunPercent = 0.25f;
    float diePercent = 1.0f;
    float botStoppingDistance = 0.3f;
  };

  // footprints.json: the prints a racer's feet leave and the crystal counter over its head.
  struct Footprints {
    float lifetime = 1.0f;       // seconds fully visible
    float fadeDuration = 0.33f;  // seconds of the fade-out
    float width = 0.3f;          // metres across the foot
    float length = 0.45f;        // metres along the step
    float feetApart = 0.3f;      // metres between the left and the right print
  };
  struct Counter {
    float height = 2.4f;  // metres above the racer's feet
    int minValueForChange = 20;
    float heightStep = 0.15f;  // metres per crystal above minValueForChange
    // The badge, in interface units of the interface canvas.
    float width = 150.0f;
    float badgeHeight = 76.0f;
    float cornerRadius = 38.0f;
    Engine::Rgba backColor{0.12f, 0.16f, 0.27f, 0.72f};
    float fontSize = 52.0f;
    Engine::Rgba textColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Rgba outlineColor{0.17f, 0.18f, 0.26f, 1.0f};
    float outlineWidth = 4.0f;
  };

  struct Scene {
    std::vector<General::Team> botsTeams;
    int startPriority = 50;
    int levelNumber = 0;
    std::vector<Engine::Vec3> finishPoints;  // local to the finish area
    Pose finishCameraPoint;
    Engine::Vec3 cameraOffset{0.0f, 16.0f, -10.0f};
    float cameraPitch = 58.0f;
    float cameraFieldOfView = 60.0f;              // vertical, degrees
    float cameraMinHorizontalFieldOfView = 0.0f;  // degrees; 0 keeps the vertical angle
    float replacingDuration = 3.0f;
    float finishMovingDuration = 3.0f;
    int tweenCapacity = 1000;
    int sequenceCapacity = 100;
    float confettiInterval = 0.3f;
    float cellsMargin = 100.0f;
  };

  // Maze layout shared by every template.
  float step = 50.0f;
  float cellSize = 2.0f;
  float wallHeight = 1.6f;
  float monsterDropHeight = 8.0f;
  float maxDepth = 40.0f;

  std::vector<General::LevelData> levels;
  std::vector<MazeTemplate> mazes;
  std::vector<MonsterTemplate> monsters;
  std::array<TeamColors, General::kTeamCount> teams{};
  std::vector<EnvironmentKit> environmentKits;
  std::vector<PoolParams> pools;
  CrystalData crystals;
  Participants participants;
  Footprints footprints;
  Counter counter;
  Scene scene;
  InterfaceLayout interfaceLayout;

  // Player plus bots.
  int ParticipantCount() const { return 1 + int(scene.botsTeams.size()); }
};

}  // namespace Content
