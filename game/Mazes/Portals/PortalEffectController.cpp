/*
 * Swaps a portal's closed effect for its open one when the portal raises Activated, keeping at
 * most one subscription at a time.
 */
#include "game/Mazes/Portals/PortalEffectController.h"

#include "engine/Core/GameObject.h"
#include "engine/Render/ParticleSystem.h"
#include "game/Mazes/Portals/Portal.h"

namespace Mazes::Portals {

PortalEffectController::~PortalEffectController() {
  Unsubscribe();
}

void PortalEffectController::Init(Engine::ParticleSystem* activeEffect) {
  // A second Init replaces the first rather than playing the open effect twice per opening.
  Unsubscribe();
  if (_portal) {
    _portal->Activated.Subscribe(this, &PortalEffectController::OnActivated);
    _subscribed = true;
  }
  _activeEffect = activeEffect;
}

void PortalEffectController::OnActivated() {
  if (_inactiveEffect) _inactiveEffect->Stop();
  if (!_activeEffect) return;
  // The object is switched on before Play, so the effect is already active when it starts.
  _activeEffect->GetGameObject().SetActive(true);
  _activeEffect->Play();
}

void PortalEffectController::Unsubscribe() {
  // The flag is set only with a non-null portal, so the call below needs no null test.
  if (!_subscribed) return;
  _portal->Activated.Unsubscribe(this, &PortalEffectController::OnActivated);
  _subscribed = false;
}

}  // namespace Mazes::Portals
