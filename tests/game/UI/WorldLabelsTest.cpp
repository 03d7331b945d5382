// Labels over world objects in the authored scene, where they meet the interface: the counters
// on a level's first frame and the place banners of racers finishing side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Participant.h"
#include "game/UI/WorldLabelGuard.h"
#include "tests/support/ShippedScene.h"

namespace {

using Box = UI::WorldLabelGuard::Box;

Box ScreenBox(const Engine::RectTransform& rect) {
  Engine::Vec3 c[4];
  rect.GetWorldCorners(c);
  return {glm::min(Engine::Vec2(c[0]), Engine::Vec2(c[2])),
          glm::max(Engine::Vec2(c[0]), Engine::Vec2(c[2]))};
}

bool Drawn(const Engine::RectTransform& rect) {
  const Box b = ScreenBox(rect);
  return rect.GetGameObject().ActiveInHierarchy() && b.Max.x > b.Min.x && b.Max.y > b.Min.y;
}

struct Level : Testing::ShippedScene {
  explicit Level(int level) : ShippedScene(level, "shard-world-labels") {
    Engine::Log::SetConsoleEnabled(false);
    Scene.System<Engine::Screen>().SetSize(720, 1280);
    Scene.Load();
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(1.0 / 60.0);
  }
  Box Pill() const {
    return ScreenBox(*Scene.Find("levelPill")->GetComponent<Engine::RectTransform>());
  }

  // Every element a world anchor places, found through the scene's objects.
  std::vector<Engine::RectTransform*> AnchoredElements() const {
    std::vector<Engine::GameObject*> roots;
    Scene.GetRootObjects(roots);
    std::vector<Engine::Transform*> walk;
    for (Engine::GameObject* r : roots) walk.push_back(&r->GetTransform());
    std::vector<Engine::RectTransform*> out;
    while (!walk.empty()) {
      Engine::Transform* t = walk.back();
      walk.pop_back();
      if (auto* a = t->GetGameObject().GetComponent<Engine::WorldAnchor>())
        if (a->Element()) out.push_back(a->Element());
      for (Engine::Transform* child : t->Children()) walk.push_back(child);
    }
    return out;
  }
};

// The first frame places the counters for the camera as it stands over the player, and none
// shows on or under the LEVEL pill.
TEST(WorldLabels, OnTheFirstFrameNoLabelShowsUnderTheInterface) {
  Level level(10);
  level.Step(1);
  const Box pill = level.Pill();
  int drawn = 0;
  for (Engine::RectTransform* element : level.AnchoredElements()) {
    if (!Drawn(*element)) continue;
    ++drawn;
    EXPECT_FALSE(ScreenBox(*element).Overlaps(pill)) << element->GetGameObject().Name();
  }
  EXPECT_GT(drawn, 0) << "no label over the race at all";
  // The player's counter stands over the player, not where the camera was before it was placed.
  const Participants::Participant* player = level.O.Participants->Participants().front();
  const Engine::GameObject* counter = level.Scene.Find("Player Counter");
  ASSERT_NE(counter, nullptr);
  const auto* badge = counter->GetTransform()
                          .Children()
                          .front()
                          ->GetGameObject()
                          .GetComponent<Engine::RectTransform>();
  ASSERT_TRUE(Drawn(*badge));
  const Engine::Camera* camera = level.Scene.System<Engine::RenderRegistry>().MainCamera();
  ASSERT_NE(camera, nullptr);
  const Engine::Vec3 head =
      camera->WorldToScreenPoint(player->GetTransform().Position(), {720.0f, 1280.0f});
  const Box b = ScreenBox(*badge);
  EXPECT_NEAR(0.5f * (b.Min.x + b.Max.x), head.x, 2.0f);
  EXPECT_GT(b.Min.y, head.y);
  EXPECT_LT(b.Min.y, head.y + 300.0f);
}

// Four racers finishing on one spot: their banners come apart, stay on screen and keep off the
// LEVEL pill.
TEST(WorldLabels, BannersOfRacersFinishingTogetherAreEachReadable) {
  Level level(1);
  level.Step(3);
  const auto& racers = level.O.Participants->Participants();
  ASSERT_EQ(racers.size(), 4u);
  const Engine::Vec3 spot = racers.front()->GetTransform().Position();
  for (size_t i = 0; i < racers.size(); ++i) {
    racers[i]->GetTransform().SetPosition(spot);
    racers[i]->Finish(int(i) + 1);
  }
  level.Step(30);
  const Box screen{{0.0f, 0.0f}, {720.0f, 1280.0f}};
  const Box pill = level.Pill();
  std::vector<Box> banners;
  for (const Participants::Participant* racer : racers) {
    const Engine::Text* label = racer->GetFinishBanner().Text();
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(Drawn(label->GetRectTransform()));
    banners.push_back(ScreenBox(label->GetRectTransform()));
  }
  for (size_t i = 0; i < banners.size(); ++i) {
    const Box& b = banners[i];
    EXPECT_TRUE(b.Min.x >= screen.Min.x && b.Max.x <= screen.Max.x && b.Min.y >= screen.Min.y &&
                b.Max.y <= screen.Max.y)
        << i;
    EXPECT_FALSE(b.Overlaps(pill)) << i;
    for (size_t j = i + 1; j < banners.size(); ++j) EXPECT_FALSE(b.Overlaps(banners[j])) << i << j;
  }
}

}  // namespace
