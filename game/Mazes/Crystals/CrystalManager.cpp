#include "game/Mazes/Crystals/CrystalManager.h"

#include "game/Participants/Participant.h"

namespace Mazes::Crystals {

void CrystalManager::AddParticipant(Participants::Participant& participant) {
  participant.Warped.Subscribe(this, &CrystalManager::OnParticipantWarped);
}

void CrystalManager::OnParticipantWarped(Participants::Participant& participant) {
  participant.Warped.Unsubscribe(this, &CrystalManager::OnParticipantWarped);
}

}  // namespace Mazes::Crystals
