#pragma once
// The finish area behind the last maze: arrivals land on its points in order and their order is
// their place; the player's arrival ends the level.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "game/Mazes/Portals/IPointHolder.h"

namespace Engine {
class Transform;
}
namespace Mazes::Portals {
class Portal;
}

namespace General {

class LevelConditionController;
class ParticipantsSpawner;

class Finish final : public Engine::Component, public Mazes::Portals::IPointHolder {
 public:
  void Init(const std::vector<Mazes::Portals::Portal*>& portals, Engine::Vec3 position);
  // The next finish point. More arrivals than points share the last point (and log an error)
  // rather than read past the authored list.
  Engine::Vec3 GetPoint(Participants::Participant& participant) override;
  Engine::Transform* CameraPoint() const { return _cameraPoint; }
  int32_t CurrentIndex() const { return _currentIndex; }

  // Authoring.
  void SetPoints(std::vector<Engine::Transform*> points) { _points = std::move(points); }
  void SetCameraPoint(Engine::Transform* point) { _cameraPoint = point; }
  void SetSpawner(ParticipantsSpawner* spawner) { _spawner = spawner; }
  void SetLevel(LevelConditionController* level) { _level = level; }

 private:
  void OnPortalDeactivated(Mazes::Portals::Portal& portal);

  std::vector<Engine::Transform*> _points;
  Engine::Transform* _cameraPoint = nullptr;
  ParticipantsSpawner* _spawner = nullptr;
  LevelConditionController* _level = nullptr;
  int32_t _currentIndex = 0;
  std::vector<Mazes::Portals::Portal*> _finishPortals;
};

}  // namespace General
