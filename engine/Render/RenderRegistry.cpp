#include "engine/Render/RenderRegistry.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Render/Trail.h"

namespace Engine {

namespace {
constexpr size_t kNotListed = static_cast<size_t>(-1);

// Room for a whole shipped level (its peaks: about 260 particle systems, 850 mesh renderers, 25
// sprites, 3 trails) with some to spare, so a level that enables its pooled objects in play
// finds the room made when the scene was.
constexpr size_t kMeshRenderers = 2048;
constexpr size_t kSkinned = 32;
constexpr size_t kSprites = 256;
constexpr size_t kTrails = 64;
constexpr size_t kParticleSystems = 1024;
constexpr size_t kCameras = 4;

template <typename T>
void AddTo(std::vector<T*>& list, T& item, size_t& index) {
  if (index != kNotListed) return;
  index = list.size();
  list.push_back(&item);
}

// The pass snapshot follows its list's room, so taking it never allocates. Not while the pass
// runs over it: a handler enabling a system then must not move the snapshot under the loop.
template <typename T>
void MatchRoom(const std::vector<T*>& list, std::vector<T*>& pass, bool passRunning) {
  if (!passRunning && pass.capacity() < list.capacity()) pass.reserve(list.capacity());
}

// Swap-remove: the last entry takes the gap and its stored index follows.
template <typename T, typename IndexOf>
void RemoveFrom(std::vector<T*>& list, size_t& index, IndexOf indexOf) {
  if (index == kNotListed || index >= list.size()) {
    index = kNotListed;
    return;
  }
  T* last = list.back();
  list[index] = last;
  indexOf(*last) = index;
  list.pop_back();
  index = kNotListed;
}
}  // namespace

RenderRegistry::RenderRegistry(Scene& scene) : SceneSystem(scene) {
  _meshRenderers.reserve(kMeshRenderers);
  _skinned.reserve(kSkinned);
  _sprites.reserve(kSprites);
  _trails.reserve(kTrails);
  _particles.reserve(kParticleSystems);
  _cameras.reserve(kCameras);
  _pass.reserve(kParticleSystems);
  _trailPass.reserve(kTrails);
}

Camera* RenderRegistry::MainCamera() const {
  return _cameras.empty() ? nullptr : _cameras.front();
}

void RenderRegistry::Add(Renderer& renderer) {
  if (auto* mesh = dynamic_cast<MeshRenderer*>(&renderer)) {
    AddTo(_meshRenderers, *mesh, renderer._registryIndex);
  } else if (auto* skinned = dynamic_cast<SkinnedModelRenderer*>(&renderer)) {
    AddTo(_skinned, *skinned, renderer._registryIndex);
  }
}

void RenderRegistry::Remove(Renderer& renderer) {
  auto indexOf = [](Renderer& r) -> size_t& { return r._registryIndex; };
  if (dynamic_cast<MeshRenderer*>(&renderer)) {
    RemoveFrom(_meshRenderers, renderer._registryIndex, indexOf);
  } else if (dynamic_cast<SkinnedModelRenderer*>(&renderer)) {
    RemoveFrom(_skinned, renderer._registryIndex, indexOf);
  }
}

void RenderRegistry::Add(SpriteRenderer& sprite) {
  AddTo(_sprites, sprite, sprite._registryIndex);
}
void RenderRegistry::Remove(SpriteRenderer& sprite) {
  RemoveFrom(_sprites, sprite._registryIndex,
             [](SpriteRenderer& s) -> size_t& { return s._registryIndex; });
}

void RenderRegistry::Add(Trail& trail) {
  AddTo(_trails, trail, trail._registryIndex);
  MatchRoom(_trails, _trailPass, _passRunning);
}
void RenderRegistry::Remove(Trail& trail) {
  RemoveFrom(_trails, trail._registryIndex, [](Trail& t) -> size_t& { return t._registryIndex; });
}

void RenderRegistry::Add(ParticleSystem& system) {
  AddTo(_particles, system, system._registryIndex);
  MatchRoom(_particles, _pass, _passRunning);
}
void RenderRegistry::Remove(ParticleSystem& system) {
  RemoveFrom(_particles, system._registryIndex,
             [](ParticleSystem& p) -> size_t& { return p._registryIndex; });
}

// Cameras keep their order, since the first one enabled is the main camera.
void RenderRegistry::Add(Camera& camera) {
  AddTo(_cameras, camera, camera._registryIndex);
}

void RenderRegistry::Remove(Camera& camera) {
  if (camera._registryIndex == kNotListed) return;
  std::erase(_cameras, &camera);
  camera._registryIndex = kNotListed;
  for (size_t i = 0; i < _cameras.size(); ++i) _cameras[i]->_registryIndex = i;
}

void RenderRegistry::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::Effects) return;
  Scene& scene = GetScene();
  const double now = scene.GetTime().Now();
  const float dt = scene.GetTime().DeltaTime();
  _unloading = false;

  // Snapshots: handlers may add or remove entries while the pass runs.
  _passRunning = true;
  _trailPass.assign(_trails.begin(), _trails.end());
  for (Trail* trail : _trailPass)
    if (trail->_registryIndex != kNotListed) trail->Advance(now);

  _pass.assign(_particles.begin(), _particles.end());
  for (ParticleSystem* system : _pass) {
    if (_unloading) break;
    // A quarter of the listed systems are switched on but idle (not playing, nothing alive).
    if (system->_registryIndex != kNotListed && system->IsAlive()) system->Advance(dt);
  }
  _pass.clear();
  _trailPass.clear();
  _passRunning = false;
  MatchRoom(_particles, _pass, false);
  MatchRoom(_trails, _trailPass, false);
}

void RenderRegistry::OnUnload() {
  _unloading = true;
}

}  // namespace Engine
