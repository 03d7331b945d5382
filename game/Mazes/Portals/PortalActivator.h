#pragma once
// A portal's pay point: the zone where its team's participant hands over crystals. Each crystal
// lowers the cost as it leaves the payer (TakePrePayment) and announces the new cost when it lands
// (TakePayment). From the first announcement that finds the cost at 0 the zone switches off and
// its marker effect stops, for the rest of the level.
#include <cstdint>

#include "engine/Core/Component.h"
#include "game/General/Team.h"
#include "game/Mazes/Portals/IBuyable.h"

namespace Engine {
class Collider;
class ParticleSystem;
}  // namespace Engine

namespace Mazes::Portals {

class PortalData;

class PortalActivator final : public Engine::Component, public IBuyable {
 public:
  General::Team Team() const;
  int32_t Cost() const;
  // The take point, or the pay point itself when none is authored.
  Engine::Transform& TakePoint() const override;
  void TakePrePayment() override;
  void TakePayment() override;

  // Authoring.
  void SetData(PortalData* data) { _data = data; }
  void SetTrigger(Engine::Collider* trigger) { _trigger = trigger; }
  void SetEffect(Engine::ParticleSystem* effect) { _effect = effect; }
  void SetTakeCrystalPoint(Engine::Transform* point) { _takeCrystalPoint = point; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCostChanged();

  PortalData* _data = nullptr;
  Engine::Collider* _trigger = nullptr;
  Engine::ParticleSystem* _effect = nullptr;
  Engine::Transform* _takeCrystalPoint = nullptr;
};

}  // namespace Mazes::Portals
