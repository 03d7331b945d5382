#pragma once
// What the backend draws, without searching the scene: every active and enabled renderer, sprite,
// trail, particle system and camera of the scene, each listed from its OnEnable to its OnDisable.
// Order within a list is not meaningful (removal swaps the last entry into the gap); the lists
// keep their storage, so a steady scene allocates nothing per frame.
//
// In the Effects phase it advances trails and then particle systems on the frame's game time.
// Particle notifications run inside that pass and may enable, disable or spawn anything: systems
// that leave during the pass are skipped, those that join wait for the next frame.
#include <vector>

#include "engine/Core/SceneSystem.h"

namespace Engine {

class Camera;
class MeshRenderer;
class ParticleSystem;
class Renderer;
class SkinnedModelRenderer;
class SpriteRenderer;
class Trail;

class RenderRegistry : public SceneSystem {
 public:
  explicit RenderRegistry(Scene& scene);

  const std::vector<MeshRenderer*>& MeshRenderers() const { return _meshRenderers; }
  const std::vector<SkinnedModelRenderer*>& SkinnedModels() const { return _skinned; }
  const std::vector<SpriteRenderer*>& Sprites() const { return _sprites; }
  const std::vector<Trail*>& Trails() const { return _trails; }
  const std::vector<ParticleSystem*>& ParticleSystems() const { return _particles; }
  const std::vector<Camera*>& Cameras() const { return _cameras; }
  // The camera enabled first among those still enabled, or null.
  Camera* MainCamera() const;

  void Add(Renderer& renderer);
  void Remove(Renderer& renderer);
  void Add(SpriteRenderer& sprite);
  void Remove(SpriteRenderer& sprite);
  void Add(Trail& trail);
  void Remove(Trail& trail);
  void Add(ParticleSystem& system);
  void Remove(ParticleSystem& system);
  void Add(Camera& camera);
  void Remove(Camera& camera);

  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;

 private:
  std::vector<MeshRenderer*> _meshRenderers;
  std::vector<SkinnedModelRenderer*> _skinned;
  std::vector<SpriteRenderer*> _sprites;
  std::vector<Trail*> _trails;
  std::vector<ParticleSystem*> _particles;
  std::vector<Camera*> _cameras;
  std::vector<ParticleSystem*> _pass;  // snapshot taken at the start of the particle pass
  std::vector<Trail*> _trailPass;
  bool _unloading = false;
  bool _passRunning = false;
};

}  // namespace Engine
