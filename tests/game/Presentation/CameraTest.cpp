/*
 * Steps a scene through time and checks the camera's three modes: following the player at a fixed
 * offset, swinging over to a player who respawned or warped, and flying to the finish's camera
 * point. Tests switch modes through the player (Die, Respawn, WarpTo) and through the level's
 * Finish, then step past the durations set in the scene. The controller's Enabled flag shows
 * whether following is on: off during a swing, on again once it ends, and off for good after the
 * finish.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/Math/MathUtil.h"
#include "game/General/CameraController.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "tests/game/SpineFixture.h"

namespace {

struct CameraScene : GameTest::SpineScene {
  std::unique_ptr<Engine::Template> PlayerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  General::LevelConditionController* Level = nullptr;
  General::CameraController* Camera = nullptr;
  General::Finish* Finish = nullptr;
  Engine::Transform* CameraPoint = nullptr;
  Participants::Player::Player* Player = nullptr;
  const Engine::Vec3 Offset{0.0f, 16.0f, -10.0f};

  CameraScene() {
    Level = &Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    Engine::GameObject& finishObject = Scene.CreateObject("Finish");
    finishObject.GetTransform().SetPosition({0, 0, 200});
    Finish = &finishObject.AddComponent<General::Finish>();
    CameraPoint = &Scene.CreateObject("CameraPoint", &finishObject.GetTransform()).GetTransform();
    // Local to the finish, which stands unrotated at z = 200, so the camera's goal in the world is
    // (0, 9, 194).
    CameraPoint->SetLocalPosition({0, 9, -6});
    CameraPoint->SetLocalEulerAngles({40, 0, 0});
    Finish->SetCameraPoint(CameraPoint);
    Engine::GameObject& cam = Scene.CreateObject("Camera");
    cam.GetTransform().SetRotation(Engine::Math::FromEuler({58, 0, 0}));
    Camera = &cam.AddComponent<General::CameraController>();
    Camera->SetOffset(Offset);
    Camera->SetReplacingDuration(3.0f);
    Camera->SetFinishMovingDuration(3.0f);
    Camera->SetFinish(Finish);
    Camera->SetLevel(Level);
    Player = &SpawnParticipant<Participants::Player::Player>(*PlayerTemplate,
                                                             General::Team::PlayerTeam, {0, 0, 0});
    // Init comes after the setters, and the step after it gives the camera a frame to settle at
    // the offset, which the tests take as their starting point.
    Camera->Init(*Player);
    Step();
  }
  Engine::Vec3 CameraPosition() const { return Camera->GetTransform().Position(); }
};

TEST(CameraController, FollowsThePlayerAtItsOffset) {
  CameraScene s;
  s.Player->GetTransform().SetPosition({3, 0, 7});
  s.Step();
  // Player (3, 0, 7) plus offset (0, 16, -10) gives (3, 16, -3).
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(3, 16, -3)), 1e-4f);
}

TEST(CameraController, ARespawnSwingReachesTheOffsetExactlyAsItEndsThenFollows) {
  CameraScene s;
  s.Player->Die();
  s.Player->Respawn({20, 0, 0});
  s.StepSeconds(1.5);
  const Engine::Vec3 midway = s.CameraPosition();
  // Half of the 3 s swing has passed, so the camera must still be clearly short of its goal.
  EXPECT_GT(glm::distance(midway, Engine::Vec3(20, 16, -10)), 1.0f);
  EXPECT_FALSE(s.Camera->Enabled());
  // The last frame of the swing (float time may leave it one frame short of 3 s).
  s.StepSeconds(1.5);
  s.Step();
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(20, 16, -10)), 1e-4f);
  EXPECT_TRUE(s.Camera->Enabled());
  s.Player->GetTransform().SetPosition({22, 0, 1});
  s.Step();
  EXPECT_LT(glm::distance(s.CameraPosition(), Engine::Vec3(22, 16, -9)), 1e-4f);
}

TEST(CameraController, TheSwingArcsAroundTheOriginRatherThanCuttingStraight) {
  CameraScene s;
  s.Player->Die();
  s.Player->Respawn({20, 0, 0});
  s.StepSeconds(1.0);
  // On the straight line the length would dip below both ends; on the arc it runs between them.
  const float start = glm::length(Engine::Vec3(0, 16, -10));
  const float end = glm::length(Engine::Vec3(20, 16, -10));
  // The two bounds are about 18.87 and 27.50; a third of the way through the swing the distance
  // from the origin must lie between them.
  const float now = glm::length(s.CameraPosition());
  EXPECT_GE(now, start - 1e-3f);
  EXPECT_LE(now, end + 1e-3f);
}

TEST(CameraController, TheFinishKillsARunningSwingAndFliesToTheCameraPoint) {
  CameraScene s;
  s.Player->Die();
  s.Player->Respawn({20, 0, 0});
  s.StepSeconds(1.0);
  s.Level->Finish(2);
  // Covers the 3 s flight with a little to spare for frame rounding.
  s.StepSeconds(3.2);
  EXPECT_FALSE(s.Camera->Enabled());
  EXPECT_LT(glm::distance(s.CameraPosition(), s.CameraPoint->Position()), 1e-3f);
  const float angle = glm::degrees(glm::angle(glm::normalize(
      glm::inverse(s.Camera->GetTransform().Rotation()) * s.CameraPoint->Rotation())));
  // A quaternion and its negative are the same rotation, so a tiny difference can also read as
  // nearly 360 degrees; the smaller of the two angles is the real one.
  EXPECT_LT(std::min(angle, 360.0f - angle), 0.05f);
  // A respawn after the finish must not start a new swing; 3.5 s is longer than one would take.
  s.Player->Die();
  s.Player->Respawn({0, 0, 0});
  s.StepSeconds(3.5);
  EXPECT_LT(glm::distance(s.CameraPosition(), s.CameraPoint->Position()), 1e-3f);
}

// A respawn swing still running when a portal warp starts a second one: both must be stopped at
// the finish, or the earlier one's completion turns following back on over the finish view.
TEST(CameraController, TheFinishStopsEverySwingStillRunningNotOnlyTheLatest) {
  CameraScene s;
  s.Player->Die();
  s.Player->Respawn({4, 0, 0});
  s.StepSeconds(1.0);
  s.Player->WarpTo({0, 0, 60});
  s.StepSeconds(1.0);
  // With 3 s for each swing, the first has 1 s left here and the second 2 s, so both would
  // complete within the 4 s stepped below if they were not stopped.
  s.Level->Finish(1);
  // Past the end of both swings and of the flight.
  s.StepSeconds(4.0);
  EXPECT_FALSE(s.Camera->Enabled());
  EXPECT_LT(glm::distance(s.CameraPosition(), s.CameraPoint->Position()), 1e-3f);
  // Moving the player exposes a camera that has gone back to following.
  s.Player->GetTransform().SetPosition({10, 0, 80});
  s.StepSeconds(0.5);
  EXPECT_LT(glm::distance(s.CameraPosition(), s.CameraPoint->Position()), 1e-3f);
}

}  // namespace
