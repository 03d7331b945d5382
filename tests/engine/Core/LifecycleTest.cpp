/*
 * These tests fix the order in which a scene calls its components from creation to destruction,
 * mostly by comparing a log of tagged callback names. Creating or switching a component calls
 * Awake, OnEnable and OnDisable at once, while Start, the update passes and destruction wait for a
 * frame to be stepped. Tests therefore set up objects, clear the log, step, and compare what the
 * step added. The later tests cover a whole-scene unload with objects that refer to each other,
 * and components switched in the middle of a pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestScene.h"
#include "engine/Core/Event.h"

namespace {

using Calls = std::vector<std::string>;

// Overrides each callback the tests look at and writes "tag.Callback" to a list it does not own.
// The list must outlive the component, because OnDisable and OnDestroy also write to it.
class Recorder : public Engine::Component {
 public:
  Recorder(Calls* calls, std::string tag) : _calls(calls), _tag(std::move(tag)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void Update() override { Add("Update"); }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }

 private:
  void Add(const char* what) { _calls->push_back(_tag + "." + what); }
  Calls* _calls;
  std::string _tag;
};

class LifecycleTest : public ::testing::Test {
 protected:
  Calls _calls;  // declared first: the scene's teardown still records into it
  EngineTest::TestScene _t;
};

TEST_F(LifecycleTest, SpawnRunsAwakeAndEnableBeforeReturningThenStartOnFirstFrame) {
  Engine::TemplateOf<Recorder> tmpl("pair", [this](Engine::Scene& s) -> Recorder& {
    auto& root = s.CreateObject("root").AddComponent<Recorder>(&_calls, "root");
    s.CreateObject("child", &root.GetTransform()).AddComponent<Recorder>(&_calls, "child");
    _calls.push_back("built");  // nothing ran while building
    return root;
  });
  // The template's builder runs to its end first, then parent and child get Awake and OnEnable,
  // and all of that is done when the call returns. Start is left for the first frame.
  _t.Scene.Instantiate(tmpl, {1, 2, 3}, Engine::QuatIdentity());
  EXPECT_EQ(_calls,
            (Calls{"built", "root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));

  _calls.clear();
  _t.Scene.GetTime().SetFixedDeltaTime(1.0f / 60.0f);  // exactly one fixed step per frame
  _t.Step();
  // The first frame's fixed step comes before Start, and unstarted components skip it.
  EXPECT_EQ(_calls, (Calls{"root.Start", "child.Start", "root.Update", "child.Update",
                           "root.LateUpdate", "child.LateUpdate"}));
  _calls.clear();
  _t.Step();
  EXPECT_EQ(_calls, (Calls{"root.FixedUpdate", "child.FixedUpdate", "root.Update", "child.Update",
                           "root.LateUpdate", "child.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationAndEnableTransitions) {
  struct Case {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*Act)(Engine::GameObject& parent, Engine::GameObject& child, Recorder& c);
    Calls Expected;
  };
  const Case cases[] = {
      {"deactivate parent", [](auto& p, auto&, auto&) { p.SetActive(false); }, {"c.OnDisable"}},
      {"deactivate twice",
       [](auto& p, auto&, auto&) {
         p.SetActive(false);
         p.SetActive(false);
       },
       {"c.OnDisable"}},
      {"disable component",
       [](auto&, auto&, Recorder& c) { c.SetEnabled(false); },
       {"c.OnDisable"}},
      {"disable then deactivate",
       [](auto& p, auto&, Recorder& c) {
         // The component is already off when its parent goes inactive, so OnDisable is not
         // repeated. The callback marks a change of the effective state, not each call that could
         // cause one.
         c.SetEnabled(false);
         p.SetActive(false);
       },
       {"c.OnDisable"}},
      {"deactivate child, deactivate parent, reactivate parent",
       [](auto& p, auto& ch, auto&) {
         // The child is switched off on its own account, so reactivating the parent does not bring
         // the component back and no OnEnable follows.
         ch.SetActive(false);
         p.SetActive(false);
         p.SetActive(true);
       },
       {"c.OnDisable"}},
      {"off and on",
       [](auto& p, auto&, auto&) {
         p.SetActive(false);
         p.SetActive(true);
       },
       {"c.OnDisable", "c.OnEnable"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.Name);
    auto& parent = _t.Scene.CreateObject("parent");
    auto& child = _t.Scene.CreateObject("child", &parent.GetTransform());
    auto& rec = child.AddComponent<Recorder>(&_calls, "c");
    // Drops the Awake and OnEnable of the setup, leaving just what the case causes.
    _calls.clear();
    tc.Act(parent, child, rec);
    EXPECT_EQ(_calls, tc.Expected);
    // Destruction takes effect in the following step, and the log is cleared after that so its
    // OnDisable and OnDestroy do not leak into the next case.
    _t.Scene.Destroy(parent);
    _t.Step();
    _calls.clear();
  }
}

TEST_F(LifecycleTest, InactiveObjectAwakensOnFirstActivation) {
  auto& go = _t.Scene.CreateObject("sleeper");
  go.SetActive(false);
  // Adding a component to an inactive object does not awaken it, and frames passing do not either.
  // Awake then comes together with the first OnEnable, inside SetActive.
  go.AddComponent<Recorder>(&_calls, "s");
  _t.Step(2);
  EXPECT_TRUE(_calls.empty());
  go.SetActive(true);
  EXPECT_EQ(_calls, (Calls{"s.Awake", "s.OnEnable"}));
  _calls.clear();
  _t.Step();
  EXPECT_EQ(_calls.front(), "s.Start");
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  class Destroyer : public Engine::Component {
   public:
    Engine::GameObject* Target = nullptr;
    Calls* calls = nullptr;
    void Update() override {
      // Only marks the target: the check right after it still finds the object alive, and the
      // victim even gets its LateUpdate in this frame.
      GetScene().Destroy(*Target);
      calls->push_back(Target->IsDestroyed() ? "gone" : "still there");
    }
  };
  auto& victim = _t.Scene.CreateObject("victim");
  victim.AddComponent<Recorder>(&_calls, "v");
  // Created after the victim, so the victim's Update comes before the destroying one in the log.
  auto& d = _t.Scene.CreateObject("d").AddComponent<Destroyer>();
  d.Target = &victim;
  d.calls = &_calls;
  // A weak reference may be asked about after the object is gone and then gives null, where a
  // plain pointer would dangle.
  Engine::WeakRef<Engine::GameObject> weak(&victim);
  _calls.clear();
  _t.Step();
  EXPECT_EQ(_calls, (Calls{"v.Start", "v.Update", "still there", "v.LateUpdate", "v.OnDisable",
                           "v.OnDestroy"}));
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_EQ(_t.Scene.Find("victim"), nullptr);
}

TEST_F(LifecycleTest, ComponentsSpawnedDuringUpdateJoinNextFrame) {
  class Spawner : public Engine::Component {
   public:
    Calls* calls = nullptr;
    bool Done = false;
    void Update() override {
      if (Done) return;
      Done = true;
      // Awake and OnEnable run inside this call, but the new component gets no Start, Update or
      // LateUpdate in the current frame.
      GetScene().CreateObject("late").AddComponent<Recorder>(calls, "late");
    }
  };
  _t.Scene.CreateObject("s").AddComponent<Spawner>().calls = &_calls;
  _t.Step();
  EXPECT_EQ(_calls, (Calls{"late.Awake", "late.OnEnable"}));
  _calls.clear();
  _t.Step();
  EXPECT_EQ(_calls.front(), "late.Start");
}

TEST_F(LifecycleTest, ReloadDestroysEverythingAtFrameEndAndRebuilds) {
  static int statics = 0;  // statics survive a reload
  int builds = 0;
  _t.Scene.SetBuilder([&](Engine::Scene& s) {
    ++builds;
    ++statics;
    s.CreateObject("level").AddComponent<Recorder>(&_calls, "L");
  });
  _t.Scene.GetTime().SetFixedDeltaTime(10.0f);  // keep fixed steps out of the record
  _t.Scene.Load();
  _t.Step();
  _calls.clear();

  class Reloader : public Engine::Component {
   public:
    // The request is made in the middle of the Update pass, yet the frame finishes its Update and
    // LateUpdate calls before the objects are removed.
    void Update() override { GetScene().RequestReload(); }
  };
  _t.Scene.Find("level")->AddComponent<Reloader>();
  // One step contains the rest of the old level, its removal and the new build, which is the
  // second after Load. The new recorder has been awakened but not started. The builder adds no
  // Reloader, so the rebuilt level does not ask for another reload.
  _t.Step();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(statics, 2);
  EXPECT_EQ(_t.Scene.ObjectCount(), 1u);
  EXPECT_EQ(_calls, (Calls{"L.Update", "L.LateUpdate", "L.OnDisable", "L.OnDestroy", "L.Awake",
                           "L.OnEnable"}));
  // The scene clock starts again from 0 with the new level.
  EXPECT_EQ(_t.Scene.GetTime().Now(), 0.0);
}

TEST_F(LifecycleTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  class Thrower : public Engine::Component {
   public:
    void Update() override { throw std::runtime_error("boom"); }
  };
  Engine::LogCapture log;
  // Created before the recorder, so the exception is thrown ahead of the recorder's turn. Finding
  // its LateUpdate in the log shows that the rest of that pass and the following one still ran.
  _t.Scene.CreateObject("bad").AddComponent<Thrower>();
  _t.Scene.CreateObject("good").AddComponent<Recorder>(&_calls, "g");
  _t.Step();
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_NE(std::find(_calls.begin(), _calls.end(), "g.LateUpdate"), _calls.end());
}

TEST_F(LifecycleTest, DelayedCallsRunOnTimeAndSurviveDeactivation) {
  class Delayed : public Engine::Component {
   public:
    int calls = 0;
    void Ping() { ++calls; }
    // The form of Invoke that takes a name reaches the method through here, while the form with a
    // method pointer does not need it.
    bool HandleMessage(std::string_view name) override {
      if (name == "Ping") {
        Ping();
        return true;
      }
      return false;
    }
  };
  auto& go = _t.Scene.CreateObject("d");
  auto& d = go.AddComponent<Delayed>();
  // One call is due at 0.5 s and one at 1.0 s. The steps stop near 0.45, 0.55 and 1.05 s, so the
  // count goes 0, 1, 2 although the object is inactive throughout.
  d.Invoke(&Delayed::Ping, 0.5f);
  d.Invoke("Ping", 1.0f);
  go.SetActive(false);
  _t.StepSeconds(0.45);
  EXPECT_EQ(d.calls, 0);
  _t.StepSeconds(0.1);
  EXPECT_EQ(d.calls, 1);
  _t.StepSeconds(0.5);
  EXPECT_EQ(d.calls, 2);
  d.Invoke(&Delayed::Ping, 0.1f);
  d.Invoke("Ping", 0.2f);
  EXPECT_TRUE(d.IsInvoking());
  // Without arguments it drops both pending calls, the one by pointer and the one by name, so the
  // count is still 2 after their times have passed.
  d.CancelInvoke();
  EXPECT_FALSE(d.IsInvoking());
  _t.StepSeconds(0.5);
  EXPECT_EQ(d.calls, 2);
}

TEST_F(LifecycleTest, ComponentsFoundByTypeInChildrenAndParents) {
  auto& root = _t.Scene.CreateObject("root");
  auto& mid = _t.Scene.CreateObject("mid", &root.GetTransform());
  auto& leaf = _t.Scene.CreateObject("leaf", &mid.GetTransform());
  auto& r = leaf.AddComponent<Recorder>(&_calls, "r");
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &r);
  EXPECT_EQ(leaf.GetComponentInParent<Recorder>(), &r);
  EXPECT_EQ(root.GetTransform().Find("mid/leaf"), &leaf.GetTransform());
  // The leaf itself is still switched on; it is passed over because an ancestor is inactive.
  // Passing true includes inactive objects in the search.
  mid.SetActive(false);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &r);
}

}  // namespace

namespace {

// Two objects where each unsubscribes from the other's event when it goes: an unload must run
// every OnDisable before freeing anything (ASan catches a use after free here).
class Announcer : public Engine::Component {
 public:
  Engine::Event<> Announced;
  Announcer* Other = nullptr;
  int Heard = 0;
  void OnHeard() { ++Heard; }
  void OnEnable() override {
    if (Other) Other->Announced.Subscribe(this, &Announcer::OnHeard);
  }
  void OnDisable() override {
    // Touches the other object's event, so that object must still exist here even when both are
    // going away in the same unload.
    if (Other) Other->Announced.Unsubscribe(this, &Announcer::OnHeard);
  }
};

TEST(LifecycleUnload, CallbacksOfTheWholeSceneRunBeforeAnythingIsFreed) {
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "reload" : "teardown");
    Engine::Scene scene;
    scene.SetBuilder([](Engine::Scene& s) {
      auto& a = s.CreateObject("a").AddComponent<Announcer>();
      auto& b = s.CreateObject("b").AddComponent<Announcer>();
      // Each refers to the other, so no order of freeing them one by one would suit: whichever
      // went second would reach into the one already freed.
      a.Other = &b;
      b.Other = &a;
    });
    scene.Load();
    scene.Frame(1.0 / 60.0);
    if (reload) {
      scene.RequestReload();
      scene.Frame(1.0 / 60.0);
      EXPECT_EQ(scene.ObjectCount(), 2u);
    }
    // Both objects also destroyed in one end-of-frame batch.
    std::vector<Engine::GameObject*> roots;
    scene.GetRootObjects(roots);
    // The collected pointers stay good through this loop because Destroy defers the removal to the
    // frame that follows.
    for (auto* r : roots) scene.Destroy(*r);
    scene.Frame(1.0 / 60.0);
    EXPECT_EQ(scene.ObjectCount(), 0u);
  }
}

}  // namespace

namespace {

// Switches its target on or off when its own Update runs.
class Switcher : public Engine::Component {
 public:
  explicit Switcher(Calls* calls) : _calls(calls) {}
  void Set(Engine::Component* target, bool on) {
    _target = target;
    _on = on;
  }
  void Update() override {
    // Without a target it does nothing, so the first frame can start both components before the
    // test picks a switch.
    if (!_target) return;
    _calls->push_back("switch");
    _target->SetEnabled(_on);
  }

 private:
  Calls* _calls;
  Engine::Component* _target = nullptr;
  bool _on = false;
};

// Only Update overridden: the scene stops calling the empty FixedUpdate and LateUpdate.
class UpdateOnly : public Engine::Component {
 public:
  // The counter belongs to the test and must outlive the component.
  explicit UpdateOnly(int* updates) : _updates(updates) {}
  void Update() override { ++*_updates; }

 private:
  int* _updates;
};

}  // namespace

// The passes visit only components that are started and live, but in scene order and with their
// state read when the walk reaches them, as a walk over every component would.
TEST_F(LifecycleTest, PassesSeeSwitchesMadeEarlierInTheSamePass) {
  _t.Scene.GetTime().SetFixedDeltaTime(1.0f / 60.0f);
  // Registered first, so it runs first in each pass.
  auto& switcher = _t.Scene.CreateObject("switcher").AddComponent<Switcher>(&_calls);
  auto& later = _t.Scene.CreateObject("later").AddComponent<Recorder>(&_calls, "later");
  _t.Step();
  _calls.clear();
  switcher.Set(&later, false);
  // The fixed step comes before the Update pass, so the component still gets its FixedUpdate.
  // OnDisable is logged inside SetEnabled, directly after "switch".
  _t.Step();
  // Switched off by the earlier component's Update: no Update, no LateUpdate in that frame.
  EXPECT_EQ(_calls, (Calls{"later.FixedUpdate", "switch", "later.OnDisable"}));
  _calls.clear();
  switcher.Set(&later, true);
  // There is no FixedUpdate in this frame, since the component was still off when the fixed step
  // ran.
  _t.Step();
  // Switched on before its turn: it runs in the same pass.
  EXPECT_EQ(_calls, (Calls{"switch", "later.OnEnable", "later.Update", "later.LateUpdate"}));
}

// A component off before its first frame waits outside the start queue and starts on the first
// frame it is on; many idle components (a pool's copies) never run a callback.
TEST_F(LifecycleTest, ComponentsOffBeforeTheirFirstFrameStartWhenTheyComeOn) {
  auto& pool = _t.Scene.CreateObject("pool");
  std::vector<Recorder*> idle;
  for (int i = 0; i < 300; ++i) {
    auto& copy = _t.Scene.CreateObject("copy", &pool.GetTransform());
    idle.push_back(&copy.AddComponent<Recorder>(&_calls, "idle"));
    // Switched off after the component was added, so Awake has already run and a later activation
    // brings OnEnable without a second Awake.
    copy.SetActive(false);
  }
  for (int i = 0; i < 5; ++i) _t.Step();
  EXPECT_EQ(std::count(_calls.begin(), _calls.end(), "idle.Start"), 0);
  EXPECT_EQ(std::count(_calls.begin(), _calls.end(), "idle.Update"), 0);
  _calls.clear();
  // Wakes one copy out of the middle of 300. The others share its tag, so a callback on any of
  // them would also show up in the log.
  idle[150]->GetGameObject().SetActive(true);
  _t.Step();
  // Awoken when it was made, like a pool's copy; its first frame is the first one it is on.
  EXPECT_EQ(_calls, (Calls{"idle.OnEnable", "idle.Start", "idle.Update", "idle.LateUpdate"}));
  _calls.clear();
  // Off and on again between two frames logs both callbacks at once, but the next frame goes
  // straight to Update without another Start.
  idle[150]->GetGameObject().SetActive(false);
  idle[150]->GetGameObject().SetActive(true);
  _t.Step();
  // Started once only.
  EXPECT_EQ(_calls, (Calls{"idle.OnDisable", "idle.OnEnable", "idle.Update", "idle.LateUpdate"}));

  int updates = 0;
  _t.Scene.CreateObject("u").AddComponent<UpdateOnly>(&updates);
  for (int i = 0; i < 3; ++i) _t.Step();
  // The first frame already counts: the component is started and updated in the same step, so
  // three steps give three updates.
  EXPECT_EQ(updates, 3);
}
