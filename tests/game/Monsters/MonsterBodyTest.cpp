/*
 * Runs the monster built by the content factory, where the handmade rig supplies only the scene,
 * the floor and a player template. Calling Fall leads through the landing and its animation event
 * to an acting brain, while tests that are not about the fall spawn at height 0 and call Begin
 * directly or raise events by hand. The results are read from the animator, the cone's mesh and
 * material, the vision and the players' deaths.
 */
#include <cmath>
#include <vector>

#include "content/MonsterFactory.h"
#include "engine/Animation/Animator.h"
#include "engine/Render/MeshRenderer.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAnimator.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

using Participants::Monsters::Monster;
using Participants::Monsters::MonsterAnimator;

// The shipped monster template (code defaults of the content records) on an open 160 m floor.
struct AuthoredMonster {
  // Declared first, so the scene exists before the template and the monster are made and outlives
  // the template on destruction.
  MonsterRig Floor;
  // The rig's own hand-made monster stands far off the floor, out of the way.
  Content::ContentSet::MonsterTemplate Data;
  std::unique_ptr<Engine::Template> Tmpl;
  Monster* monster = nullptr;
  // The floor reaches 80 m from the origin along each axis, so the rig's monster at 100, 100 is
  // beyond its edge. The default height of 8 leaves room for a fall.
  explicit AuthoredMonster(float height = 8.0f)
      : Floor({.WithAgent = true, .FloorSize = 160.0f}, {100, 0, 100}) {
    Data.Name = "Test";
    Tmpl = Content::MonsterFactory::Make(Data);
    monster = &Floor.S.Spawn<Monster>(*Tmpl, {0, height, 0});
    Floor.S.Step();
  }
  Engine::Scene& Scene() { return Floor.S.Scene; }
  void Seconds(double s) { Floor.S.StepSeconds(s); }
  Participants::Monsters::MonsterAi& Ai() {
    return *monster->GetComponent<Participants::Monsters::MonsterAi>();
  }
  Engine::Animator& Animator() { return *monster->GetComponent<Engine::Animator>(); }
  ViewFields::MonsterVision& Vision() {
    // The lookup goes by child name, so a child renamed in the factory breaks these accessors.
    return *monster->GetTransform()
                .Find("Vision")
                ->GetGameObject()
                .GetComponent<ViewFields::MonsterVision>();
  }
  ViewFields::ViewFieldRenderer& Cone() {
    return *monster->GetTransform()
                .Find("ViewField")
                ->GetGameObject()
                .GetComponent<ViewFields::ViewFieldRenderer>();
  }
  // Registers the player with the authored monster. The rig's own AddPlayer would have the distant
  // handmade one watch it instead.
  Player& AddPlayer(Vec3 at) {
    Player& p =
        Floor.S.SpawnParticipant<Player>(*Floor.PlayerTemplate, General::Team::PlayerTeam, at);
    monster->AddParticipant(p);
    return p;
  }
};

TEST(Monster, AMonsterWhoseMazeNeverBeginsStaysInert) {
  AuthoredMonster m(0.0f);
  // At 3 m the player stands where a monster that has begun would catch it, so its survival shows
  // that the vision is off.
  Player& p = m.AddPlayer({0, 0, 3});
  m.Seconds(5.0);
  EXPECT_FALSE(m.Ai().IsActing());
  EXPECT_FALSE(m.Vision().Enabled());
  EXPECT_FALSE(p.IsDead());
  EXPECT_FLOAT_EQ(m.Cone().GetMaterial()->Alpha(), 0.0f);
  EXPECT_EQ(m.monster->GetTransform().Position(), Vec3(0, 0, 0));
  EXPECT_GT(m.Cone().GetMesh()->Vertices().size(), 1000u) << "the cone is rebuilt all the same";
}

TEST(Monster, BeginsOnlyAfterTheFallAndTheLandingEvent) {
  AuthoredMonster m;
  int fallen = 0;
  m.monster->Fallen.SubscribeFn([&] { ++fallen; });
  m.monster->Fall();
  // The landing falls between 1.4 and 1.6 s after Fall, and the brain starts between 1.0 and 1.5 s
  // after the second of these samples. The gap is the landing animation, which has to play up to
  // its event.
  m.Seconds(1.4);
  EXPECT_GT(m.monster->GetTransform().LocalPosition().y, 0.0f);
  EXPECT_EQ(fallen, 0);
  EXPECT_FLOAT_EQ(m.Animator().Speed(), 0.0f) << "the falling pose is held";
  m.Seconds(0.2);
  EXPECT_EQ(fallen, 1);
  EXPECT_FLOAT_EQ(m.monster->GetTransform().LocalPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(m.Animator().Speed(), 1.0f);
  EXPECT_FALSE(m.Ai().IsActing()) << "landed, not yet raged";
  m.Seconds(1.0);
  EXPECT_FALSE(m.Ai().IsActing());
  m.Seconds(0.5);
  EXPECT_TRUE(m.Ai().IsActing()) << "the landing's OnRaged began it";
  EXPECT_TRUE(m.Vision().Enabled());
  EXPECT_TRUE(m.monster->GetComponent<Engine::NavMeshAgent>()->Enabled());
  EXPECT_GT(m.Cone().GetMaterial()->Alpha(), 0.0f) << "fading in";
}

TEST(MonsterAnimator, TwoSightingsWithinTheRageIntervalReactOnce) {
  AuthoredMonster m(0.0f);
  Player& p = m.AddPlayer({0, 0, 30});
  const int seen = Engine::Animator::StringToHash("TargetSeen");
  auto* animator = m.monster->GetComponent<MonsterAnimator>();
  m.Vision().TargetFound.Raise(p);
  EXPECT_TRUE(m.Animator().IsTriggerSet(seen));
  EXPECT_TRUE(animator->IsRaged());
  // The loss clears the trigger but not the rage. With the trigger cleared, the next check can
  // tell whether the second sighting set it again.
  m.Vision().TargetLost.Raise();
  EXPECT_FALSE(m.Animator().IsTriggerSet(seen)) << "a loss resets it";
  m.Seconds(3.0);
  m.Vision().TargetFound.Raise(p);
  EXPECT_FALSE(m.Animator().IsTriggerSet(seen)) << "within the interval";
  // 7.1 s after the first sighting the rage has run out, so a sighting sets the trigger once more.
  m.Seconds(4.1);
  EXPECT_FALSE(animator->IsRaged());
  m.Vision().TargetFound.Raise(p);
  EXPECT_TRUE(m.Animator().IsTriggerSet(seen)) << "after the interval";
}

TEST(MonsterAnimator, MovingAndStayingDriveIsMoving) {
  AuthoredMonster m(0.0f);
  auto* movement = m.monster->GetComponent<Participants::Monsters::MonsterMovement>();
  movement->Moving.Raise();
  EXPECT_TRUE(m.Animator().GetBool("IsMoving"));
  movement->Staying.Raise();
  EXPECT_FALSE(m.Animator().GetBool("IsMoving"));
}

TEST(MonsterAnimator, ACatchOfAnImmortalPlaysTheAttackAndOnAttackedEndsIt) {
  AuthoredMonster m(0.0f);
  m.monster->Begin();
  // The landing normally sets the speed to 1. This test skips the fall, so it does so itself, or
  // the attack would not advance to the event that ends it.
  m.Animator().SetSpeed(1.0f);
  Player& p = m.AddPlayer({0, 0, 3});
  p.Begin();  // immortal
  m.Seconds(0.04);
  EXPECT_FLOAT_EQ(m.Animator().GetLayerWeight(MonsterAnimator::AttackLayer), 1.0f);
  EXPECT_FALSE(p.IsDead());
  // Out of reach, so no second catch restarts the attack before its weight is read.
  p.GetTransform().SetPosition({0, 0, -20});
  m.Seconds(1.0);
  EXPECT_FLOAT_EQ(m.Animator().GetLayerWeight(MonsterAnimator::AttackLayer), 0.0f)
      << "the blow is over";
}

TEST(Monster, AfterFinishTheConeKeepsItsLastShape) {
  AuthoredMonster m(0.0f);
  m.monster->Begin();
  m.Seconds(0.1);
  m.monster->Finish();
  // A copy, not a reference: the comparison below needs the vertices as they were before the box
  // appeared.
  const std::vector<Vec3> before = m.Cone().GetMesh()->Vertices();
  // A box on the wall layer 3 m from the monster would cut into a cone that was still being
  // rebuilt.
  m.Floor.Box({0, 1, 3}, {6, 2, 0.4f}, 9);
  m.Seconds(0.2);
  EXPECT_FALSE(m.monster->GetComponent<ViewFields::ViewFieldDrawer>()->Enabled());
  EXPECT_EQ(m.Cone().GetMesh()->Vertices(), before);
  EXPECT_FALSE(m.Ai().IsActing());
  EXPECT_FALSE(m.Vision().GetGameObject().ActiveSelf());
}

// The authored speeds let a player at full speed get away and catch one that dawdles.
TEST(Monster, AFullSpeedPlayerEscapesAHuntAndADawdlerIsCaught) {
  // Each speed gets a fresh scene. In 300 frames, or 6 s, the fast player covers 60 m and ends
  // near z = 68, while the slow one would reach z = 32 if it lived.
  for (float speed : {10.0f, 4.0f}) {
    AuthoredMonster m(0.0f);
    m.monster->Begin();
    Player& p = m.AddPlayer({0, 0, 8});
    bool dead = false;
    for (int frame = 0; frame < 300 && !dead; ++frame) {
      const Vec3 at = p.GetTransform().Position();
      // Straight away from the monster, along the open floor.
      if (at.z < 78.0f) p.GetTransform().SetPosition(at + Vec3(0, 0, speed * 0.02f));
      m.Seconds(0.02);
      dead = p.IsDead();
    }
    EXPECT_EQ(dead, speed < 10.0f) << "running at " << speed << " m/s";
  }
}

}  // namespace
}  // namespace MonstersTest
