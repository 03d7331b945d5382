#include "content/GameScene.h"

#include "content/ContentLoader.h"
#include "content/Layers.h"
#include "engine/Core/Scene.h"
#include "engine/Math/MathUtil.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavMeshSurface.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Render/Camera.h"
#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/Primitives.h"
#include "engine/UI/Text.h"
#include "game/General/CameraController.h"
#include "game/General/ColorManager.h"
#include "game/General/ConfettiController.h"
#include "game/General/EnvironmentColorSetter.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/StartGameController.h"
#include "game/General/TweenSettings.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/MonsterSpawner.h"
#include "game/Participants/Player/InputManager.h"
#include "game/Pooling/PoolManager.h"
#include "game/UI/LevelCounter.h"
#include "game/UI/ProgressBar.h"

namespace Content {

void GameScene::SetLayerMatrix(Engine::Scene& scene) {
  auto& physics = scene.System<Engine::PhysicsWorld>();
  const int ours[] = {Layers::kDefault,      Layers::kFloor,          Layers::kWalls,
                      Layers::kParticipants, Layers::kMonsters,       Layers::kEdges,
                      Layers::kPortalZones,  Layers::kCrystals,       Layers::kMonsterSenses,
                      Layers::kCollectors,   Layers::kFlyingCrystals, Layers::kParticipantTriggers};
  for (int a : ours)
    for (int b : ours) physics.SetLayerCollision(a, b, false);
  const std::pair<int, int> meet[] = {
      {Layers::kParticipants, Layers::kParticipants},         // the player bumps bots to stun them
      {Layers::kParticipants, Layers::kPortalZones},          // portals and pay points
      {Layers::kParticipantTriggers, Layers::kParticipants},  // bumpers meet bodies, once a contact
      {Layers::kCollectors, Layers::kCrystals},               // picking up
      {Layers::kCollectors, Layers::kPortalZones},            // paying
      {Layers::kFlyingCrystals, Layers::kWalls},              // drop crystals bounce off walls
      {Layers::kMonsterSenses, Layers::kEdges},  // a monster notices the edge of its area
  };
  for (auto [a, b] : meet) physics.SetLayerCollision(a, b, true);
}

namespace {

// The ground the race ends on, under the finish points and the finish camera's view: a platform
// in the environment kit's building colour with a chequered line across its front. The finish
// area's behaviour is the Finish component's.
std::vector<Engine::Renderer*> BuildFinishArea(Engine::Scene& scene, Engine::GameObject& finish) {
  constexpr Engine::Vec3 kPlatform{28.0f, 0.4f, 20.0f};
  constexpr float kLineZ = -0.5f;
  constexpr int kLineSquares = 28;
  auto add = [&](const char* name, Engine::Vec3 at, Engine::Vec3 size,
                 const Engine::MaterialPtr& m) {
    Engine::GameObject& go = scene.CreateObject(name, &finish.GetTransform());
    go.GetTransform().SetLocalPosition(at);
    go.AddComponent<Engine::MeshFilter>().SetMesh(Engine::Primitives::Box(size));
    auto& renderer = go.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMaterial(m);
    return &renderer;
  };
  auto light = std::make_shared<Engine::Material>("Finish Light", Engine::ShaderKind::Lit,
                                                  Engine::Rgba(0.98f, 0.98f, 0.98f, 1.0f));
  auto dark = std::make_shared<Engine::Material>("Finish Dark", Engine::ShaderKind::Lit,
                                                 Engine::Rgba(0.17f, 0.18f, 0.26f, 1.0f));
  std::vector<Engine::Renderer*> buildings;
  Engine::MeshRenderer* platform =
      add("FinishPlatform", {0.0f, -kPlatform.y * 0.5f, 3.0f}, kPlatform, light);
  // Walkable, so the racers warped onto the finish points stand on the navigation mesh there.
  platform->GetGameObject().AddComponent<Engine::NavMeshSource>().SetBox(
      Engine::Vec3{0.0f}, kPlatform, Engine::NavMeshSourceRole::Walkable);
  buildings.push_back(platform);
  const float square = kPlatform.x / float(kLineSquares);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < kLineSquares; ++i)
      add("FinishLine",
          {-kPlatform.x * 0.5f + square * (float(i) + 0.5f), 0.01f,
           kLineZ + square * (float(row) - 0.5f)},
          {square, 0.02f, square}, (i + row) % 2 ? dark : light);
  return buildings;
}

}  // namespace

GameScene::Objects GameScene::Build(Engine::Scene& scene, const GameContent& content) {
  const ContentSet& data = content.Data();
  SetLayerMatrix(scene);
  Objects o;
  // First, so the pools are full before any maze stocks its crystal field.
  auto& pools = content.Crystals().BuildPoolManager(scene, data.pools);
  // The footprints' template comes with the participants' templates, not the crystals'.
  std::vector<Pooling::PoolParams> params = pools.Params();
  for (const ContentSet::PoolParams& p : data.pools)
    if (p.templateName == content.FootprintTemplate().Name())
      params.emplace_back(&content.FootprintTemplate(), p.startSize);
  pools.SetParams(std::move(params));

  // First: its creation sizes the tween pools everything below may use.
  auto& tweens = scene.CreateObject("TweenSettings").AddComponent<General::TweenSettings>();
  tweens.SetTweenCapacity(data.scene.tweenCapacity);
  tweens.SetSequenceCapacity(data.scene.sequenceCapacity);

  o.level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
  o.level->SetLevelNumber(data.scene.levelNumber);

  // Before anything that listens to the finger: listeners fetch it on their creation.
  o.input = &scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();

  o.colors = &scene.CreateObject("Colors").AddComponent<General::ColorManager>();
  o.colors->SetDatas(content.ColorDatas());

  o.environment =
      &scene.CreateObject("Environment").AddComponent<General::EnvironmentColorSetter>();
  o.environment->SetKits(content.EnvironmentKits());

  Engine::GameObject& cameraObject = scene.CreateObject("Camera");
  cameraObject.GetTransform().SetRotation(
      Engine::Math::FromEuler({data.scene.cameraPitch, 0.0f, 0.0f}));
  auto& lens = cameraObject.AddComponent<Engine::Camera>();
  lens.SetFieldOfView(data.scene.cameraFieldOfView);
  lens.SetMinHorizontalFieldOfView(data.scene.cameraMinHorizontalFieldOfView);
  lens.SetClipPlanes(0.5f, 400.0f);
  o.camera = &cameraObject.AddComponent<General::CameraController>();
  o.camera->SetOffset(data.scene.cameraOffset);
  o.camera->SetReplacingDuration(data.scene.replacingDuration);
  o.camera->SetFinishMovingDuration(data.scene.finishMovingDuration);
  o.camera->SetLevel(o.level);

  o.navigation = &scene.CreateObject("Navigation").AddComponent<Engine::NavMeshSurface>();
  o.navigation->SetCollectMode(Engine::NavMeshCollectMode::All);
  o.navigation->Settings().AgentRadius = ContentLoader::kAgentRadius;

  Engine::GameObject& finishObject = scene.CreateObject("Finish");
  o.finish = &finishObject.AddComponent<General::Finish>();
  std::vector<Engine::Transform*> finishPoints;
  for (size_t i = 0; i < data.scene.finishPoints.size(); ++i) {
    Engine::GameObject& p =
        scene.CreateObject("Point " + std::to_string(i), &finishObject.GetTransform());
    p.GetTransform().SetLocalPosition(data.scene.finishPoints[i]);
    finishPoints.push_back(&p.GetTransform());
  }
  o.finish->SetPoints(std::move(finishPoints));
  Engine::GameObject& cameraPoint = scene.CreateObject("CameraPoint", &finishObject.GetTransform());
  cameraPoint.GetTransform().SetLocalPosition(data.scene.finishCameraPoint.position);
  cameraPoint.GetTransform().SetLocalEulerAngles(data.scene.finishCameraPoint.eulerAngles);
  o.finish->SetCameraPoint(&cameraPoint.GetTransform());
  o.camera->SetFinish(o.finish);
  o.environment->SetBuildings(BuildFinishArea(scene, finishObject));

  o.monsters = &scene.CreateObject("Monsters").AddComponent<Mazes::MonsterSpawner>();
  o.monsters->SetMonstersPrefabs(content.MonsterTemplates());

  o.participants = &scene.CreateObject("Participants").AddComponent<General::ParticipantsSpawner>();
  o.participants->SetPlayerPrefab(&content.PlayerTemplate());
  o.participants->SetBotPrefab(&content.BotTemplate());
  o.participants->SetBotsTeams(data.scene.botsTeams);
  o.participants->SetCameraController(o.camera);
  o.participants->SetColorManager(o.colors);
  o.participants->SetStartPriority(data.scene.startPriority);
  o.finish->SetSpawner(o.participants);
  o.finish->SetLevel(o.level);

  o.mazeCreator = &scene.CreateObject("Mazes").AddComponent<Mazes::MazeCreator>();
  o.mazeCreator->SetStep(data.step);
  o.mazeCreator->SetLevelDatas(data.levels);
  o.mazeCreator->SetFinish(o.finish);
  o.mazeCreator->SetMazePrefabs(content.MazeTemplates());
  o.mazeCreator->SetNavigationSurfaces({o.navigation});
  o.mazeCreator->SetMonsterSpawner(o.monsters);
  o.mazeCreator->SetParticipantsSpawner(o.participants);

  o.ui = content.Interface().Build(
      scene, {o.level, o.mazeCreator, o.camera, o.input, &finishObject.GetTransform()});
  o.levelCounter = o.ui.levelCounter;
  o.progressBar = o.ui.progressBar;
  o.progressBar->SetCellsMargin(data.scene.cellsMargin);
  if (o.ui.confetti) o.ui.confetti->SetInterval(data.scene.confettiInterval);

  o.startGame = &scene.CreateObject("StartGame").AddComponent<General::StartGameController>();
  o.startGame->SetLevel(o.level);
  o.startGame->SetParticipantsSpawner(o.participants);
  o.startGame->SetMazeCreator(o.mazeCreator);
  o.startGame->SetColorSetter(o.environment);
  o.startGame->SetLevelCounter(o.levelCounter);
  o.startGame->SetProgressBar(o.progressBar);
  o.mazeCreator->SetStartGameController(o.startGame);
  return o;
}

}  // namespace Content
