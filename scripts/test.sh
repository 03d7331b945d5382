#!/usr/bin/env bash
# Sets up the machine (missing Debian packages only), builds with warnings as errors and runs every
# test through ctest. Usage: scripts/test.sh [preset]   (default preset: ci)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
preset="${1:-ci}"
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" < /dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs" --output-on-failure < /dev/null
