#pragma once
// The bot's brain: it owns the seven behaviour states and keeps one current in a state machine
// (Engine::StateMachine: when Enter and Exit run, and how changes nest). It acts
// only on events: of the bot and its participant life, its collector and stacks, its sight, its
// portal, the crystals it targets and its own states.
//
// The cycle in a maze: collect up to a limit drawn from the portal's cost, walk to the pay point
// and pay, walk to the centre of the maze, draw a new limit and collect again; as soon as the
// portal opens, walk into it. A monster in sight interrupts with flight and hiding until it has
// been out of sight for the escape state's calm delay; a bump by the player interrupts with a
// stun; death pauses everything until the respawn.
//
// Two guards keep a bot from standing still for good where no event would ever come: arriving
// under a targeted crystal it could not pick up (one on a wall top) sends it wandering, and
// standing on its pay point with no payment under way (it was inside the trigger before it had
// its crystals) makes it step off and back on.
//
// Subscriptions are made in OnEnable and removed in OnDisable (and when the bot finishes); the
// portal's Activated comes and goes with the maze, each targeted crystal's Taken until it is
// raised. Every handler runs synchronously inside the raising code on the main thread, and
// handlers nest: exiting a cut-short stun raises its Finished, whose handler changes state.
//
// A dead bot enters no state: its death exits the current one, which stays current (exited)
// until the respawn, and every state chosen meanwhile only exits it again and is recorded as
// ChosenState.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Core/Routine.h"
#include "engine/Core/StateMachine.h"
#include "engine/Math/Vec.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/CollectingState.h"
#include "game/Participants/Bots/EscapeState.h"
#include "game/Participants/Bots/PayState.h"
#include "game/Participants/Bots/QuitState.h"
#include "game/Participants/Bots/StunState.h"
#include "game/Participants/Bots/ToCenterState.h"
#include "game/Participants/Bots/WalkingState.h"

namespace Engine {
class Transform;
}
namespace Mazes::Crystals {
class Crystal;
class CrystalManager;
}  // namespace Mazes::Crystals
namespace Participants {
class CrystalCollector;
class CrystalStacksController;
class Participant;
}  // namespace Participants
namespace Participants::Monsters {
class Monster;
}

namespace Participants::Bots {

class Bot;
class BotMovement;
class BotVision;

class BotAI final : public Engine::Component {
 public:
  // The state entered last (null before the first); while the bot is dead, the state it died in.
  const BotState* CurrentState() const { return _machine.Current(); }
  bool IsIn(const BotState& state) const { return _machine.IsIn(state); }
  // The state chosen last (null before the first): the current one, except while the bot is
  // dead, when a state is chosen but not entered.
  const BotState* ChosenState() const { return _chosen; }
  // Diagnostics: the chosen state's class name with its namespace, empty before the first.
  std::string_view State() const { return _chosen ? _chosen->Name() : std::string_view{}; }
  // The state a flight or a stun returns to.
  const BotState* SavedState() const { return _savedState; }
  int32_t CurrentLimitOfCrystals() const { return _currentLimitOfCrystals; }
  bool IsPortalActive() const { return _isPortalActive; }
  bool NeedPay() const { return _needPay; }
  // The bot's team's portal in the maze it was last told about; null before the first maze or
  // once that portal is gone.
  const Mazes::Portals::Portal* CurrentPortal() const { return _portal.Get(); }

  // The embedded states, for authoring their values before creation and for inspection.
  CollectingState& Collecting() { return _collectingState; }
  WalkingState& Walking() { return _walkingState; }
  StunState& Stun() { return _stunState; }
  EscapeState& Escape() { return _escapeState; }
  PayState& Pay() { return _payState; }
  ToCenterState& ToCenter() { return _toCenterState; }
  QuitState& Quit() { return _quitState; }

  // Authoring.
  // Shares of the portal's cost [Limits: 0 <= min <= max]; the limit is drawn in [min, max] while
  // more than `max` of the cost remains, else it is the whole remaining cost.
  void SetCostPercents(float minCostPercent, float maxCostPercent) {
    _minCostPercent = minCostPercent;
    _maxCostPercent = maxCostPercent;
  }
  void SetVision(BotVision* vision) { _vision = vision; }
  void SetStacksController(CrystalStacksController* stacks) { _stacksController = stacks; }
  float MinCostPercent() const { return _minCostPercent; }
  // [Units: seconds; Limits: >= 0] After calming down the bot does not flee again for this
  // long: it pushes on past a monster that sits between it and its errand, which would
  // otherwise send it back and forth between fleeing and returning for good. 0 flees always.
  void SetBraveDuration(float seconds) { _braveDuration = seconds; }
  // [Units: seconds; Limits: >= 0] A bot that has not moved a metre for this long while on an
  // errand (not stunned, dead, paying or finished) wanders a step and takes the errand up again:
  // a path that ends short of its point, or a point it cannot stand on, would otherwise hold
  // it there for good. 0 never.
  void SetStuckSeconds(float seconds) { _stuckSeconds = seconds; }
  float BraveDuration() const { return _braveDuration; }
  // [Units: metres; Limits: >= 0] A monster in view this near is fled whichever way it looks,
  // and pushing on ends for a hunting one this near: a bot that walked on past one was caught
  // more often than not. 0: only monsters looking the bot's way, and none while pushing on.
  void SetDangerRadius(float metres) { _dangerRadius = metres; }
  float DangerRadius() const { return _dangerRadius; }
  // A monster in view but looking elsewhere is watched instead of fled, until it turns
  // towards the bot or comes within the danger radius. Off: every sighting is fled.
  void SetWatchFacing(bool watch) { _watchFacing = watch; }
  float MaxCostPercent() const { return _maxCostPercent; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void SetState(BotState& state);
  void SaveCurrentState();

  void StartCollecting();
  void UpdateCrystalLimit();
  void ChooseDestination();
  void CheckUpCrystalCount();
  void StopEscape();
  bool FleeFromDanger();
  bool IsLookedAt(const Engine::Transform& monster) const;
  bool IsHunting(const Engine::Transform& monster) const;
  void KeepFleeing(double now);
  void SetPortal(Mazes::Portals::Portal& portal);
  void Finish();
  Engine::Routine CalmRoutine();

  void OnCollectorCountChanged(int32_t count);
  void OnPaid();
  void OnMonsterSeen(Engine::Transform& monster);
  void OnMonsterLost();
  void OnMazeInited(Mazes::Crystals::CrystalManager& crystals,
                    const std::vector<Monsters::Monster*>& monsters,
                    Mazes::Portals::Portal& portal);
  void OnStunned();
  void OnDied(Participant& participant);
  void OnRespawned();
  void OnWarped(Participant& participant);
  void OnFinished(Participant& participant);
  void OnStunFinished();
  void OnPointReached();
  void OnTargetMissed();
  void OnPayPointReached();
  void OnCenterReached();
  void OnPortalActivated();
  void OnCrystalTaken(Engine::Vec3 position, Mazes::Crystals::Crystal& crystal);

  float _minCostPercent = 0.2f;
  float _maxCostPercent = 0.32f;
  float _braveDuration = 0.0f;
  double _braveUntil = -1.0;  // scene time
  float _dangerRadius = 8.0f;
  bool _watchFacing = true;
  float _stuckSeconds = 0.0f;
  Engine::Vec3 _stillAt{0.0f};
  double _stillSince = -1.0;  // scene time; < 0: not watching
  bool _unsticking = false;
  Engine::Vec3 _fleeingAt{0.0f};
  double _fleeingSince = -1.0;  // scene time; < 0: not fleeing
  double _calmSince = -1.0;     // scene time; < 0: the monster in view is a threat
  double _flightSince = -1.0;   // scene time; < 0: not fleeing
  bool _pushOnRegardless = false;
  bool _isFinished = false;
  CollectingState _collectingState;
  WalkingState _walkingState;
  StunState _stunState;
  EscapeState _escapeState;
  PayState _payState;
  ToCenterState _toCenterState;
  QuitState _quitState;
  BotVision* _vision = nullptr;
  CrystalStacksController* _stacksController = nullptr;

  Bot* _bot = nullptr;
  BotMovement* _movement = nullptr;
  CrystalCollector* _collector = nullptr;
  // Weak: at unload the portal may go before the brain, which then has nothing to unsubscribe.
  Engine::WeakRef<Mazes::Portals::Portal> _portal;
  int32_t _portalCost = 0;
  int32_t _currentLimitOfCrystals = 0;
  bool _isPortalActive = false;
  bool _needPay = false;
  bool _isSubscribed = false;
  Engine::StateMachine<BotState> _machine;
  BotState* _chosen = nullptr;
  BotState* _savedState = nullptr;
  Engine::RoutineHandle _calmRoutine;
};

}  // namespace Participants::Bots
