/*
 * Adds the player's death as a cause for dropping, handing the authored share to the base dropper.
 */
#include "game/Participants/Player/PlayerCrystalDropper.h"

#include "game/Participants/Player/Player.h"

namespace Participants::Player {

void PlayerCrystalDropper::OnEnable() {
  CrystalDropper::OnEnable();
  if (_player) _player->Died.Subscribe(this, &PlayerCrystalDropper::OnPlayerDied);
}

void PlayerCrystalDropper::OnDisable() {
  // Undoes OnEnable in reverse, so the death handler is gone before the base shuts down.
  if (_player) _player->Died.Unsubscribe(this, &PlayerCrystalDropper::OnPlayerDied);
  CrystalDropper::OnDisable();
}

void PlayerCrystalDropper::OnPlayerDied(Participant& /*participant*/) {
  OnDropping(_diePercent);
}

}  // namespace Participants::Player
