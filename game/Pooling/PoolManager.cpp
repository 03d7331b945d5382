/*
 * Builds one pool per configured template in Awake, keyed on the root class, and discards them in
 * OnDestroy. Between the two, the manager is entered in the scene's SceneInstance, which is where
 * Of finds it. A faulty entry is logged and skipped, so the remaining pools are still built.
 */
#include "game/Pooling/PoolManager.h"

#include <string>

#include "engine/Core/Log.h"
#include "engine/Core/Template.h"

namespace Pooling {

Pool* PoolManager::FindPool(std::type_index type) const {
  const auto it = _pools.find(type);
  return it == _pools.end() ? nullptr : it->second.get();
}

void PoolManager::Awake() {
  GetScene().System<Engine::SceneInstance<PoolManager>>().Enter(*this);
  for (const PoolParams& params : _params) {
    const Engine::Template* pooledTemplate = params.Template();
    if (pooledTemplate == nullptr) {
      Engine::Log::Error("pool manager: a pool entry has no template; it is skipped");
      continue;
    }
    const std::type_index type = pooledTemplate->RootType();
    // Checked before the pool is built, since constructing one spawns its copies into the scene at
    // once.
    if (_pools.contains(type)) {
      Engine::Log::Error("pool manager: template '" + pooledTemplate->Name() +
                         "' has the same class as an earlier pool; only the first is kept");
      continue;
    }
    _pools.emplace(type,
                   std::make_unique<Pool>(*pooledTemplate, params.StartSize(), GetTransform()));
  }
}

void PoolManager::OnDestroy() {
  // Now, while every copy still exists: later in the teardown they may already be freed.
  _pools.clear();
  GetScene().System<Engine::SceneInstance<PoolManager>>().Leave(*this);
}

}  // namespace Pooling
