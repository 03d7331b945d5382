#pragma once
// The two choices the view-field batch makes before each run, kept apart from the batch so they
// can be tested on figures alone.
//
// HandOverChoice: whether the batch's pieces go to the workers or run on the main thread one after
// another. Both ways are timed; the faster of their running averages is taken. The other way is
// tried now and then so a machine that gets busier or quieter is followed: every 32 batches
// while the two are close, every 256 once one has taken under three quarters of the other's time
// over four tries of the other, as each try of the slower way costs that frame the difference (a
// probe every 32 frames put about 0.9 us on the mean of a 35 us batch). A first try of a way is
// often slow (workers asleep, caches cold), so the second replaces it rather than being averaged
// in, and four tries are needed before the other way is tried less often.
//
// SplitBySide: which cones the main thread draws from the front of the batch and which the
// helpers draw from the back. Cones are kept whole and on the same side from frame to frame (so
// each stays in one core's cache) unless moving some would bring the main thread's share of the
// measured cost much nearer its due; pieces are still claimed one at a time, so a side that runs
// out first takes what is left of the other. The batch asks only every kSplitEvery runs: times
// measured on two cores differ by some per cent, and cones moved on every such change spent
// more in cold caches (10 % slower pieces) than the balance saved.
//
// Threads: main thread only.
#include <cstddef>
#include <cstdint>
#include <span>

namespace ViewFields {

class HandOverChoice {
 public:
  // Which way the next batch runs; counts it as run.
  bool Choose();
  // Which way the next batch will run, as Choose will have it, without counting it: the batch
  // heralds a worker before it runs, and an unheralded probe of the hand-over paid a wake-up
  // the others did not, and lost to running here.
  bool Favoured() const;
  // A batch's time, the way it ran. [nanos >= 0; below 0 is taken as 0]
  void Record(bool handedOver, int64_t nanos);

  static constexpr uint64_t kProbeRuns = 32;
  static constexpr uint64_t kProbeRunsWhenClear = 256;
  // The slower way is tried less often while the faster takes at most this share of its time.
  static constexpr double kClearLead = 0.75;
  static constexpr uint32_t kTriesBeforeClear = 4;

 private:
  bool Decide(uint64_t run) const;
  static constexpr double kWeight = 0.25;
  double _handedNanos = -1.0;  // below 0: not measured yet
  double _inlineNanos = -1.0;
  uint32_t _handedTries = 0;  // counted up to kTriesBeforeClear
  uint32_t _inlineTries = 0;
  uint64_t _runs = 0;
};

// `costs[i]`: cone i's last measured drawing time (any unit; at or below 0, or not finite: not
// measured, taken as the mean of those that are). `back[i]`: in, the side cone i was drawn from
// last time (1: by the helpers from the back); out, the side it is to be drawn from now.
// `frontShare`: the main thread's due share of the whole cost. [0 < frontShare < 1; the spans
// have one size]
//
// The sides are left as they are unless a split found largest cone first comes nearer the due
// share by more than `margin` of the whole cost. Returns whether any cone changed side.
bool SplitBySide(std::span<const double> costs, std::span<uint8_t> back, double frontShare,
                 double margin = 0.01);
inline constexpr uint64_t kSplitEvery = 16;

}  // namespace ViewFields
