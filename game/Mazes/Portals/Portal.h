#pragma once
// One team's way out of a maze: closed until its cost is paid or it is forced open, then open
// until its team's participant walks in, then shut for good.
//
// On its first frame the portal takes its team's look (Appearance) and readies its team's open
// effect (EffectController), which starts inside the Activated raise; a portal forced open before
// its first frame opens on that frame, after both are ready.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/General/Team.h"
#include "game/Mazes/Portals/PortalAppearance.h"
#include "game/Mazes/Portals/PortalEffectController.h"

namespace Engine {
class Collider;
class Transform;
}  // namespace Engine
namespace Mazes {
class Maze;
}
namespace Participants {
class Participant;
}

namespace Mazes::Portals {

class IPointHolder;
class PortalData;

class Portal final : public Engine::Component {
 public:
  Engine::Event<> Activated;
  // Raised once, right after the passing participant has been warped; subscribers run in the
  // order they subscribed: the own maze, then the next maze or the finish, then the progress bar.
  Engine::Event<Portal&> Deactivated;

  General::Team Team() const;
  int32_t CurrentCost() const;
  Engine::Vec3 PayPosition() const;
  bool IsDisabled() const { return _isDisabled; }
  // Open: paid or forced open, and not yet passed.
  bool IsOpen() const;

  void SetCost(int32_t value);
  void ForceActivate();
  void ForceDeactivate() { Deactivate(); }
  void SetNextMaze(Maze* next) { _nextMaze = next; }
  void SetPointHolder(IPointHolder* pointHolder) { _pointHolder = pointHolder; }

  // Authoring.
  void SetTrigger(Engine::Collider* trigger) { _trigger = trigger; }
  void SetPayPoint(Engine::Transform* payPoint) { _payPoint = payPoint; }
  void SetData(PortalData* data) { _data = data; }
  PortalAppearance& Appearance() { return _appearance; }
  const PortalAppearance& Appearance() const { return _appearance; }
  PortalEffectController& EffectController() { return _effectController; }
  const PortalEffectController& EffectController() const { return _effectController; }

  void Start() override;
  void OnTriggerEnter(Engine::Collider& other) override;

 private:
  void Activate();
  void Deactivate();
  void WarpParticipant(Participants::Participant& participant);
  void OnCostChanged();

  Engine::Collider* _trigger = nullptr;
  bool _started = false;
  bool _forcedBeforeStart = false;
  Engine::Transform* _payPoint = nullptr;
  PortalData* _data = nullptr;
  PortalAppearance _appearance;
  PortalEffectController _effectController{this};
  bool _isDisabled = false;
  Maze* _nextMaze = nullptr;
  IPointHolder* _pointHolder = nullptr;
};

}  // namespace Mazes::Portals
