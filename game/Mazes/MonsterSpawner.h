#pragma once
// Supplies the monsters of a level; each template is used at most once per level.
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Template;
class Transform;
}  // namespace Engine
namespace Participants::Monsters {
class Monster;
}

namespace Mazes {

class MonsterSpawner final : public Engine::Component {
 public:
  // A new monster at the point's world pose, as a child of the point's parent. Throws
  // std::logic_error when every template has been used (the content checker rules this out).
  Participants::Monsters::Monster& Spawn(Engine::Transform& point);

  // Authoring: templates whose root component is a Monster.
  void SetMonstersPrefabs(std::vector<const Engine::Template*> prefabs) {
    _monstersPrefabs = std::move(prefabs);
  }
  size_t FreeCount() const { return _freeMonsters.size(); }

  void Awake() override;

 private:
  std::vector<const Engine::Template*> _monstersPrefabs;
  std::vector<const Engine::Template*> _freeMonsters;
};

}  // namespace Mazes
