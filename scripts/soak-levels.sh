#!/usr/bin/env bash
# Many levels in a row in one process, each moving on through the game's own next-level reload,
# with the peak memory of every run: what a long session does to the reload path. Run it on a
# sanitizer build to have leaks and memory errors reported as well.
#
#   bash scripts/soak-levels.sh [BUILD_DIR [COUNT...]]     (default: build/asan 10 100)
#
# The levels are the shipped content with the level list cut to its first entry, so every level
# is as short as level 1 (each still with its own seed and its own stored number); the shipped
# late levels are minutes long and would make a 100-level run take hours under the sanitizers.
# Fails when a run fails, or when the peak of the last count exceeds 1.15 times that of the first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/asan}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10 100)
game="$build/app/shard-sprint"
[ -x "$game" ] || { echo "soak: no game at $game (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r content/data "$work/content"
cat > "$work/content/levels.json" <<'LEVELS'
{ "levels": [ { "botSpeed": 4.5, "mazeCount": 1, "portalDatas": [ { "portalCost": 6 } ] } ] }
LEVELS
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# AddressSanitizer holds freed memory back (256 MB by default) to catch use after free; until that
# quarantine is full the peak grows with every byte ever freed, so a long run would look like a
# leak. A small quarantine still catches recent use after free and lets the peak show real growth.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"

first=""
last=""
for n in "${counts[@]}"; do
  log="$work/levels-$n.txt"
  status=0
  /usr/bin/time -v "$game" --headless --autoplay --levels "$n" --seed 3 --content "$work/content" \
    --data-dir "$work/data-$n" --report "$work/report-$n.json" > "$log" 2>&1 || status=$?
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  played=$(grep -c '^headless: level' "$log" || true)
  finished=$(grep -c 'finished in place' "$log" || true)
  echo "soak: $n levels: exit $status, $played played, $finished finished, peak ${peak} kB, wall $wall"
  if [ "$status" -ne 0 ] || [ "$played" -ne "$n" ] || grep -qE 'runtime error|Sanitizer' "$log"; then
    grep -E -A20 'runtime error|Sanitizer' "$log" | head -60 >&2 || tail -20 "$log" >&2
    exit 1
  fi
  [ -n "$first" ] || first=$peak
  last=$peak
done
if [ ${#counts[@]} -gt 1 ]; then
  ratio=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.3f", b / a }')
  echo "soak: peak of ${counts[-1]} levels / peak of ${counts[0]} levels = $ratio (limit 1.15)"
  awk -v r="$ratio" 'BEGIN { exit !(r <= 1.15) }' || { echo "soak: memory grows with levels" >&2; exit 1; }
fi
