/*
 * Loads the shipped game scene and checks its first maze's portals twice: as they look before
 * anyone pays, and as one of them is paid off step by step. The rig loads the scene and runs a few
 * frames, and small helpers then walk each portal's transform tree to collect its frame parts and
 * cost label. The first test compares those with the team colours, the effects and the camera's
 * projection. The second calls the pay point directly, with no racer involved, and follows cost,
 * label, frame and effects until the portal opens.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/General/ColorManager.h"
#include "game/General/LevelConditionController.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalActivator.h"
#include "game/Mazes/Portals/PortalBuilder.h"
#include "game/Mazes/Portals/PortalPart.h"
#include "tests/support/ShippedScene.h"

namespace {

using Mazes::Portals::Portal;

// The shipped game scene of a two-maze level whose first-maze portals all cost 8, built and
// with its portals past their first frame; the level itself has not begun.
struct ShippedRig : Testing::ShippedScene {
  ShippedRig() : ShippedScene(3, "shard-shipped-portal", Testing::TwoMazeLevel()) {
    Scene.Load();
    Step(3);
  }
  // Frames are a sixtieth of a second, so Step(60) is one second of game time.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(1.0 / 60.0);
  }
  const std::vector<Portal*>& FirstPortals() const { return O.MazeCreator->Mazes()[0]->Portals(); }
};

// Visible() follows both pointers unchecked, so test Text first. LabelOf sets Text only through an
// anchor that has an element, so a non-null Text means the whole chain is there.
struct Label {
  Engine::WorldAnchor* Anchor = nullptr;
  Engine::Text* Text = nullptr;
  bool Visible() const {
    return Anchor->Element()->GetGameObject().ActiveInHierarchy() && Text->IsActiveAndEnabled();
  }
};

// Looks only at direct children of the portal, and the last one with an anchor wins. Text stays
// null when there is no anchor, the anchor has no element or the element has no text; callers
// assert on that.
Label LabelOf(const Portal& portal) {
  Label label;
  for (Engine::Transform* child : portal.GetTransform().Children())
    if (auto* a = child->GetGameObject().GetComponent<Engine::WorldAnchor>()) label.Anchor = a;
  if (label.Anchor && label.Anchor->Element())
    label.Text = label.Anchor->Element()->GetGameObject().GetComponent<Engine::Text>();
  return label;
}

// Gives one entry for each child of "Frame", in child order. A child without a PortalPart yields
// null rather than being skipped, so a caller can notice it.
std::vector<Mazes::Portals::PortalPart*> PartsOf(const Portal& portal) {
  std::vector<Mazes::Portals::PortalPart*> parts;
  for (Engine::Transform* child : portal.GetTransform().Find("Frame")->Children())
    parts.push_back(child->GetGameObject().GetComponent<Mazes::Portals::PortalPart>());
  return parts;
}

TEST(ShippedPortal, EachPortalWearsItsTeamsColoursAndShowsItsCostOverItself) {
  ShippedRig rig;
  ASSERT_EQ(rig.FirstPortals().size(), 4u);
  const General::ColorManager& colors = *General::ColorManager::Of(rig.Scene);
  const Engine::Camera& camera = *rig.Scene.System<Engine::RenderRegistry>().MainCamera();
  const Engine::Vec2 screen = rig.Scene.System<Engine::Screen>().Size();
  std::vector<Engine::MaterialPtr> materials;
  for (const Portal* portal : rig.FirstPortals()) {
    SCOPED_TRACE(portal->GetGameObject().Name());
    // The frame parts and the pad are compared with this pointer, so they must share the very same
    // material; an equal-looking copy would fail.
    const Engine::MaterialPtr& own = colors.GetPortalColors(portal->Team()).Portal();
    materials.push_back(own);
    const auto parts = PartsOf(*portal);
    ASSERT_GE(parts.size(), 4u) << "enough parts for the frame to build up visibly";
    for (auto* part : parts) {
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->GetComponent<Engine::MeshRenderer>()->SharedMaterial(), own);
      EXPECT_EQ(part->GetTransform().LocalScale(), Engine::Vec3{0.0f}) << "unseen until paid for";
    }
    const auto* pad = portal->GetTransform().Find("PayPoint/Pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetGameObject().GetComponent<Engine::MeshRenderer>()->SharedMaterial(), own);
    EXPECT_EQ(portal->EffectController().ActiveEffect(),
              portal->Appearance().GetActiveEffect(portal->Team()));
    ASSERT_NE(portal->EffectController().ActiveEffect(), nullptr);
    // Before opening, the open effect is already chosen for the team but its object is switched
    // off, while the sealed effect plays.
    EXPECT_FALSE(portal->EffectController().ActiveEffect()->GetGameObject().ActiveSelf());
    EXPECT_TRUE(portal->EffectController().InactiveEffect()->IsPlaying());

    const Label label = LabelOf(*portal);
    ASSERT_NE(label.Text, nullptr);
    EXPECT_EQ(label.Text->GetText(), "8");
    EXPECT_TRUE(label.Visible()) << "the first maze's far wall is in view at the start";
    // Over the portal: the label stands on the projection of a point above the frame.
    EXPECT_GT(label.Anchor->WorldPoint().y, 2.5f);
    // The anchor's world point is projected again here and compared with where the label was
    // really placed. Only x and y count, to within half a screen unit; the depth in z is ignored.
    const Engine::Vec3 at = camera.WorldToScreenPoint(label.Anchor->WorldPoint(), screen);
    const Engine::Vec3 drawn = label.Anchor->Element()->GetTransform().Position();
    EXPECT_NEAR(drawn.x, at.x, 0.5f);
    EXPECT_NEAR(drawn.y, at.y, 0.5f);
  }
  for (size_t i = 1; i < materials.size(); ++i)
    EXPECT_NE(materials[i], materials[0]) << "every team's portal has a colour of its own";
}

// Plays the cost down from 8 to 0 in six steps. The pre-payments add up to 8 but only 4 payments
// land, so the portal has to open and finish its frame with half of the crystals never arriving.
TEST(ShippedPortal, PaymentBuildsTheFrameAndTheLabelFollowsArrivalsUntilItHides) {
  ShippedRig rig;
  Portal* portal = rig.FirstPortals()[0];
  ASSERT_EQ(portal->Team(), General::Team::PlayerTeam);
  auto* pay = portal->GetTransform()
                  .Find("PayPoint")
                  ->GetGameObject()
                  .GetComponent<Mazes::Portals::PortalActivator>();
  auto* builder = portal->GetComponent<Mazes::Portals::PortalBuilder>();
  const auto parts = PartsOf(*portal);
  const Label label = LabelOf(*portal);
  ASSERT_NE(pay, nullptr);
  ASSERT_NE(label.Text, nullptr);

  struct Payment {
    const char* What;
    int Departures;
    int Arrivals;
    const char* Shows;  // null: hidden
  };
  // Departures lower the cost at once; the label waits for the arrivals and then shows the cost
  // as it stands, crystals still in the air included.
  const Payment steps[] = {
      {"one leaves", 1, 0, "8"},      {"it lands", 0, 1, "7"},
      {"two leave", 2, 0, "7"},       {"one lands", 0, 1, "5"},
      {"the other lands", 0, 1, "5"}, {"five leave, one lands", 5, 1, nullptr},
  };
  // The frame follows the cost found by the last arrival, not the current one. After "two leave"
  // the cost is 5, yet the expected index is still the one for 7. The start value of 8 makes the
  // first step, which has no arrival, expect no part at all.
  int costAtArrival = 8;
  for (const Payment& s : steps) {
    // Departures go first, so the arrival in the last step already finds the cost at 0 (5 - 5) and
    // hides the label.
    for (int i = 0; i < s.Departures; ++i) pay->TakePrePayment();
    for (int i = 0; i < s.Arrivals; ++i) pay->TakePayment();
    // The label is read before any further frame runs, so it has to change within the payment
    // calls themselves.
    if (s.Shows) {
      EXPECT_TRUE(label.Visible()) << s.What;
      EXPECT_EQ(label.Text->GetText(), s.Shows) << s.What;
    } else {
      EXPECT_FALSE(label.Visible()) << s.What;
    }
    if (s.Arrivals > 0) costAtArrival = portal->CurrentCost();
    // A second of frames lets the parts that are due appear before the builder's index is read.
    rig.Step(60);
    EXPECT_EQ(builder->Index(),
              Mazes::Portals::PortalBuilder::TargetIndex(costAtArrival, 8, parts.size()))
        << s.What << ": the parts due at the last arrival are shown";
  }
  // Parts start at scale zero, so a height above 0.9 shows that each has grown, not merely that
  // the index reached the end.
  for (auto* part : parts) EXPECT_GT(part->GetTransform().LocalScale().y, 0.9f) << "all built";
  EXPECT_TRUE(portal->IsOpen());
  EXPECT_FALSE(portal->EffectController().InactiveEffect()->IsPlaying());
  EXPECT_TRUE(portal->EffectController().ActiveEffect()->IsPlaying());
}

}  // namespace
