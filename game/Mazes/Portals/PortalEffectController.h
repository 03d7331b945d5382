#pragma once
// A portal's closed and open effects, held by the Portal. The closed effect plays from the start
// (it is authored to play on enable); when the portal opens it stops and the open effect of the
// portal's team, handed over by Init, is switched on and played.
//
// The controller subscribes to its portal's Activated in Init and unsubscribes when it is
// destroyed or initialised again, so it is neither copied nor moved: it lives inside its portal.
// OnActivated runs inside the portal's Activated raise; it only plays and stops effects.
namespace Engine {
class ParticleSystem;
}

namespace Mazes::Portals {

class Portal;

class PortalEffectController {
 public:
  explicit PortalEffectController(Portal* portal) : _portal(portal) {}
  PortalEffectController(const PortalEffectController&) = delete;
  PortalEffectController& operator=(const PortalEffectController&) = delete;
  ~PortalEffectController();

  // `activeEffect` may be null (no open effect authored for the team): opening then only stops
  // the closed effect.
  void Init(Engine::ParticleSystem* activeEffect);

  Engine::ParticleSystem* ActiveEffect() const { return _activeEffect; }
  Engine::ParticleSystem* InactiveEffect() const { return _inactiveEffect; }

  // Authoring. The portal is fixed at construction: the Portal that holds the controller.
  void SetInactiveEffect(Engine::ParticleSystem* effect) { _inactiveEffect = effect; }

 private:
  void OnActivated();
  void Unsubscribe();

  Portal* _portal = nullptr;
  Engine::ParticleSystem* _inactiveEffect = nullptr;
  Engine::ParticleSystem* _activeEffect = nullptr;
  bool _subscribed = false;
};

}  // namespace Mazes::Portals
