#pragma once
// The scene's pools, one per configured template, keyed on the template's root class. Built on
// creation (Awake), so users can take objects from their first frame on. Made at scene build
// (content's CrystalTemplates::BuildPoolManager), on its own object; users reach it through
// their scene (Of), never another scene's.
//
// Threads: main thread only.
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Scene.h"
#include "game/Pooling/Pool.h"
#include "game/Pooling/PoolParams.h"

namespace Pooling {

class PoolManager final : public Engine::Component {
 public:
  static constexpr const char* kUnknownTypeMessage =
      "Pool manager does not contain this type of object";

  // The scene's pool manager from its creation until it is destroyed (a reload makes a new one);
  // null before, after, or in a scene without one.
  static PoolManager* Of(const Engine::Scene& scene) {
    return Engine::SceneInstance<PoolManager>::Of(scene);
  }

  // An object of the pool keyed exactly on T, active and ready to be placed. A base class
  // (Crystal, PoolObject) or an unconfigured class throws std::invalid_argument with
  // kUnknownTypeMessage.
  template <typename T>
  T& Take() {
    static_assert(std::is_base_of_v<PoolObject, T>, "only pooled objects come from pools");
    Pool* pool = FindPool(std::type_index(typeid(T)));
    if (pool == nullptr) throw std::invalid_argument(kUnknownTypeMessage);
    return pool->TakeObject<T>();
  }

  // Null when no pool is keyed on the class.
  Pool* FindPool(std::type_index type) const;

  // Authoring; read on creation only.
  void SetParams(std::vector<PoolParams> params) { _params = std::move(params); }
  const std::vector<PoolParams>& Params() const { return _params; }

  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<PoolParams> _params;
  // Pools stay where they were built: their copies hold the pool as their Used subscriber.
  std::unordered_map<std::type_index, std::unique_ptr<Pool>> _pools;
};

}  // namespace Pooling
