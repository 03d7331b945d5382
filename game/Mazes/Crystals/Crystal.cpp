/*
 * Switches the optional sparkle and ends a crystal's stay, raising Taken before OnUsed because
 * CrystalManager still reads the crystal's Point then.
 */
#include "game/Mazes/Crystals/Crystal.h"

#include "engine/Render/ParticleSystem.h"

namespace Mazes::Crystals {

void Crystal::EnableParticles() {
  if (_particles != nullptr) _particles->Play();
}

void Crystal::OnTaken() {
  if (_particles != nullptr) _particles->Stop();
  Taken.Raise(GetTransform().Position(), *this);
  OnUsed();
}

}  // namespace Mazes::Crystals
