/*
 * Checks the place, writes the label and starts its growth; whether it is in view is then worked
 * out afresh on each query.
 */
#include "game/Participants/FinishBanner.h"

#include <stdexcept>
#include <string>

#include "engine/Tween/Tween.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/General/PlaceLabel.h"

namespace Participants {

void FinishBanner::Show(int place) {
  if (place < 1 || place > 4) throw std::out_of_range("Invalid place number");
  // Without a label _shown stays false, though a bad place has already thrown.
  if (!_text) return;
  _shown = true;
  _text->SetText(std::string(General::PlaceLabel(place)));
  Engine::Tween::Scale(_text->GetTransform(), _size, _showDuration);
}

bool FinishBanner::IsShown() const {
  return _shown && _text && _text->GetGameObject().ActiveInHierarchy() &&
         (!_anchor || _anchor->IsShown());
}

}  // namespace Participants
