#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/Math/MathUtil.h"
#include "game/General/CameraController.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "tests/game/SpineFixture.h"

namespace {

struct CameraScene : GameTest::SpineScene {
  std::unique_ptr<Engine::Template> playerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  General::LevelConditionController* level = nullptr;
  General::CameraController* camera = nullptr;
  General::Finish* finish = nullptr;
  Engine::Transform* cameraPoint = nullptr;
  Participants::Player::Player* player = nullptr;
  const Engine::Vec3 offset{0.0f, 16.0f, -10.0f};

  CameraScene() {
    level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    Engine::GameObject& finishObject = scene.CreateObject("Finish");
    finishObject.GetTransform().SetPosition({0, 0, 200});
    finish = &finishObject.AddComponent<General::Finish>();
    cameraPoint = &scene.CreateObject("CameraPoint", &finishObject.GetTransform()).GetTransform();
    cameraPoint->SetLocalPosition({0, 9, -6});
    cameraPoint->SetLocalEulerAngles({40, 0, 0});
    finish->SetCameraPoint(cameraPoint);
    Engine::GameObject& cam = scene.CreateObject("Camera");
    cam.GetTransform().SetRotation(Engine::Math::FromEuler({58, 0, 0}));
    camera = &cam.AddComponent<General::CameraController>();
    camera->SetOffset(offset);
    camera->SetReplacingDuration(3.0f);
    camera->SetFinishMovingDuration(3.0f);
    camera->SetFinish(finish);
    camera->SetLevel(level);
    player = &SpawnParticipant<Participants::Player::Player>(*playerTemplate,
                                                             General::Team::PlayerTeam, {0, 0, 0});
    camera->Init(*player);
    Step();
  }
  Engine::Vec3 CameraPosition() const { return camera->GetTransform().Position(); }
};

TEST(CameraController, FollowsThePlayerAtItsOffset) {
  CameraScene s;
  s.player->GetTransform().SetPosition({3, 0, 7});
  s.Step();
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(3, 16, -3)), 1e-4f);
}

TEST(CameraController, ARespawnSwingReachesTheOffsetExactlyAsItEndsThenFollows) {
  CameraScene s;
  s.player->Die();
  s.player->Respawn({20, 0, 0});
  s.StepSeconds(1.5);
  const Engine::Vec3 midway = s.CameraPosition();
  EXPECT_GT(glm::distance(midway, Engine::Vec3(20, 16, -10)), 1.0f);
  EXPECT_FALSE(s.camera->Enabled());
  // The last frame of the swing (float time may leave it one frame short of 3 s).
  s.StepSeconds(1.5);
  s.Step();
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(20, 16, -10)), 1e-4f);
  EXPECT_TRUE(s.camera->Enabled());
  s.player->GetTransform().SetPosition({22, 0, 1});
  s.Step();
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(22, 16, -9)), 1e-4f);
}

TEST(CameraController, TheSwingArcsAroundTheOriginRatherThanCuttingStraight) {
  CameraScene s;
  s.player->Die();
  s.player->Respawn({20, 0, 0});
  s.StepSeconds(1.0);
  // On the straight line the length would dip below both ends; on the arc it runs between them.
  const float start = glm::length(Engine::Vec3(0, 16, -10));
  const float end = glm::length(Engine::Vec3(20, 16, -10));
  const float now = glm::length(s.CameraPosition());
  EXPECT_GE(now, start - 1e-3f);
  EXPECT_LE(now, end + 1e-3f);
}

TEST(CameraController, TheFinishKillsARunningSwingAndFliesToTheCameraPoint) {
  CameraScene s;
  s.player->Die();
  s.player->Respawn({20, 0, 0});
  s.StepSeconds(1.0);
  s.level->Finish(2);
  s.StepSeconds(3.2);
  EXPECT_FALSE(s.camera->Enabled());
  EXPECT_LT(glm::distance(s.CameraPosition(), s.cameraPoint->Position()), 1e-3f);
  const float angle = glm::degrees(glm::angle(glm::normalize(
      glm::inverse(s.camera->GetTransform().Rotation()) * s.cameraPoint->Rotation())));
  EXPECT_LT(std::min(angle, 360.0f - angle), 0.05f);
  s.player->Die();
  s.player->Respawn({0, 0, 0});
  s.StepSeconds(3.5);
  EXPECT_LT(glm::distance(s.CameraPosition(), s.cameraPoint->Position()), 1e-3f);
}

// A respawn swing still running when a portal warp starts a second one: both must be stopped at
// the finish, or the earlier one's completion turns following back on over the finish view.
TEST(CameraController, TheFinishStopsEverySwingStillRunningNotOnlyTheLatest) {
  CameraScene s;
  s.player->Die();
  s.player->Respawn({4, 0, 0});
  s.StepSeconds(1.0);
  s.player->WarpTo({0, 0, 60});
  s.StepSeconds(1.0);
  s.level->Finish(1);
  // Past the end of both swings and of the flight.
  s.StepSeconds(4.0);
  EXPECT_FALSE(s.camera->Enabled());
  EXPECT_LT(glm::distance(s.CameraPosition(), s.cameraPoint->Position()), 1e-3f);
  s.player->GetTransform().SetPosition({10, 0, 80});
  s.StepSeconds(0.5);
  EXPECT_LT(glm::distance(s.CameraPosition(), s.cameraPoint->Position()), 1e-3f);
}

}  // namespace
