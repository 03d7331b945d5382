#include "game/Participants/Bots/BotAI.h"

#include <cmath>

#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Bots/BotMovement.h"
#include "game/Participants/Bots/BotVision.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalStacksController.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"

namespace Participants::Bots {

namespace {

// A fleeing bot that has moved less than this in this long has stopped short of its point.
// Running at any level's speed covers several metres in that time.
constexpr float kFleeingStallMetres = 0.3f;
constexpr double kFleeingStallSeconds = 0.3;
// Metres before its flight point at which a fleeing bot picks the next.
constexpr float kFleeingLookAheadMetres = 2.5f;
// Seconds of flight after which the bot takes its errand up again even with the monster on
// its heels; it then pushes on for its whole brave duration, hunted or not.
constexpr double kLongestFlightSeconds = 8.0;
// A monster looks the bot's way when the bot lies within this of its facing: the widest cone
// turns 80 degrees (40 a side), and a monster turns while it walks.
constexpr float kLookedAtCosine = 0.34f;  // 70 degrees a side

}  // namespace

void BotAI::Awake() {
  _isPortalActive = false;
  _needPay = false;
  _bot = GetComponent<Bot>();
  _movement = GetComponent<BotMovement>();
  _collector = _bot ? _bot->Collector() : nullptr;
  if (!_movement) return;
  _collectingState.Init(*_movement);
  _walkingState.Init(*_movement);
  _stunState.Init(*_movement);
  _escapeState.Init(*_movement);
  _payState.Init(*_movement);
  _toCenterState.Init(*_movement);
  _quitState.Init(*_movement);
}

void BotAI::OnEnable() {
  Subscribe();
}

void BotAI::Update() {
  if (FleeFromDanger()) return;
  const double now = GetScene().GetTime().Now();
  KeepFleeing(now);
  const Engine::Vec3 at = GetTransform().Position();
  const bool waiting = !_machine.Current() || _isFinished || _machine.IsIn(_stunState) ||
                       (_bot && _bot->IsDead()) ||
                       (_stacksController && _stacksController->IsPaying());
  if (_stuckSeconds <= 0.0f || waiting || _stillSince < 0.0 || glm::length(at - _stillAt) > 1.0f) {
    _stillAt = at;
    _stillSince = now;
    return;
  }
  if (now - _stillSince < double(_stuckSeconds)) return;
  _stillAt = at;
  _stillSince = now;
  _unsticking = true;
  SetState(_walkingState);
}
void BotAI::OnDisable() {
  Unsubscribe();
}

void BotAI::OnDestroy() {
  if (auto* portal = _portal.Get()) portal->Activated.Unsubscribe(this, &BotAI::OnPortalActivated);
}

void BotAI::Subscribe() {
  if (_isSubscribed || !_bot || !_movement) return;
  _isSubscribed = true;
  if (_collector) _collector->CountChanged.Subscribe(this, &BotAI::OnCollectorCountChanged);
  if (_stacksController) _stacksController->Paid.Subscribe(this, &BotAI::OnPaid);
  if (_vision) {
    _vision->MonsterSeen.Subscribe(this, &BotAI::OnMonsterSeen);
    _vision->MonsterLost.Subscribe(this, &BotAI::OnMonsterLost);
  }
  _bot->MazeInited.Subscribe(this, &BotAI::OnMazeInited);
  _bot->CollectingStarted.Subscribe(this, &BotAI::StartCollecting);
  _bot->Stunned.Subscribe(this, &BotAI::OnStunned);
  _bot->Died.Subscribe(this, &BotAI::OnDied);
  _bot->Respawned.Subscribe(this, &BotAI::OnRespawned);
  _bot->Warped.Subscribe(this, &BotAI::OnWarped);
  _bot->Finished.Subscribe(this, &BotAI::OnFinished);
  _stunState.Finished.Subscribe(this, &BotAI::OnStunFinished);
  _stunState.PreFinished.Subscribe(_bot, &Bot::PreFinishStun);
  _walkingState.PointReached.Subscribe(this, &BotAI::OnPointReached);
  _collectingState.TargetMissed.Subscribe(this, &BotAI::OnTargetMissed);
  _payState.PayPointReached.Subscribe(this, &BotAI::OnPayPointReached);
  _toCenterState.Reached.Subscribe(this, &BotAI::OnCenterReached);
}

void BotAI::Unsubscribe() {
  if (!_isSubscribed) return;
  _isSubscribed = false;
  if (_collector) _collector->CountChanged.Unsubscribe(this, &BotAI::OnCollectorCountChanged);
  if (_stacksController) _stacksController->Paid.Unsubscribe(this, &BotAI::OnPaid);
  if (_vision) {
    _vision->MonsterSeen.Unsubscribe(this, &BotAI::OnMonsterSeen);
    _vision->MonsterLost.Unsubscribe(this, &BotAI::OnMonsterLost);
  }
  _bot->MazeInited.Unsubscribe(this, &BotAI::OnMazeInited);
  _bot->CollectingStarted.Unsubscribe(this, &BotAI::StartCollecting);
  _bot->Stunned.Unsubscribe(this, &BotAI::OnStunned);
  _bot->Died.Unsubscribe(this, &BotAI::OnDied);
  _bot->Respawned.Unsubscribe(this, &BotAI::OnRespawned);
  _bot->Warped.Unsubscribe(this, &BotAI::OnWarped);
  _bot->Finished.Unsubscribe(this, &BotAI::OnFinished);
  _stunState.Finished.Unsubscribe(this, &BotAI::OnStunFinished);
  _stunState.PreFinished.Unsubscribe(_bot, &Bot::PreFinishStun);
  _walkingState.PointReached.Unsubscribe(this, &BotAI::OnPointReached);
  _collectingState.TargetMissed.Unsubscribe(this, &BotAI::OnTargetMissed);
  _payState.PayPointReached.Unsubscribe(this, &BotAI::OnPayPointReached);
  _toCenterState.Reached.Unsubscribe(this, &BotAI::OnCenterReached);
}

void BotAI::SetState(BotState& state) {
  // A dead bot enters nothing: the state it died in is exited again and stays current until the
  // respawn chooses. Deciding before the exit is sound, as no state's exit kills or revives the
  // bot. (Exiting a cut-short stun chooses a follow-up from inside, in its Finished handler; the
  // machine exits that one again, this call being the later word.)
  if (_bot && _bot->IsDead())
    _machine.Leave();
  else
    _machine.ChangeTo(state);
  _chosen = &state;
}

void BotAI::SaveCurrentState() {
  if (_machine.IsIn(_escapeState) || _machine.IsIn(_stunState) || _machine.IsIn(_collectingState))
    _savedState = &_walkingState;
  else
    _savedState = _machine.Current();
}

void BotAI::StartCollecting() {
  if (_vision) _vision->SetEnable(true);
  UpdateCrystalLimit();
  ChooseDestination();
}

void BotAI::UpdateCrystalLimit() {
  const auto* portal = _portal.Get();
  const int32_t cost = portal ? portal->CurrentCost() : 0;
  // A portal that cost nothing when the bot arrived has nothing left to share out.
  if (_portalCost <= 0) {
    _currentLimitOfCrystals = cost;
    return;
  }
  const float share = float(cost) / float(_portalCost);
  if (_maxCostPercent < share) {
    const float u = GetRandom().Range(_minCostPercent, _maxCostPercent);
    _currentLimitOfCrystals = Engine::Math::RoundToInt(u * float(_portalCost));
  } else {
    _currentLimitOfCrystals = cost;
  }
}

void BotAI::ChooseDestination() {
  Mazes::Crystals::Crystal* found = nullptr;
  if (_vision && _vision->TryFindNearestCrystal(_collectingState.Target, found)) {
    found->Taken.Subscribe(this, &BotAI::OnCrystalTaken);
    _collectingState.Target = found;
    SetState(_collectingState);
  } else {
    SetState(_walkingState);
  }
}

void BotAI::CheckUpCrystalCount() {
  if (_machine.IsIn(_quitState) || _machine.IsIn(_payState) || _machine.IsIn(_escapeState) ||
      _machine.IsIn(_stunState))
    return;
  const int32_t count = _collector ? _collector->Count() : 0;
  if (count < _currentLimitOfCrystals) {
    ChooseDestination();
  } else {
    _needPay = true;
    SetState(_payState);
  }
}

void BotAI::OnCollectorCountChanged(int32_t /*count*/) {
  CheckUpCrystalCount();
}

void BotAI::OnCrystalTaken(Engine::Vec3 /*position*/, Mazes::Crystals::Crystal& crystal) {
  crystal.Taken.Unsubscribe(this, &BotAI::OnCrystalTaken);
  CheckUpCrystalCount();
}

void BotAI::OnPointReached() {
  if (_unsticking) {
    _unsticking = false;
    if (_isPortalActive)
      SetState(_quitState);
    else if (_needPay)
      SetState(_payState);
    else
      ChooseDestination();
    return;
  }
  if (_isPortalActive)
    SetState(_quitState);
  else
    ChooseDestination();
}

void BotAI::OnTargetMissed() {
  // Left unanswered the bot would stand under an unreachable crystal for good. Wandering off
  // first, rather than choosing again on the spot, keeps two such crystals from holding it in a
  // loop between them; the next choice still excludes the missed one.
  SetState(_walkingState);
}

void BotAI::OnPayPointReached() {
  // Arriving normally finds the payment under way (it began as the collector crossed into the
  // trigger) and Paid ends the state. Standing there with nothing being paid means the bot was
  // inside the trigger before it had its crystals: it would wait for good.
  if (_stacksController && _stacksController->IsPaying()) return;
  // An open portal takes nothing: stepping off and back would go on for good.
  if (_isPortalActive) {
    SetState(_quitState);
    return;
  }
  _payState.StepOff();
}

void BotAI::OnMonsterSeen(Engine::Transform& monster) {
  _escapeState.SetMonster(monster);
  if (_calmRoutine.IsValid()) StopRoutine(_calmRoutine);
  if (_machine.IsIn(_stunState) || _machine.IsIn(_escapeState)) return;
  if (GetScene().GetTime().Now() < _braveUntil) return;
  // Watched by FleeFromDanger until it turns this way or comes near.
  if (_watchFacing && !IsLookedAt(monster) &&
      !(_vision && _vision->NearestSeenDistance() <= _dangerRadius))
    return;
  SaveCurrentState();
  SetState(_escapeState);
}

void BotAI::KeepFleeing(double now) {
  // A monster still in view that looks elsewhere and keeps its distance ends a flight as a
  // lost one does: a bot in sight of a monster standing still otherwise fled for good.
  if (_machine.IsIn(_escapeState) && _watchFacing && _vision && _vision->IsMonsterSeen()) {
    Engine::Transform* monster = _vision->NearestSeen();
    const bool calm =
        !monster || (!IsLookedAt(*monster) && !(_vision->NearestSeenDistance() <= _dangerRadius));
    if (!calm) {
      _calmSince = -1.0;
    } else if (_calmSince < 0.0) {
      _calmSince = now;
    } else if (now - _calmSince >= double(_escapeState.CalmDelay())) {
      _calmSince = -1.0;
      StopEscape();
      return;
    }
  } else {
    _calmSince = -1.0;
  }
  if (!_machine.IsIn(_escapeState)) {
    _flightSince = -1.0;
  } else if (_flightSince < 0.0) {
    _flightSince = now;
  } else if (now - _flightSince >= kLongestFlightSeconds) {
    // A monster as quick as the bot chased it round the maze for the rest of the race, an open
    // portal waiting: past this the errand is taken up again, come what may.
    _flightSince = -1.0;
    StopEscape();
    _pushOnRegardless = true;
    return;
  }
  const Engine::Vec3 at = GetTransform().Position();
  if (!_machine.IsIn(_escapeState) || (_bot && _bot->IsDead()) || _fleeingSince < 0.0 ||
      glm::length(at - _fleeingAt) > kFleeingStallMetres) {
    _fleeingAt = at;
    _fleeingSince = now;
    return;
  }
  // Braking at every flight point and setting off again gave a hunting monster a metre or two
  // each time: the next point is chosen while the bot still runs.
  const auto* agent = GetComponent<Engine::NavMeshAgent>();
  const bool nearlyThere = agent && agent->Enabled() && agent->HasPath() && !agent->PathPending() &&
                           agent->RemainingDistance() < kFleeingLookAheadMetres;
  if (!nearlyThere && now - _fleeingSince < kFleeingStallSeconds) return;
  _fleeingAt = at;
  _fleeingSince = now;
  _escapeState.FleeOn();
}

bool BotAI::FleeFromDanger() {
  // A sighting is fled at once only from a monster looking the bot's way; one looking
  // elsewhere is watched each frame until it turns towards the bot or comes near. Fleeing from
  // every monster in view cost the bots over a quarter of their race in flight. While the bot
  // pushes on, only a hunting monster this near is fled: one standing by the way to the pay
  // point turned the bot back on every approach. A payment under way is finished first: it
  // takes a moment, and stepping off loses it.
  if (!_vision || !_vision->IsMonsterSeen() || _isFinished) return false;
  if (!_machine.Current() || _machine.IsIn(_escapeState) || _machine.IsIn(_stunState)) return false;
  if ((_bot && _bot->IsDead()) || (_stacksController && _stacksController->IsPaying()))
    return false;
  Engine::Transform* monster = _vision->NearestSeen();
  if (!monster) return false;
  const bool near = _vision->NearestSeenDistance() <= _dangerRadius;
  const bool brave = GetScene().GetTime().Now() < _braveUntil;
  if (brave && _pushOnRegardless) return false;
  if (brave ? !(near && IsHunting(*monster)) : !(near || IsLookedAt(*monster))) return false;
  _braveUntil = -1.0;
  _escapeState.SetMonster(*monster);
  SaveCurrentState();
  SetState(_escapeState);
  return true;
}

bool BotAI::IsHunting(const Engine::Transform& monster) const {
  auto* ai = monster.GetGameObject().GetComponent<Monsters::MonsterAi>();
  return ai && ai->IsIn(ai->HuntingState());
}

bool BotAI::IsLookedAt(const Engine::Transform& monster) const {
  const Engine::Vec3 forward = monster.Forward();
  const Engine::Vec3 toBot = GetTransform().Position() - monster.Position();
  const float forwardLength = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  const float toBotLength = std::sqrt(toBot.x * toBot.x + toBot.z * toBot.z);
  if (!(forwardLength > 1e-4f) || !(toBotLength > 1e-4f)) return true;
  const float cosine = (forward.x * toBot.x + forward.z * toBot.z) / (forwardLength * toBotLength);
  return cosine >= kLookedAtCosine;
}

void BotAI::OnMonsterLost() {
  _calmRoutine = StartRoutine(CalmRoutine());
}

Engine::Routine BotAI::CalmRoutine() {
  co_await Engine::Seconds{_escapeState.CalmDelay()};
  StopEscape();
}

void BotAI::StopEscape() {
  // Only a flight ends here: a monster seen and lost while the bot pushed on, or while it was
  // stunned, left it on its errand.
  if (!_machine.IsIn(_escapeState)) return;
  _braveUntil = GetScene().GetTime().Now() + double(_braveDuration);
  _pushOnRegardless = false;
  if (_isPortalActive)
    SetState(_quitState);
  else
    SetState(_savedState ? *_savedState : _walkingState);
}

void BotAI::OnPaid() {
  _needPay = false;
  if (_machine.IsIn(_escapeState)) return;
  // Even the payment that opened the portal regroups first: reaching the centre with the
  // portal open sends the bot on to quit.
  SetState(_toCenterState);
}

void BotAI::OnCenterReached() {
  if (_isPortalActive) {
    SetState(_quitState);
    return;
  }
  UpdateCrystalLimit();
  ChooseDestination();
}

void BotAI::OnPortalActivated() {
  if (auto* portal = _portal.Get()) portal->Activated.Unsubscribe(this, &BotAI::OnPortalActivated);
  _isPortalActive = true;
  if (!_machine.IsIn(_stunState) && !_machine.IsIn(_escapeState)) SetState(_quitState);
}

void BotAI::OnStunned() {
  if ((_bot && _bot->IsDead()) || _machine.IsIn(_stunState)) return;
  SaveCurrentState();
  SetState(_stunState);
}

void BotAI::OnStunFinished() {
  if (_bot) _bot->FinishStun();
  if (_vision && _vision->IsMonsterSeen()) {
    SaveCurrentState();
    SetState(_escapeState);
  } else if (_isPortalActive) {
    // Before a payment still due: a portal opened during the stun takes nothing more, and a
    // bot sent to pay it stepped on and off its pay point until the race ended.
    SetState(_quitState);
  } else if (_needPay) {
    SetState(_payState);
  } else {
    SetState(_savedState ? *_savedState : _walkingState);
  }
}

void BotAI::OnDied(Participant& /*participant*/) {
  if (_vision) _vision->SetEnable(false);
  _machine.Leave();
}

void BotAI::OnRespawned() {
  if (_isPortalActive)
    SetState(_quitState);
  else
    StartCollecting();
}

void BotAI::OnWarped(Participant& /*participant*/) {
  _isPortalActive = false;
  StartCollecting();
}

void BotAI::OnFinished(Participant& /*participant*/) {
  if (_bot && _bot->IsDead()) return;
  Finish();
}

void BotAI::Finish() {
  _isFinished = true;
  if (_movement) _movement->Disable();
  Unsubscribe();
}

void BotAI::OnMazeInited(Mazes::Crystals::CrystalManager& crystals,
                         const std::vector<Monsters::Monster*>& monsters,
                         Mazes::Portals::Portal& portal) {
  Engine::Vec3 sum{0.0f};
  int count = 0;
  for (const Monsters::Monster* monster : monsters) {
    if (!monster) continue;
    sum += monster->Center();
    ++count;
  }
  // Every maze has a monster; without one the bot regroups where it entered.
  _toCenterState.Center = count > 0 ? sum / float(count) : GetTransform().Position();
  if (_vision) _vision->IniMazeData(crystals, monsters);
  SetPortal(portal);
}

void BotAI::SetPortal(Mazes::Portals::Portal& portal) {
  if (auto* previous = _portal.Get())
    previous->Activated.Unsubscribe(this, &BotAI::OnPortalActivated);
  _portal.Reset(&portal);
  _portalCost = portal.CurrentCost();
  _payState.Portal = &portal;
  _quitState.Portal = &portal;
  portal.Activated.Subscribe(this, &BotAI::OnPortalActivated);
  // A portal forced open before the bot arrived never raises Activated again; left unheard, the
  // bot would stand at a pay point that takes nothing and never leave the maze.
  if (portal.IsOpen()) OnPortalActivated();
}

}  // namespace Participants::Bots
