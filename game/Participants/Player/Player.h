#pragma once
#include "game/Participants/Participant.h"

namespace Participants::Player {

// The participant the person steers; steering arrives with the touch input.
class Player final : public Participant {};

}  // namespace Participants::Player
