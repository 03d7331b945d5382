/*
 * Builds a playable scene from loaded content. SetLayerMatrix first decides which physics layers
 * meet, then Build creates one scene object after another, adds its component and feeds it values
 * from the ContentSet and templates from GameContent. Components refer to each other through plain
 * pointers, so the creation order follows those references, and the links that run both ways are
 * closed once the later object exists. Build hands back the component pointers in one Objects
 * value.
 */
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

// Starts from nothing among the listed layers and opens only the pairs in the second table.
// Default, Floor and Monsters appear in no open pair, so they meet none of the twelve layers
// through this matrix. Layers outside the list keep whatever setting they had.
void GameScene::SetLayerMatrix(Engine::Scene& scene) {
  auto& physics = scene.System<Engine::PhysicsWorld>();
  // A new layer has to be added here too, or its pairs keep their earlier setting instead of
  // starting closed.
  const int ours[] = {Layers::kDefault,      Layers::kFloor,          Layers::kWalls,
                      Layers::kParticipants, Layers::kMonsters,       Layers::kEdges,
                      Layers::kPortalZones,  Layers::kCrystals,       Layers::kMonsterSenses,
                      Layers::kCollectors,   Layers::kFlyingCrystals, Layers::kParticipantTriggers};
  // Visits both (a, b) and (b, a), and each layer with itself. This has to run before the loop
  // over the open pairs, which it would otherwise wipe out.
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
  // All measures are in the finish object's local space. The platform spans x from -14 to 14 and,
  // centred at z 3, z from -7 to 13.
  constexpr Engine::Vec3 kPlatform{28.0f, 0.4f, 20.0f};
  constexpr float kLineZ = -0.5f;
  constexpr int kLineSquares = 28;
  // Each piece becomes a child of the finish object, so the whole area moves along when the finish
  // is placed elsewhere. The returned pointer lets the caller add more to the piece.
  auto add = [&](const char* name, Engine::Vec3 at, Engine::Vec3 size,
                 const Engine::MaterialPtr& m) {
    Engine::GameObject& go = scene.CreateObject(name, &finish.GetTransform());
    go.GetTransform().SetLocalPosition(at);
    go.AddComponent<Engine::MeshFilter>().SetMesh(Engine::Primitives::Box(size));
    auto& renderer = go.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMaterial(m);
    return &renderer;
  };
  // One light and one dark material are shared by all the pieces, instead of one material for each
  // square.
  auto light = std::make_shared<Engine::Material>("Finish Light", Engine::ShaderKind::Lit,
                                                  Engine::Rgba(0.98f, 0.98f, 0.98f, 1.0f));
  auto dark = std::make_shared<Engine::Material>("Finish Dark", Engine::ShaderKind::Lit,
                                                 Engine::Rgba(0.17f, 0.18f, 0.26f, 1.0f));
  // Collects just the renderers that the environment setter is given as buildings; the line's
  // squares are left out and so keep their chequered look.
  std::vector<Engine::Renderer*> buildings;
  // Lowered by half its thickness, 0.2, so that the top of the centred box lies at local height 0,
  // level with the finish object itself.
  Engine::MeshRenderer* platform =
      add("FinishPlatform", {0.0f, -kPlatform.y * 0.5f, 3.0f}, kPlatform, light);
  // Walkable, so the racers warped onto the finish points stand on the navigation mesh there.
  platform->GetGameObject().AddComponent<Engine::NavMeshSource>().SetBox(
      Engine::Vec3{0.0f}, kPlatform, Engine::NavMeshSourceRole::Walkable);
  buildings.push_back(platform);
  // 28 / 28 gives squares of side 1. Their centres run from x -13.5 to 13.5, in rows at z -1 and z
  // 0. At height 0.01 and 0.02 thick, a square rests on the platform's top, not inside it. The
  // parity of i + row alternates the colours: the first square is light in row 0 and dark in row
  // 1.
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

// Creates and wires everything in dependency order: a component is created before its pointer is
// passed on. When adding an object, place it after those it refers to and before those that refer
// to it.
GameScene::Objects GameScene::Build(Engine::Scene& scene, const GameContent& content) {
  const ContentSet& data = content.Data();
  SetLayerMatrix(scene);
  Objects o;
  // First, so the pools are full before any maze stocks its crystal field.
  auto& pools = content.Crystals().BuildPoolManager(scene, data.Pools);
  // The footprints' template comes with the participants' templates, not the crystals'.
  std::vector<Pooling::PoolParams> params = pools.Params();
  // Matches pool entries to the footprint template by name. With no entry of that name, no
  // footprint pool is added here.
  for (const ContentSet::PoolParams& p : data.Pools)
    if (p.TemplateName == content.FootprintTemplate().Name())
      params.emplace_back(&content.FootprintTemplate(), p.StartSize);
  // Hands back the extended copy of the pool manager's own list, so the crystal pools set up
  // earlier stay in it.
  pools.SetParams(std::move(params));

  // First: its creation sizes the tween pools everything below may use.
  auto& tweens = scene.CreateObject("TweenSettings").AddComponent<General::TweenSettings>();
  tweens.SetTweenCapacity(data.scene.TweenCapacity);
  tweens.SetSequenceCapacity(data.scene.SequenceCapacity);

  // Created early because the camera, finish, interface and start controller below all take this
  // pointer.
  o.Level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
  o.Level->SetLevelNumber(data.scene.LevelNumber);

  // Before anything that listens to the finger: listeners fetch it on their creation.
  o.Input = &scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();

  o.Colors = &scene.CreateObject("Colors").AddComponent<General::ColorManager>();
  o.Colors->SetDatas(content.ColorDatas());

  o.Environment =
      &scene.CreateObject("Environment").AddComponent<General::EnvironmentColorSetter>();
  o.Environment->SetKits(content.EnvironmentKits());

  Engine::GameObject& cameraObject = scene.CreateObject("Camera");
  cameraObject.GetTransform().SetRotation(
      Engine::Math::FromEuler({data.scene.CameraPitch, 0.0f, 0.0f}));
  auto& lens = cameraObject.AddComponent<Engine::Camera>();
  lens.SetFieldOfView(data.scene.CameraFieldOfView);
  lens.SetMinHorizontalFieldOfView(data.scene.CameraMinHorizontalFieldOfView);
  lens.SetClipPlanes(0.5f, 400.0f);
  o.Camera = &cameraObject.AddComponent<General::CameraController>();
  o.Camera->SetOffset(data.scene.CameraOffset);
  o.Camera->SetReplacingDuration(data.scene.ReplacingDuration);
  o.Camera->SetFinishMovingDuration(data.scene.FinishMovingDuration);
  // The camera's other link, to the finish, has to wait until the finish object has been created
  // further down.
  o.Camera->SetLevel(o.Level);

  o.Navigation = &scene.CreateObject("Navigation").AddComponent<Engine::NavMeshSurface>();
  o.Navigation->SetCollectMode(Engine::NavMeshCollectMode::All);
  // Uses the loader's own constant, so the loader and the navigation mesh work with the same
  // radius.
  o.Navigation->Settings().AgentRadius = ContentLoader::kAgentRadius;

  Engine::GameObject& finishObject = scene.CreateObject("Finish");
  o.Finish = &finishObject.AddComponent<General::Finish>();
  std::vector<Engine::Transform*> finishPoints;
  // The points are children of the finish, positioned locally, and are passed on in the order of
  // the content data.
  for (size_t i = 0; i < data.scene.FinishPoints.size(); ++i) {
    Engine::GameObject& p =
        scene.CreateObject("Point " + std::to_string(i), &finishObject.GetTransform());
    p.GetTransform().SetLocalPosition(data.scene.FinishPoints[i]);
    finishPoints.push_back(&p.GetTransform());
  }
  o.Finish->SetPoints(std::move(finishPoints));
  // Position and angles are local to the finish, so this view keeps its place relative to the
  // finish points.
  Engine::GameObject& cameraPoint = scene.CreateObject("CameraPoint", &finishObject.GetTransform());
  cameraPoint.GetTransform().SetLocalPosition(data.scene.FinishCameraPoint.Position);
  cameraPoint.GetTransform().SetLocalEulerAngles(data.scene.FinishCameraPoint.EulerAngles);
  o.Finish->SetCameraPoint(&cameraPoint.GetTransform());
  o.Camera->SetFinish(o.Finish);
  o.Environment->SetBuildings(BuildFinishArea(scene, finishObject));

  o.Monsters = &scene.CreateObject("Monsters").AddComponent<Mazes::MonsterSpawner>();
  o.Monsters->SetMonstersPrefabs(content.MonsterTemplates());

  o.Participants = &scene.CreateObject("Participants").AddComponent<General::ParticipantsSpawner>();
  o.Participants->SetPlayerPrefab(&content.PlayerTemplate());
  o.Participants->SetBotPrefab(&content.BotTemplate());
  o.Participants->SetBotsTeams(data.scene.BotsTeams);
  o.Participants->SetCameraController(o.Camera);
  o.Participants->SetColorManager(o.Colors);
  o.Participants->SetStartPriority(data.scene.StartPriority);
  // The finish was created before the spawner, so this link is made only now.
  o.Finish->SetSpawner(o.Participants);
  o.Finish->SetLevel(o.Level);

  o.MazeCreator = &scene.CreateObject("Mazes").AddComponent<Mazes::MazeCreator>();
  o.MazeCreator->SetStep(data.Step);
  o.MazeCreator->SetLevelDatas(data.Levels);
  o.MazeCreator->SetFinish(o.Finish);
  o.MazeCreator->SetMazePrefabs(content.MazeTemplates());
  // The maze creator receives the surface, the spawners and the finish as pointers, which is why
  // it is created after them.
  o.MazeCreator->SetNavigationSurfaces({o.Navigation});
  o.MazeCreator->SetMonsterSpawner(o.Monsters);
  o.MazeCreator->SetParticipantsSpawner(o.Participants);

  // Built this late because it needs the level, maze creator, camera, input and finish transform
  // to exist already.
  o.Ui = content.Interface().Build(
      scene, {o.Level, o.MazeCreator, o.Camera, o.Input, &finishObject.GetTransform()});
  o.LevelCounter = o.Ui.LevelCounter;
  o.ProgressBar = o.Ui.ProgressBar;
  o.ProgressBar->SetCellsMargin(data.scene.CellsMargin);
  // Confetti may be absent from the interface, whereas the progress bar is used without a check
  // and must be there.
  if (o.Ui.Confetti) o.Ui.Confetti->SetInterval(data.scene.ConfettiInterval);

  // Created after everything it refers to. The maze creator and this controller point at each
  // other, so the maze creator gets its half of the link at the end.
  o.StartGame = &scene.CreateObject("StartGame").AddComponent<General::StartGameController>();
  o.StartGame->SetLevel(o.Level);
  o.StartGame->SetParticipantsSpawner(o.Participants);
  o.StartGame->SetMazeCreator(o.MazeCreator);
  o.StartGame->SetColorSetter(o.Environment);
  o.StartGame->SetLevelCounter(o.LevelCounter);
  o.StartGame->SetProgressBar(o.ProgressBar);
  o.MazeCreator->SetStartGameController(o.StartGame);
  return o;
}

}  // namespace Content
