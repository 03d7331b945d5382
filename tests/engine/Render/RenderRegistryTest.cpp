/*
 * Builds renderers in a test scene and checks after every change which of them the registry lists.
 * The lists follow three separate causes: a component's own enabled flag, the active state of an
 * ancestor, and destruction of the object. The steps build on each other, so a count depends on
 * the changes made above it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Render/MeshRenderer.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "tests/engine/Core/TestScene.h"

namespace {

template <typename T>
bool Listed(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(RenderRegistryTest, ListsExactlyTheVisibleRenderers) {
  EngineTest::TestScene t;
  auto& registry = t.Scene.System<Engine::RenderRegistry>();
  auto& parent = t.Scene.CreateObject("parent");
  std::vector<Engine::MeshRenderer*> meshes;
  for (int i = 0; i < 4; ++i)
    meshes.push_back(
        &t.Scene.CreateObject("m", &parent.GetTransform()).AddComponent<Engine::MeshRenderer>());
  auto& figure = t.Scene.CreateObject("figure").AddComponent<Engine::SkinnedModelRenderer>();
  auto& print = t.Scene.CreateObject("print").AddComponent<Engine::SpriteRenderer>();
  EXPECT_EQ(registry.MeshRenderers().size(), 4u);
  EXPECT_TRUE(Listed(registry.SkinnedModels(), &figure));
  EXPECT_TRUE(Listed(registry.Sprites(), &print));

  meshes[1]->SetEnabled(false);  // removal from the middle keeps the others listed
  EXPECT_FALSE(Listed(registry.MeshRenderers(), meshes[1]));
  for (int i : {0, 2, 3}) EXPECT_TRUE(Listed(registry.MeshRenderers(), meshes[size_t(i)]));

  // The renderers sit on child objects, so this reaches them only through the hierarchy.
  parent.SetActive(false);
  EXPECT_TRUE(registry.MeshRenderers().empty());
  parent.SetActive(true);
  // Three, not four: meshes[1] was disabled on its own, and reactivating the parent must not undo
  // that.
  EXPECT_EQ(registry.MeshRenderers().size(), 3u);

  figure.Hide();
  EXPECT_FALSE(figure.IsVisible());
  EXPECT_TRUE(registry.SkinnedModels().empty());
  figure.Show();
  EXPECT_TRUE(Listed(registry.SkinnedModels(), &figure));

  t.Scene.Destroy(print.GetGameObject());
  // The list is checked only after a step has followed the destruction.
  t.Step();
  EXPECT_TRUE(registry.Sprites().empty());
}

}  // namespace
