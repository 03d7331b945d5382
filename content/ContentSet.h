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
    std::string Name;
    std::string MapFile;
    MazeMap Map;
    float ParticipantBeginDelay = 0.5f;
    float RespawnDelay = 3.0f;
    float DistanceToParticipants = 3.0f;
    float FillingPercent = 0.8f;
    float MinSpawnDelay = 3.0f;
    float MaxSpawnDelay = 5.0f;
    Engine::Rgba FloorColor{0.93f, 0.94f, 0.96f, 1.0f};
    Engine::Rgba WallColor{0.75f, 0.82f, 0.95f, 1.0f};
    Engine::Rgba WallTopColor{0.45f, 0.52f, 0.70f, 1.0f};
  };

  struct MonsterTemplate {
    std::string Name;
    Engine::Rgba Tint{1.0f, 1.0f, 1.0f, 1.0f};
    float Scale = 1.0f;
    float FallDuration = 1.5f;
    float RageInterval = 7.0f;
    float WalkingSpeed = 2.5f;
    float AttentionSpeed = 3.5f;
    float HuntingSpeed = 7.5f;
    float WalkingRadius = 6.0f;
    float LossDelay = 1.5f;
    float FindingDuration = 1.0f;
    // The cone's colour per behaviour state; its opacity is coneAlpha.
    Engine::Rgba WalkingTint{1.0f, 0.93f, 0.45f, 1.0f};
    Engine::Rgba AttentionTint{1.0f, 0.62f, 0.18f, 1.0f};
    Engine::Rgba HuntingTint{1.0f, 0.22f, 0.2f, 1.0f};
    Engine::Rgba ToCenterTint{0.85f, 0.93f, 0.55f, 1.0f};
    float ConeAlpha = 0.35f;
    float EyeHeight = 1.2f;
    float MeshResolution = 3.0f;
    float Range = 12.0f;
    float WallRange = 5.0f;
    float KillRange = 5.0f;
    float BackRange = 2.5f;
    float Angle = 60.0f;
  };

  struct StickmanColors {
    Engine::Rgba Stickman;
    Engine::Rgba FootPrint;
    Engine::Rgba DieEffectMain;
    Engine::Rgba DieEffectTrail;
    Engine::Rgba DieEffectBlood;
    Engine::ColorGradient SpawnEffectMain;
    Engine::ColorGradient SpawnEffectVertical;
    Engine::ColorGradient SpawnEffectNova;
    Engine::ColorGradient SpawnEffectSpikes;
    Engine::Rgba SpawnEffectGlow;
  };
  struct PortalColors {
    Engine::Rgba Portal;
    Engine::ColorGradient PortalOpenZone;
    Engine::Rgba Dust;
    Engine::Rgba Glow;
  };
  struct TeamColors {
    StickmanColors Stickman;
    PortalColors Portal;
  };

  struct EnvironmentKit {
    std::string Name;
    Engine::Rgba SkyTop;
    Engine::Rgba SkyHorizon;
    Engine::Rgba Shadows;
    Engine::Rgba Buildings;
  };

  struct PoolParams {
    std::string TemplateName;
    int StartSize = 0;
  };

  struct Pose {
    Engine::Vec3 Position{0.0f};
    Engine::Vec3 EulerAngles{0.0f};  // degrees
  };

  struct Participants {
    float PlayerSpeed = 10.0f;
    float ImmortalDelay = 1.5f;
    float BotWanderRadius = 8.0f;
    float StunDuration = 2.5f;
    float StunPreFinish = 0.5f;
    float CalmDelay = 1.5f;
    float BraveDuration = 0.0f;
    float StuckSeconds = 0.0f;
    float EscapeRadius = 10.0f;
    float WallRadius = 10.0f;
    float MonsterDetectRadius = 7.5f;
    float MinCostPercent = 0.2f;
    float MaxCostPercent = 0.32f;
    float StunPercent = 0.25f;
    float DiePercent = 1.0f;
    float BotStoppingDistance = 0.3f;
  };

  // footprints.json: the prints a racer's feet leave and the crystal counter over its head.
  struct Footprints {
    float Lifetime = 1.0f;       // seconds fully visible
    float FadeDuration = 0.33f;  // seconds of the fade-out
    float Width = 0.3f;          // metres across the foot
    float Length = 0.45f;        // metres along the step
    float FeetApart = 0.3f;      // metres between the left and the right print
  };
  struct Counter {
    float Height = 2.4f;  // metres above the racer's feet
    int MinValueForChange = 20;
    float HeightStep = 0.15f;  // metres per crystal above minValueForChange
    // The badge, in interface units of the interface canvas.
    float Width = 150.0f;
    float BadgeHeight = 76.0f;
    float CornerRadius = 38.0f;
    Engine::Rgba BackColor{0.12f, 0.16f, 0.27f, 0.72f};
    float FontSize = 52.0f;
    Engine::Rgba TextColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Rgba OutlineColor{0.17f, 0.18f, 0.26f, 1.0f};
    float OutlineWidth = 4.0f;
  };

  struct Scene {
    std::vector<General::Team> BotsTeams;
    int StartPriority = 50;
    int LevelNumber = 0;
    std::vector<Engine::Vec3> FinishPoints;  // local to the finish area
    Pose FinishCameraPoint;
    Engine::Vec3 CameraOffset{0.0f, 16.0f, -10.0f};
    float CameraPitch = 58.0f;
    float CameraFieldOfView = 60.0f;              // vertical, degrees
    float CameraMinHorizontalFieldOfView = 0.0f;  // degrees; 0 keeps the vertical angle
    float ReplacingDuration = 3.0f;
    float FinishMovingDuration = 3.0f;
    int TweenCapacity = 1000;
    int SequenceCapacity = 100;
    float ConfettiInterval = 0.3f;
    float CellsMargin = 100.0f;
  };

  // Maze layout shared by every template.
  float Step = 50.0f;
  float CellSize = 2.0f;
  float WallHeight = 1.6f;
  float MonsterDropHeight = 8.0f;
  float MaxDepth = 40.0f;

  std::vector<General::LevelData> Levels;
  std::vector<MazeTemplate> Mazes;
  std::vector<MonsterTemplate> Monsters;
  std::array<TeamColors, General::kTeamCount> Teams{};
  std::vector<EnvironmentKit> EnvironmentKits;
  std::vector<PoolParams> Pools;
  CrystalData Crystals;
  Participants participants;
  Footprints footprints;
  Counter counter;
  Scene scene;
  InterfaceLayout interfaceLayout;

  // Player plus bots.
  int ParticipantCount() const { return 1 + int(scene.BotsTeams.size()); }
};

}  // namespace Content
