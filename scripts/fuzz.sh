#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each (default 60), one after another, starting from the
# seed corpus in tests/fuzz/corpus/<target>/. New inputs go to build/fuzz/work/<target>/ (not
# the checked-in corpus); a crash is written to build/fuzz/crashes/<target>/ and fails the run.
# Copy a crash into tests/fuzz/corpus/<target>/ once it is fixed: the FuzzCorpus.<target> ctest
# test then replays it in every build.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 60, scripts/fuzz.sh 600 content
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings content maze_map)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

declare -A max_len=([settings]=8192 [content]=65536 [maze_map]=16384)
failed=0
for t in "${targets[@]}"; do
  work="build/fuzz/work/$t"
  crashes="build/fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  echo "== fuzz_$t for ${seconds}s"
  if ! "build/fuzz/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" \
      -max_total_time="$seconds" -max_len="${max_len[$t]:-65536}" -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/" -print_final_stats=1 2>&1 | tail -n 25; then
    failed=1
  fi
  if [ -n "$(ls -A "$crashes")" ]; then
    echo "fuzz_$t: inputs that failed are in $crashes"
    failed=1
  fi
done
exit "$failed"
