/*
 * Runs the autopilot as two phases keyed to the scene's load count: a changed count resets the
 * parts and re-enters the start phase, and once that ends each step steers or lifts the finger.
 */
#include "autoplay/Autopilot.h"

#include "engine/Core/Scene.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Player/Player.h"

namespace Autoplay {

Autopilot::Autopilot(Engine::Scene& scene)
    : _scene(&scene), _perception(scene), _planner(scene, _perception), _finger(scene) {}

Autopilot::~Autopilot() {
  Unsubscribe();
}

void Autopilot::Unsubscribe() {
  // The level is touched only while its own load is current; after a reload the pointer is just
  // dropped.
  if (_level && _scene->LoadCount() == _loadCount) _level->Begun.UnsubscribeFn(_begunToken);
  _level = nullptr;
}

void Autopilot::Listen(General::LevelConditionController* level) {
  _starting = true;
  _startFrames = 0;
  _begun = false;
  _level = level;
  if (_level) _begunToken = _level->Begun.SubscribeFn([this] { _begun = true; });
}

void Autopilot::Step(const Content::GameScene::Objects& objects) {
  if (_scene->LoadCount() != _loadCount) {
    // Must precede the _loadCount update, which would make the old level look current.
    Unsubscribe();
    _loadCount = _scene->LoadCount();
    _perception.Forget();
    _planner.Forget();
    _finger.Forget();
    Listen(objects.Level);
  }
  if (_starting) {
    // A tap on the start screen once the level is laid out; a scene without a start screen is
    // begun through its level controller.
    _finger.Touch(_startFrames == kTapFrame);
    ++_startFrames;
    // Counting from 0, the third step taps, the fourth lifts, and the tenth calls Begin if _begun
    // is still false.
    if (_begun || _startFrames >= kStartTapFrames) {
      if (!_begun && _level) _level->Begin();
      _starting = false;
    }
    return;
  }
  Participants::Player::Player* player =
      objects.Participants ? objects.Participants->Player() : nullptr;
  // Also rejects a null player, so the dereferences below rely on this check.
  if (!_planner.CanSteer(player)) return _finger.Release();
  _perception.Read(objects, *player);
  const Planner::Move move = _planner.Plan(*player);
  if (move.Drag)
    _finger.Drag(move.Direction);
  else
    _finger.Release();
}

}  // namespace Autoplay
