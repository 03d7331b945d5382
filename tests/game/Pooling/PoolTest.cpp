/*
 * Takes tokens from a manager built in a real scene, lets them return themselves, and reads the
 * outcome from the pool's counts, the objects' idle flags and the transform tree. The pools park
 * their copies under the manager's node, so its child count doubles as a count of living copies.
 * Refused or faulty setups are checked through exceptions and captured log lines. The
 * double-return tests have two bodies: with NDEBUG the mistake is logged and ignored, without it
 * the process must die.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "PoolFixture.h"
#include "engine/Core/Log.h"

namespace {

using Pooling::Pool;
using Pooling::PoolManager;
using Pooling::PoolObject;
using Pooling::PoolParams;
using PoolingTest::OtherToken;
using PoolingTest::PoolScene;
using PoolingTest::Token;

// Holds for a returned copy, not for a freshly built one: a new copy has no world rotation, so
// under the fixture's turned node its local rotation is not the identity.
void ExpectIdleAtPoolNode(const PoolObject& object, const Engine::GameObject& poolNode) {
  EXPECT_TRUE(object.IsIdle());
  EXPECT_FALSE(object.GetGameObject().ActiveSelf());
  EXPECT_EQ(object.GetTransform().Parent(), &poolNode.GetTransform());
  EXPECT_EQ(object.GetTransform().LocalPosition(), Engine::kVec3Zero);
  EXPECT_EQ(object.GetTransform().LocalRotation(), Engine::QuatIdentity());
}

TEST(PoolManager, BuildsOneIdlePoolPerEntryOnCreation) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 3}, {s.OtherTemplate.get(), 2}});

  EXPECT_EQ(PoolManager::Of(s.Scene), s.Manager);
  EXPECT_EQ(s.TokenPool().Size(), 3u);
  EXPECT_EQ(s.TokenPool().IdleCount(), 3u);
  // Both pools park under the one node: 3 tokens and 2 other tokens make 5 children.
  ASSERT_EQ(s.ManagerObject->GetTransform().ChildCount(), 5u);
  for (Engine::Transform* child : s.ManagerObject->GetTransform().Children()) {
    const auto* object = child->GetGameObject().GetComponent<PoolObject>();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsIdle());
    EXPECT_FALSE(child->GetGameObject().ActiveSelf());
    // Spawned at the node's world position with no world rotation.
    EXPECT_LT(glm::distance(child->Position(), s.ManagerObject->GetTransform().Position()), 1e-5f);
    // The node itself is turned by 90 degrees, so a copy that had inherited its rotation would
    // miss this limit by far.
    EXPECT_LT(Engine::Math::Angle(child->Forward(), {0, 0, 1}), 0.01f);
  }
}

TEST(PoolManager, TakeHandsOutTheConcreteClassActiveAndEnabled) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 1}, {s.OtherTemplate.get(), 1}});

  Token& token = s.Manager->Take<Token>();
  EXPECT_TRUE(token.GetGameObject().ActiveSelf());
  EXPECT_FALSE(token.IsIdle());
  // Once while the pool made it, once now: the taker finds its OnEnable already run.
  EXPECT_EQ(token.Enables, 2);
  OtherToken& other = s.Manager->Take<OtherToken>();
  EXPECT_TRUE(other.GetGameObject().ActiveSelf());
}

TEST(PoolManager, TypesWithoutAPoolAreRefusedWithTheFixedMessage) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 1}});
  const auto expectRefused = [](auto take) {
    try {
      take();
      // Reached only when the take returned normally. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Pool manager does not contain this type of object");
    }
  };
  expectRefused([&] { s.Manager->Take<OtherToken>(); });
  expectRefused([&] { s.Manager->Take<PoolingTest::UnpooledToken>(); });
  // Keys are exact classes: the base of every pooled object has no pool of its own.
  expectRefused([&] { s.Manager->Take<PoolObject>(); });
  // The refused takes must not have touched the one pool that exists.
  EXPECT_EQ(s.TokenPool().IdleCount(), 1u);
}

TEST(PoolManager, ASecondEntryOfTheSameClassIsReportedAndLeftOut) {
  // Capturing has to start before BuildManager, because both messages are logged while the pools
  // are being built.
  Engine::LogCapture log;
  PoolScene s;
  auto twin = PoolingTest::MakeTemplate<Token>("TokenTwin");
  // Only the first entry yields a pool: the twin's 5 copies and the entry without a template are
  // dropped, which leaves 2 copies rather than 7, and building goes on past both.
  s.BuildManager({{s.TokenTemplate.get(), 2}, {twin.get(), 5}, {nullptr, 3}});

  EXPECT_EQ(s.TokenPool().Size(), 2u);
  EXPECT_EQ(s.ManagerObject->GetTransform().ChildCount(), 2u);
  EXPECT_TRUE(log.Contains("'TokenTwin' has the same class as an earlier pool"));
  EXPECT_TRUE(log.Contains("a pool entry has no template"));
}

TEST(Pool, StartSizeZeroCreatesOnFirstTakeAndReusesAfterReturn) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 0}});
  EXPECT_EQ(s.TokenPool().Size(), 0u);

  Token& first = s.Manager->Take<Token>();
  EXPECT_EQ(s.TokenPool().Size(), 1u);
  first.Return();
  Token& again = s.Manager->Take<Token>();
  // Comparing addresses shows that the same object came back, not merely an equal one.
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(s.TokenPool().Size(), 1u);
}

TEST(Pool, GrowsByOnePerTakeWhenEmptyAndKeepsEverythingReturned) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 2}});

  std::vector<Token*> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(&s.Manager->Take<Token>());
    // The first two takes use up the starting copies; the third finds none idle and adds exactly
    // one, so the sizes seen are 2, 2, 3.
    EXPECT_EQ(s.TokenPool().Size(), i < 2 ? 2u : 3u);
  }
  EXPECT_EQ(s.TokenPool().IdleCount(), 0u);
  for (Token* t : taken) t->Return();
  // The extra copy stays: the pool does not shrink back to its starting size of 2.
  EXPECT_EQ(s.TokenPool().IdleCount(), 3u);
  EXPECT_EQ(s.TokenPool().Size(), 3u);
  EXPECT_EQ(s.ManagerObject->GetTransform().ChildCount(), 3u);
}

TEST(Pool, ObjectsComeBackInTheOrderTheyWereReturned) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 3}});
  // Taking all three empties the queue, so from here on its order is set by the returns alone.
  Token& a = s.Manager->Take<Token>();
  Token& b = s.Manager->Take<Token>();
  Token& c = s.Manager->Take<Token>();

  // Several rounds, so the queue wraps around its storage.
  const std::vector<std::vector<Token*>> rounds{{&a, &b, &c}, {&c, &a, &b}, {&b, &c, &a}};
  // Each round returns all three and expects them in that same order. A last-in, first-out pool
  // would already fail in the first round by handing out c before a.
  for (const auto& order : rounds) {
    for (Token* t : order) t->Return();
    for (Token* expected : order) EXPECT_EQ(&s.Manager->Take<Token>(), expected);
  }
  // No take in the rounds found the queue empty, so nothing was added.
  EXPECT_EQ(s.TokenPool().Size(), 3u);
}

TEST(Pool, AReturnedObjectIsParkedInactiveAtThePoolNode) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 1}});
  Engine::GameObject& elsewhere = s.Scene.CreateObject("Participant");
  elsewhere.GetTransform().SetPosition({-3.0f, 0.0f, 7.0f});

  Token& token = s.Manager->Take<Token>();
  // Parent, position and rotation are all changed, so the return has to restore each of them.
  token.GetTransform().SetParent(&elsewhere.GetTransform(), false);
  token.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
  token.GetTransform().SetLocalRotation(Engine::Math::AngleAxis(40.0f, {1, 1, 0}));
  s.Scene.Frame(0.02);
  token.Return();

  ExpectIdleAtPoolNode(token, *s.ManagerObject);
  EXPECT_EQ(elsewhere.GetTransform().ChildCount(), 0u);
}

TEST(Pool, ATemplateWhoseRootIsNotTheReportedClassIsRefused) {
  PoolScene s;
  // Reports Token but builds an OtherToken: its copies could never be handed out as Token.
  class Lying final : public Engine::Template {
   public:
    Lying() : Engine::Template("Liar") {}
    std::type_index RootType() const override { return typeid(Token); }
    Engine::GameObject& Build(Engine::Scene& scene) const override {
      return scene.CreateObject("Liar").AddComponent<OtherToken>().GetGameObject();
    }
  };
  Lying liar;
  // The pool is constructed directly, without a manager, so the exception is seen leaving the
  // constructor itself. The start size of 1 gives it a copy to build.
  Engine::GameObject& node = s.Scene.CreateObject("Pools");
  EXPECT_THROW(Pool(liar, 1, node.GetTransform()), std::logic_error);
}

TEST(PoolDoubleReturn, IsCaughtInsteadOfQueueingTheObjectTwice) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 2}});
  Token& token = s.Manager->Take<Token>();
  token.Return();
#ifdef NDEBUG
  Engine::LogCapture log;
  token.Return();
  EXPECT_TRUE(log.Contains("was returned while already idle"));
  // Queueing the token again would make this 3.
  EXPECT_EQ(s.TokenPool().IdleCount(), 2u);
  Token& first = s.Manager->Take<Token>();
  Token& second = s.Manager->Take<Token>();
  EXPECT_NE(&first, &second);
  EXPECT_FALSE(first.IsIdle());
  EXPECT_FALSE(second.IsIdle());
#else
  // The threadsafe style starts the test binary afresh for the dying child and runs this test
  // there from its beginning, instead of carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(token.Return(), "returned twice");
#endif
}

TEST(PoolDoubleReturn, AnIdleCopyReturningItselfIsCaughtToo) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 1}});
  // The copy is reached through the tree because it was never taken. The cast holds since the only
  // pool is one of Tokens, so the node's first child is a Token.
  Token& idle = static_cast<Token&>(
      *s.ManagerObject->GetTransform().GetChild(0).GetGameObject().GetComponent<PoolObject>());
#ifdef NDEBUG
  Engine::LogCapture log;
  idle.Return();
  EXPECT_TRUE(log.Contains("already idle"));
  EXPECT_EQ(s.TokenPool().IdleCount(), 1u);
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(idle.Return(), "returned twice");
#endif
}

TEST(PoolManager, DestroyedManagerLeavesNoCopySubscribedToItsPools) {
  PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 2}});
  Token& inUse = s.Manager->Take<Token>();
  // Detached first, so that the token is not below the manager's node when that node is destroyed
  // and can still be examined afterwards.
  inUse.GetTransform().SetParent(nullptr);
  Engine::GameObject* manager = s.ManagerObject;

  s.Scene.Destroy(*manager);
  s.Scene.Frame(0.02);

  EXPECT_EQ(PoolManager::Of(s.Scene), nullptr);
  // Its pool is gone: a later return must not reach it.
  EXPECT_TRUE(inUse.Used.Empty());
  inUse.Return();
  // With no subscriber left, the return changes nothing: the object is not deactivated as a pool
  // would do.
  EXPECT_TRUE(inUse.GetGameObject().ActiveSelf());
}

}  // namespace
