#pragma once
// One team's way out of a maze: closed until its cost is paid or it is forced open, then open
// until its team's participant walks in, then shut for good.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/General/Team.h"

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
  bool _isDisabled = false;
  Maze* _nextMaze = nullptr;
  IPointHolder* _pointHolder = nullptr;
};

}  // namespace Mazes::Portals
