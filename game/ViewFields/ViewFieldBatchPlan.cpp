/*
 * Decides from measured times whether a batch is handed to workers, and how its cones are divided
 * between the front and back of the piece list. Choose counts a run and picks the way, and Record
 * feeds that run's time back into the averages the next decision compares. SplitBySide keeps no
 * state: it rewrites the caller's sides only when the gain is worth a change.
 */
#include "game/ViewFields/ViewFieldBatchPlan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ViewFields {

// A negative average means that way is still unmeasured, so it is tried first. Later both ways get
// fixed turns whichever is faster, to keep both averages current: with `every` at 64, run 64 is
// handed over and run 96 is inline.
bool HandOverChoice::Decide(uint64_t run) const {
  if (_handedNanos < 0.0) return true;
  if (_inlineNanos < 0.0) return false;
  const bool handed = _handedNanos < _inlineNanos;
  const double slower = std::max(_handedNanos, _inlineNanos);
  // The faster time as a share of the slower: 30 against 100 gives 0.3, and a small value is a
  // clear win.
  const double lead = slower > 0.0 ? std::min(_handedNanos, _inlineNanos) / slower : 1.0;
  const bool tried = (handed ? _inlineTries : _handedTries) >= kTriesBeforeClear;
  const uint64_t every = tried && lead <= kClearLead ? kProbeRunsWhenClear : kProbeRuns;
  if (run % every == 0) return true;
  if (run % every == every / 2) return false;
  return handed;
}

bool HandOverChoice::Choose() {
  return Decide(++_runs);
}

// Looks at the coming run without counting it, so it matches the next Choose if nothing is
// recorded between.
bool HandOverChoice::Favoured() const {
  return Decide(_runs + 1);
}

void HandOverChoice::Record(bool handedOver, int64_t nanos) {
  double& average = handedOver ? _handedNanos : _inlineNanos;
  uint32_t& tries = handedOver ? _handedTries : _inlineTries;
  const auto sample = static_cast<double>(std::max<int64_t>(nanos, 0));
  // Counting from 0 tries, the second timing replaces the first outright; blending starts with the
  // third.
  average = tries <= 1 ? sample : average + (sample - average) * kWeight;
  tries = std::min(tries + 1, kTriesBeforeClear);
}

namespace {

// More cones than this are left on the sides they have: no level comes near it, and the split
// works in fixed arrays so the batch allocates nothing for it.
constexpr size_t kMostCones = 64;

}  // namespace

bool SplitBySide(std::span<const double> costs, std::span<uint8_t> back, double frontShare,
                 double margin) {
  const size_t n = costs.size();
  if (n < 2 || n > kMostCones || back.size() != n || !(frontShare > 0.0 && frontShare < 1.0))
    return false;
  std::array<double, kMostCones> cost{};
  double measuredSum = 0.0;
  size_t measured = 0;
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite(costs[i]) && costs[i] > 0.0) {
      measuredSum += costs[i];
      ++measured;
    }
  if (measured == 0) return false;
  const double mean = measuredSum / double(measured);
  double total = 0.0;
  for (size_t i = 0; i < n; ++i) {
    // A cone without a usable time is taken as average: 10, 0, 20 counts as 10, 15, 20.
    cost[i] = std::isfinite(costs[i]) && costs[i] > 0.0 ? costs[i] : mean;
    total += cost[i];
  }
  if (!std::isfinite(total)) return false;
  const double due = frontShare * total;
  double front = 0.0;
  for (size_t i = 0; i < n; ++i)
    if (!back[i]) front += cost[i];
  const double offNow = std::abs(front - due);

  // Largest first, each to the side further from its due; ties to the lower index.
  // (An insertion sort: std::stable_sort may take a heap buffer.)
  std::array<uint16_t, kMostCones> order{};
  for (size_t i = 0; i < n; ++i) {
    size_t k = i;
    for (; k > 0 && cost[order[k - 1]] < cost[i]; --k) order[k] = order[k - 1];
    order[k] = static_cast<uint16_t>(i);
  }
  std::array<uint8_t, kMostCones> side{};
  double f = 0.0, b = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const uint16_t i = order[k];
    const bool toFront = due - f >= (total - due) - b;
    side[i] = toFront ? 0 : 1;
    (toFront ? f : b) += cost[i];
  }
  // Then single moves and swaps while one brings the front nearer its due.
  for (size_t round = 0; round < 4 * n; ++round) {
    double best = std::abs(f - due);
    size_t bi = n, bj = n;
    for (size_t i = 0; i < n; ++i) {
      const double moved = side[i] ? f + cost[i] : f - cost[i];
      if (std::abs(moved - due) < best) {
        best = std::abs(moved - due);
        bi = i;
        bj = n;
      }
      if (side[i]) continue;
      for (size_t j = 0; j < n; ++j) {
        if (!side[j]) continue;
        const double swapped = f - cost[i] + cost[j];
        if (std::abs(swapped - due) < best) {
          best = std::abs(swapped - due);
          bi = i;
          bj = j;
        }
      }
    }
    if (bi == n) break;
    if (bj == n) {
      f += side[bi] ? cost[bi] : -cost[bi];
      side[bi] ^= 1;
    } else {
      f += cost[bj] - cost[bi];
      side[bi] = 1;
      side[bj] = 0;
    }
  }
  // The gain must exceed a share of the total, so small changes in timing do not move cones off
  // the core that has them cached.
  if (!(std::abs(f - due) + margin * total < offNow)) return false;
  bool changed = false;
  for (size_t i = 0; i < n; ++i) {
    changed = changed || back[i] != side[i];
    back[i] = side[i];
  }
  return changed;
}

}  // namespace ViewFields
