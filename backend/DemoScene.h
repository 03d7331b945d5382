#pragma once
// Moved to demo/DemoScene.h (library shard_demo); this name is kept only until the renderer's
// tests and benchmark include the new one.
#include "demo/DemoScene.h"

namespace Backend {
using Demo::DemoOptions;
using Demo::DemoScene;
}  // namespace Backend
