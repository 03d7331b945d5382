/*
 * Checks how mesh renderers share, copy and replace materials, and how a renderer finds its mesh.
 * Each test starts with two renderers on one red material, so a change made through one can be
 * looked for in the other. GetMaterial gives a renderer a copy of its own on first use, while
 * SharedMaterial reads what it draws with and copies nothing.
 */
#include <gtest/gtest.h>

#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/Primitives.h"
#include "tests/engine/Core/TestScene.h"

namespace {

using Engine::Material;
using Engine::MeshRenderer;
using Engine::Rgba;

class MaterialTest : public ::testing::Test {
 protected:
  EngineTest::TestScene _t;
  Engine::MaterialPtr _shared =
      std::make_shared<Material>("Team", Engine::ShaderKind::Lit, Rgba{1, 0, 0, 1});
  // Must stay below _t and _shared: members are initialised in the order they are declared, and
  // MakeRenderer uses both.
  MeshRenderer& _a = MakeRenderer("a");
  MeshRenderer& _b = MakeRenderer("b");

  MeshRenderer& MakeRenderer(const char* name) {
    auto& r = _t.Scene.CreateObject(name).AddComponent<MeshRenderer>();
    r.SetSharedMaterial(_shared);
    return r;
  }
};

TEST_F(MaterialTest, FirstGetMaterialCopiesTheSharedOneLaterCallsReturnTheCopy) {
  const Engine::MaterialPtr own = _a.GetMaterial();
  EXPECT_NE(own, _shared);
  EXPECT_EQ(own->Name(), "Team (Instance)");
  EXPECT_EQ(own->Color(), _shared->Color());
  EXPECT_EQ(_a.GetMaterial(), own);
  EXPECT_EQ(_a.SharedMaterial(), own);  // the copy is what it draws with now
  EXPECT_TRUE(_a.HasOwnMaterial());

  own->SetAlpha(0.25f);
  EXPECT_EQ(_shared->Alpha(), 1.0f);
  EXPECT_EQ(_b.SharedMaterial(), _shared);
}

TEST_F(MaterialTest, SharedMaterialChangesReachEveryRendererThatDidNotCopy) {
  // Called for its side effect: _a takes its copy while the colour is still red, so the blue set
  // next reaches only _b.
  _a.GetMaterial();
  _shared->SetColor({0, 0, 1, 1});
  EXPECT_EQ(_b.SharedMaterial()->Color(), Rgba(0, 0, 1, 1));
  EXPECT_EQ(_a.SharedMaterial()->Color(), Rgba(1, 0, 0, 1));
}

TEST_F(MaterialTest, AssignedMaterialIsOwnWithoutCopyAndSharedAssignmentCopiesAgainLater) {
  auto mine = std::make_shared<Material>("Cone", Engine::ShaderKind::Transparent);
  _a.SetMaterial(mine);
  EXPECT_EQ(_a.GetMaterial(), mine);
  _a.SetSharedMaterial(_shared);
  EXPECT_FALSE(_a.HasOwnMaterial());
  EXPECT_NE(_a.GetMaterial(), _shared);
}

TEST_F(MaterialTest, GetMaterialWithoutAnyMaterialGivesADefault) {
  auto& r = _t.Scene.CreateObject("bare").AddComponent<MeshRenderer>();
  ASSERT_TRUE(r.GetMaterial());
  EXPECT_EQ(r.GetMaterial()->Shader(), Engine::ShaderKind::Lit);
}

TEST_F(MaterialTest, MeshRendererFindsAFilterAddedAfterIt) {
  // A lookup that finds no filter must not be kept as the final answer, or the filter added next
  // would go unnoticed.
  EXPECT_EQ(_a.GetMesh(), nullptr);
  auto& filter = _a.GetGameObject().AddComponent<Engine::MeshFilter>();
  filter.SetMesh(Engine::Primitives::Box({1, 1, 1}));
  EXPECT_EQ(_a.GetMesh(), filter.GetMesh().get());
}

}  // namespace
