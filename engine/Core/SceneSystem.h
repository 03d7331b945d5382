#pragma once
// A per-scene service that the frame loop drives at fixed points (physics, tweens, navigation,
// animation, effects). Systems live as long as their Scene, across reloads; OnUnload tells them
// the scene's objects are going.

namespace Engine {

class Scene;

enum class FramePhase {
  FrameBegin,  // before the fixed steps (input has been set for this frame)
  Tweens,      // after routines and delayed calls
  Navigation,  // after tweens
  Animation,   // after navigation
  Effects,     // after LateUpdate, before destroyed objects are removed
  FrameEnd,    // after destroyed objects are removed and a requested reload has happened
};

class SceneSystem {
 public:
  explicit SceneSystem(Scene& scene) : _scene(scene) {}
  virtual ~SceneSystem() = default;
  SceneSystem(const SceneSystem&) = delete;
  SceneSystem& operator=(const SceneSystem&) = delete;

  // Once per physics step, after every component's FixedUpdate (the simulation, then trigger
  // notifications). The world may be changed from inside.
  virtual void OnPhysicsStep() {}
  virtual void OnFramePhase(FramePhase /*phase*/) {}
  // Every object of the scene is about to be destroyed (reload or teardown).
  virtual void OnUnload() {}
  // Scene::Load has built the scene's objects (their Awake and OnEnable have run), before the
  // first frame of the load: the time to size storage for what the level holds, so play does
  // not grow it.
  virtual void OnLoaded() {}

  Scene& GetScene() const { return _scene; }

 private:
  Scene& _scene;
};

}  // namespace Engine
