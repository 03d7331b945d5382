#pragma once
// Pooled stand-ins and a scene with a pool manager on a moved and turned node, so that "back at
// the pool's node" cannot pass by accident at the origin.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Core/Template.h"
#include "engine/Math/MathUtil.h"
#include "game/Pooling/PoolManager.h"
#include "game/Pooling/PoolObject.h"

namespace PoolingTest {

class Token : public Pooling::PoolObject {
 public:
  int Enables = 0;
  void OnEnable() override { ++Enables; }
  void Return() { OnUsed(); }
};

class OtherToken final : public Pooling::PoolObject {
 public:
  void Return() { OnUsed(); }
};

class UnpooledToken final : public Pooling::PoolObject {};

template <typename T>
std::unique_ptr<Engine::Template> MakeTemplate(std::string name) {
  return std::make_unique<Engine::TemplateOf<T>>(name, [name](Engine::Scene& scene) -> T& {
    return scene.CreateObject(name).template AddComponent<T>();
  });
}

struct PoolScene {
  Engine::Scene Scene;
  Engine::GameObject* ManagerObject = nullptr;
  Pooling::PoolManager* Manager = nullptr;
  std::unique_ptr<Engine::Template> TokenTemplate = MakeTemplate<Token>("Token");
  std::unique_ptr<Engine::Template> OtherTemplate = MakeTemplate<OtherToken>("OtherToken");

  // The manager's Awake runs at the end of construction, after its params are set, as it does
  // when the authored scene is built.
  void BuildManager(std::vector<Pooling::PoolParams> params) {
    Scene.BeginConstruction();
    ManagerObject = &Scene.CreateObject("Pools");
    ManagerObject->GetTransform().SetPosition({10.0f, 2.0f, -4.0f});
    ManagerObject->GetTransform().SetRotation(Engine::Math::AngleAxis(90.0f, Engine::kVec3Up));
    Manager = &ManagerObject->AddComponent<Pooling::PoolManager>();
    Manager->SetParams(std::move(params));
    Scene.EndConstruction();
  }

  Pooling::Pool& TokenPool() { return *Manager->FindPool(std::type_index(typeid(Token))); }
};

}  // namespace PoolingTest
