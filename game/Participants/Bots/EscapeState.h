#pragma once
// Flight from a monster in view. The first point after Enter is a hiding place behind the
// nearest suitable wall (the navigation-mesh point two metres behind the wall as seen from the
// monster), taken only where it lies farther from the monster than the bot; every later one,
// each time the bot arrives, is a flight point up to EscapeRadius metres away from the monster.
// Without a hiding place the first point is a flight point too.
#include <vector>

#include "engine/Core/GameObject.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"
#include "game/Participants/Bots/BotState.h"

namespace Engine {
class Collider;
class Transform;
}  // namespace Engine

namespace Participants::Player {
class Player;
}

namespace Participants::Bots {

class EscapeState final : public BotState {
 public:
  // Metres around a wall's position in which the mesh is searched for the wall's foot.
  static constexpr float WallDistance = 5.0f;

  // Walls the hiding search looks at, nearest of the first this many found.
  static constexpr size_t kMaxWalls = 128;

  void Init(BotMovement& movement) override;
  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::EscapeState"; }

  // The brain calls this when the bot has stopped short of its point: the walk stops at the
  // mesh's edge, up to half a metre before a point by a wall, and never reports arrival, so the
  // bot stood behind its wall until the monster walked round it. Runs on to a flight point.
  void FleeOn();

  // The monster to flee from; kept until the next sighting.
  void SetMonster(Engine::Transform& monster) { _monster = &monster; }
  // Seconds without a monster in view before the bot calms down (read by the brain).
  float CalmDelay() const { return _calmDelay; }

  // The flight point: of the runs along the floor of up to EscapeRadius metres from the bot,
  // straight away from the monster and fanned out to either side up to a right angle, the end
  // farthest from the monster (straight away unless another is clearly farther). Without
  // navigation, the point straight away.
  Engine::Vec3 GetPoint() const;
  // The hiding search; false when no wall within WallRadius gives a place.
  bool TryFindHidePosition(Engine::Vec3& position);

  // Authoring. Radii in metres [Limits: >= 0]; the calm delay in seconds (code default 0, which
  // does not play; the template sets it).
  void SetEscapeRadius(float radius) { _escapeRadius = radius; }
  void SetWallRadius(float radius) { _wallRadius = radius; }
  void SetCalmDelay(float seconds) { _calmDelay = seconds; }
  void SetWallMask(Engine::LayerSet mask) { _wallMask = mask; }
  float EscapeRadius() const { return _escapeRadius; }
  float WallRadius() const { return _wallRadius; }
  Engine::LayerSet WallMask() const { return _wallMask; }

 private:
  void OnPointReached();
  void SetEscapePoint();

  float _escapeRadius = 10.0f;
  float _wallRadius = 10.0f;
  float _calmDelay = 0.0f;
  Engine::LayerSet _wallMask;
  bool _isHided = false;
  Engine::Transform* _monster = nullptr;
  // Sized at Init, reused by every search (the first entries, nearest first).
  std::vector<Engine::Collider*> _walls;
  // The player, once found (the searches run in play; looking through the scene is slow).
  mutable Engine::WeakRef<Player::Player> _player;
};

}  // namespace Participants::Bots
