/*
 * Draws monsters at random from a pool that Awake copies from the authored templates and Spawn
 * shrinks by one per call, so templates have to be set before Awake.
 */
#include "game/Mazes/MonsterSpawner.h"

#include <stdexcept>

#include "engine/Core/Scene.h"
#include "game/Participants/Monsters/Monster.h"

namespace Mazes {

void MonsterSpawner::Awake() {
  _freeMonsters = _monstersPrefabs;
}

Participants::Monsters::Monster& MonsterSpawner::Spawn(Engine::Transform& point) {
  // With three templates, the fourth call throws instead of drawing from an empty range.
  if (_freeMonsters.empty())
    throw std::logic_error("every monster template is already used in this level");
  const size_t index = size_t(GetRandom().Range(0, int(_freeMonsters.size())));
  const Engine::Template* tmpl = _freeMonsters[index];
  _freeMonsters.erase(_freeMonsters.begin() + std::ptrdiff_t(index));
  return GetScene().Spawn<Participants::Monsters::Monster>(*tmpl, point.Position(),
                                                           point.Rotation(), point.Parent());
}

}  // namespace Mazes
