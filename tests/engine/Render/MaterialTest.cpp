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
  EngineTest::TestScene t;
  Engine::MaterialPtr shared =
      std::make_shared<Material>("Team", Engine::ShaderKind::Lit, Rgba{1, 0, 0, 1});
  MeshRenderer& a = MakeRenderer("a");
  MeshRenderer& b = MakeRenderer("b");

  MeshRenderer& MakeRenderer(const char* name) {
    auto& r = t.scene.CreateObject(name).AddComponent<MeshRenderer>();
    r.SetSharedMaterial(shared);
    return r;
  }
};

TEST_F(MaterialTest, FirstGetMaterialCopiesTheSharedOneLaterCallsReturnTheCopy) {
  const Engine::MaterialPtr own = a.GetMaterial();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->Name(), "Team (Instance)");
  EXPECT_EQ(own->Color(), shared->Color());
  EXPECT_EQ(a.GetMaterial(), own);
  EXPECT_EQ(a.SharedMaterial(), own);  // the copy is what it draws with now
  EXPECT_TRUE(a.HasOwnMaterial());

  own->SetAlpha(0.25f);
  EXPECT_EQ(shared->Alpha(), 1.0f);
  EXPECT_EQ(b.SharedMaterial(), shared);
}

TEST_F(MaterialTest, SharedMaterialChangesReachEveryRendererThatDidNotCopy) {
  a.GetMaterial();
  shared->SetColor({0, 0, 1, 1});
  EXPECT_EQ(b.SharedMaterial()->Color(), Rgba(0, 0, 1, 1));
  EXPECT_EQ(a.SharedMaterial()->Color(), Rgba(1, 0, 0, 1));
}

TEST_F(MaterialTest, AssignedMaterialIsOwnWithoutCopyAndSharedAssignmentCopiesAgainLater) {
  auto mine = std::make_shared<Material>("Cone", Engine::ShaderKind::Transparent);
  a.SetMaterial(mine);
  EXPECT_EQ(a.GetMaterial(), mine);
  a.SetSharedMaterial(shared);
  EXPECT_FALSE(a.HasOwnMaterial());
  EXPECT_NE(a.GetMaterial(), shared);
}

TEST_F(MaterialTest, GetMaterialWithoutAnyMaterialGivesADefault) {
  auto& r = t.scene.CreateObject("bare").AddComponent<MeshRenderer>();
  ASSERT_TRUE(r.GetMaterial());
  EXPECT_EQ(r.GetMaterial()->Shader(), Engine::ShaderKind::Lit);
}

TEST_F(MaterialTest, MeshRendererFindsAFilterAddedAfterIt) {
  EXPECT_EQ(a.GetMesh(), nullptr);
  auto& filter = a.GetGameObject().AddComponent<Engine::MeshFilter>();
  filter.SetMesh(Engine::Primitives::Box({1, 1, 1}));
  EXPECT_EQ(a.GetMesh(), filter.GetMesh().get());
}

}  // namespace
