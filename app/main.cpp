// Until the game scene exists this runs a small demo scene headless and prints what happened.
#include <cstdio>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace {

class Spinner : public Engine::Component {
 public:
  void Start() override { StartRoutine(Announce()); }
  void Update() override {
    GetTransform().Rotate(Engine::kVec3Up, 90.0f * GetTime().DeltaTime(), Engine::Space::World);
  }

 private:
  Engine::Routine Announce() {
    for (int i = 1; i <= 3; ++i) {
      co_await Engine::Seconds{1.0f};
      std::printf("t=%.2fs  %s has turned to yaw %.1f degrees\n", GetTime().Now(),
                  GetGameObject().Name().c_str(), double(GetTransform().EulerAngles().y));
    }
  }
};

}  // namespace

int main() {
  Engine::Scene scene;
  scene.SetBuilder([](Engine::Scene& s) {
    s.CreateObject("Spinner").AddComponent<Spinner>();
  });
  scene.Load();
  for (int frame = 0; frame < 200; ++frame) scene.Frame(1.0 / 60.0);
  std::printf("demo: %llu frames, %llu physics steps, %.2f game seconds\n",
              static_cast<unsigned long long>(scene.GetTime().FrameCount()),
              static_cast<unsigned long long>(scene.GetTime().FixedStepCount()),
              scene.GetTime().Now());
  return 0;
}
