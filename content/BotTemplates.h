#pragma once
// The bot's own parts on the bot template: its dropper (before the crystal parts, which take the
// dropper they find), then the mover, sight, brain with its states' authored values, animator
// and stun effect. Values come from participants.json's "bot" section and the layer constants.
#include "content/ContentSet.h"
#include "content/ParticipantTemplates.h"

namespace Content {

class BotTemplates {
 public:
  // The hook for ParticipantTemplates::MakeBot; `crystals` adds the participant's crystal parts
  // and runs between the dropper and the rest. `data` must outlive the template.
  static ParticipantTemplates::PartsHook BotParts(const ContentSet& data,
                                                  ParticipantTemplates::PartsHook crystals);
};

}  // namespace Content
