/*
 * Rewrites the world rotation in every LateUpdate, overriding any turn inherited from the parent.
 */
#include "game/UI/CrystalCountDisplayRotation.h"

namespace UI {

void CrystalCountDisplayRotation::LateUpdate() {
  GetTransform().SetRotation(_rotation);
}

}  // namespace UI
