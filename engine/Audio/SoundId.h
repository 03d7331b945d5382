#pragma once
// A sound is named by its index into the clip table the mixer was built with; the game keeps its
// own enumeration of cues and converts.
#include <cstdint>

namespace Engine {

using SoundId = uint16_t;

}  // namespace Engine
