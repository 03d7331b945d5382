#pragma once
// Moved to autoplay/Autopilot.h (library shard_autoplay); this name is kept only until the
// whole-level benchmark and allocation test include the new one.
#include "autoplay/Autopilot.h"

namespace App {
using Autopilot = Autoplay::Autopilot;
}
