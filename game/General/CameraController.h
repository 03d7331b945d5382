#pragma once
// The camera around the race: follows the player at `_offset`, swings back along an arc after
// every warp and respawn, and flies to the finish's camera point when the level ends, after
// which it never follows again in that level.
//
// Callbacks, in order: Start subscribes to the level's Finished; Init (from the participant
// spawner, right after the player is registered) places the camera and turns following on;
// Update follows while enabled; the player's Warped / Respawned start a swing (following off
// until the last running swing completes); Finished kills every running swing and starts the
// flight, and from then on nothing turns following back on.
#include <array>
#include <cstddef>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"

namespace Participants {
class Participant;
}
namespace Participants::Player {
class Player;
}

namespace General {

class Finish;
class LevelConditionController;

class CameraController final : public Engine::Component {
 public:
  void Init(Participants::Player::Player& player);
  // Seconds the flight to the finish takes; the confetti waits for it.
  float FinishMovingDuration() const { return _finishMovingDuration; }

  // Authoring.
  void SetOffset(Engine::Vec3 offset) { _offset = offset; }
  Engine::Vec3 Offset() const { return _offset; }
  // [Limits: seconds >= 0; NaN and negatives are taken as 0]
  void SetReplacingDuration(float seconds);
  void SetFinishMovingDuration(float seconds);
  void SetFinish(Finish* finish) { _finish = finish; }
  void SetLevel(LevelConditionController* level) { _level = level; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void MoveToPlayer();
  // One update of a swing that began at `start`; t in 0..1.
  void SwingTo(Engine::Vec3 start, float t);
  void OnPlayerWarped(Participants::Participant& participant);
  void OnPlayerRespawned();
  void OnGameFinished(bool hasWin, int place);
  void Unsubscribe();
  Engine::Vec3 Target() const;

  Engine::Vec3 _offset{0.0f};
  float _replacingDuration = 3.0f;
  float _finishMovingDuration = 3.0f;
  Finish* _finish = nullptr;
  LevelConditionController* _level = nullptr;
  Engine::WeakRef<Participants::Player::Player> _player;
  bool _subscribed = false;
  bool _finished = false;
  // The latest swing; older ones still running stay in _swings until they end.
  Engine::TweenHandle _followingTween;
  // Every swing that may still be running. A warp soon after a respawn starts a second swing
  // while the first plays on; each one's completion turns following on, so the finish must stop
  // all of them, not only the latest. Ended handles are dropped when a new swing starts.
  struct Swing {
    Engine::TweenHandle Tween;
    size_t Slot;  // into _swingStarts; kSwingSlots when the tween keeps its own start
  };
  static constexpr size_t kSwingSlots = 8;
  std::vector<Swing> _swings;
  std::array<Engine::Vec3, kSwingSlots> _swingStarts{};
};

}  // namespace General
