#!/usr/bin/env bash
# Sets up the machine, builds the game and plays it: in a window where there is a display,
# otherwise the headless autoplay demo. Extra arguments go to the game.
# The demo finishes a level, which moves the stored level on; unless --data-dir is given it
# plays in a temporary folder, so the player's own progress stays where it was.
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
  for arg in "$@"; do
    case "$arg" in
      --data-dir | --data-dir=*)
        echo "No display: playing the autoplay demo headless, in the data folder you gave."
        exec "$exe" --headless --autoplay "$@" ;;
    esac
  done
  demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/shard-sprint-demo.XXXXXX")
  trap 'rm -rf "$demo_dir"' EXIT
  echo "No display: playing the autoplay demo headless, with its progress in $demo_dir" \
       "(removed afterwards; your own progress is not touched)."
  "$exe" --headless --autoplay --data-dir "$demo_dir" "$@"
fi
