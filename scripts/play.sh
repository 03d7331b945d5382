#!/usr/bin/env bash
# Sets up the machine, builds the game and plays it: in a window where there is a display,
# otherwise the headless autoplay demo. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release > /dev/null
cmake --build --preset release -j "$jobs" --target shard-sprint
exe=build/release/app/shard-sprint
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
else
  exec "$exe" --headless --autoplay "$@"
fi
