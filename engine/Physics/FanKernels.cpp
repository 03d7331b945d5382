#include "engine/Physics/FanKernels.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/Physics/Lanes.h"

namespace Engine::detail {

namespace {

// Whether command c belongs to the run of f: the same origin, distance, layers and trigger rule,
// as bits. Equal bits are equal values but for NaNs (a NaN origin or distance makes every ray of
// the run a miss, alone or in a fan), and +0 against -0 only ends a run early, which costs
// speed, not exactness.
bool SameRun(const RaycastCommand& f, const RaycastCommand& c) {
  static_assert(offsetof(RaycastCommand, Origin) == 0 && offsetof(RaycastCommand, Distance) == 24 &&
                offsetof(RaycastCommand, LayerMask) == 28 &&
                offsetof(RaycastCommand, Triggers) == 32 && sizeof(RaycastCommand) == 36 &&
                sizeof(LayerSet) == 4 && sizeof(QueryTriggers) == 4);
  return std::memcmp(&f.Origin, &c.Origin, 12) == 0 &&
         std::memcmp(&f.Distance, &c.Distance, 12) == 0;
}

// Rows of per-lane figures from a vector pass, in the order kept there: lowest and highest bin,
// valid rays, rises, falls, slot of the last rise and of the last fall (-1: none).
enum LaneRow { kLowest, kHighest, kValid, kRises, kFalls, kLastRise, kLastFall, kLaneRows };

// Adds a vector pass's per-lane figures to the summary.
template <size_t Width>
void FoldLanes(const int (&lanes)[kLaneRows][Width], FanRaySummary& sum) {
  for (size_t k = 0; k < Width; ++k) {
    sum.minBin = lanes[kLowest][k] < sum.minBin ? lanes[kLowest][k] : sum.minBin;
    sum.maxBin = lanes[kHighest][k] > sum.maxBin ? lanes[kHighest][k] : sum.maxBin;
    sum.valid += size_t(lanes[kValid][k]);
    sum.rises += size_t(lanes[kRises][k]);
    sum.falls += size_t(lanes[kFalls][k]);
    // Slots only grow, so the last step is the largest slot noted.
    for (auto [row, last] : {std::pair{kLastRise, &sum.lastRise}, {kLastFall, &sum.lastFall}})
      if (lanes[row][k] >= 0 && size_t(lanes[row][k]) > *last) *last = size_t(lanes[row][k]);
  }
}

// Counts the set bits of a four-bit mask of slots from `at` on, and keeps the highest.
inline void NoteSteps(int mask, size_t at, size_t& count, size_t& last) {
  // Counts and highest bits packed four bits per mask: __builtin_popcount is a library call
  // without POPCNT, and a branch here would mispredict each time the bin changes.
  count += size_t((0x4332322132212110ull >> (4 * mask)) & 0xF);
  const size_t top = size_t((0x3333333322221100ull >> (4 * mask)) & 0xF);
  last = mask ? at + top : last;
}

// PrepareFanRays' scalar reference, from slot i on: each ray as PrepareRay and PseudoAngle give
// it, added to what `sum` holds of the slots before i.
template <typename Rays>
void PrepareRaysScalar(const Rays& rays, FanScratch& s, size_t i, FanRaySummary& sum) {
  const size_t n = rays.Count();
  for (; i < n; ++i) {
    auto noteStep = [&] {
      if (i == 0) return;
      NoteSteps(s.rayBin[i] > s.rayBin[i - 1] ? 1 : 0, i, sum.rises, sum.lastRise);
      NoteSteps(s.rayBin[i] < s.rayBin[i - 1] ? 1 : 0, i, sum.falls, sum.lastFall);
    };
    Ray ray;
    if (!rays.Prepare(i, ray)) {
      s.rayBin[i] = -2;
      noteStep();
      continue;
    }
    ++sum.valid;
    s.dirX[i] = ray.dir.x;
    s.dirY[i] = ray.dir.y;
    s.dirZ[i] = ray.dir.z;
    s.invX[i] = ray.inv.x;
    s.invY[i] = ray.inv.y;
    s.invZ[i] = ray.inv.z;
    sum.anySloped |= std::fabs(ray.inv.y) != kInfinity;
    if (ray.dir.x == 0.0f && ray.dir.z == 0.0f) {
      s.rayBin[i] = -1;
      sum.anyVertical = true;
      noteStep();
      continue;
    }
    const int bin = BinOf(PseudoAngle(ray.dir.x, ray.dir.z));
    s.rayBin[i] = bin;
    noteStep();
    sum.minBin = bin < sum.minBin ? bin : sum.minBin;
    sum.maxBin = bin > sum.maxBin ? bin : sum.maxBin;
  }
}

// WriteFlatHits' scalar reference, from slot i on: o + dir * t in the same two operations as
// WriteHit, the normal of the face the ray entered by.
void WriteHitsScalar(const FanScratch& s, size_t i, size_t n, const Vec3& o, RaycastHit* out) {
  for (; i < n; ++i) {
    RaycastHit& h = out[i];
    if (s.bestId[i] == kNoHit) {
      h = RaycastHit{};
      continue;
    }
    const float t = s.bestT[i];
    h.Point = Vec3(o.x + s.dirX[i] * t, o.y + s.dirY[i] * t, o.z + s.dirZ[i] * t);
    const float signX = s.invX[i] > 0.0f ? -1.0f : 1.0f;
    const float signZ = s.invZ[i] > 0.0f ? -1.0f : 1.0f;
    h.Normal = s.bestAlongZ[i] != 0 ? Vec3(0.0f, 0.0f, signZ) : Vec3(signX, 0.0f, 0.0f);
    h.Distance = t;
    h.Collider = s.colliders[size_t(s.bestCand[i]) + 1];
  }
}

// WriteFlatEnds' scalar reference, from slot i on.
void WriteEndsScalar(const FanScratch& s, const FlatRays& rays, size_t i, float* endX, float* endY,
                     float* endZ) {
  const Vec3& o = rays.origin;
  for (; i < rays.n; ++i) {
    if (s.bestId[i] == kNoHit) {
      endX[i] = o.x + rays.dirX[i] * rays.distance;
      endY[i] = o.y + 0.0f * rays.distance;
      endZ[i] = o.z + rays.dirZ[i] * rays.distance;
    } else {
      endX[i] = o.x + s.dirX[i] * s.bestT[i];
      endY[i] = o.y + 0.0f * s.bestT[i];
      endZ[i] = o.z + s.dirZ[i] * s.bestT[i];
    }
  }
}

// The rays of a fan in rising bin order, for CastFlatFan: position p is slot (first + p) mod n
// when the bins rise from slot to slot, (first - p) mod n when they fall.
struct RayOrder {
  const int* rayBin;
  size_t n;
  size_t first;
  int minBin;
  bool rising;

  int BinAt(size_t p) const {
    size_t slot = rising ? first + p : first + n - p;
    slot -= slot >= n ? n : 0;
    return rayBin[slot] - minBin;
  }
  // How many rays lie in the bins before b0 and before b1 (relative to minBin): a search over
  // the rays in rising bin order, without a branch on the bins, for each end of a shape's
  // range. Cheaper than counting every ray into its bin when a fan meets a few dozen shapes.
  // Both ends in one loop: each step of a search waits on its last load, and the two searches
  // do not wait on each other.
  void RaysBefore(int b0, int b1, size_t& p0, size_t& p1) const {
    size_t base0 = 0;
    size_t base1 = 0;
    size_t len = n;
    while (len > 1) {
      const size_t half = len / 2;
      base0 = BinAt(base0 + half) < b0 ? base0 + half : base0;
      base1 = BinAt(base1 + half) < b1 ? base1 + half : base1;
      len -= half;
    }
    p0 = base0 + (BinAt(base0) < b0 ? 1 : 0);
    p1 = base1 + (BinAt(base1) < b1 ? 1 : 0);
  }
  // The slots of the rays in a candidate's bins, as runs [start, end).
  void Runs(const FanCandidate& c, RayRuns& runs) const {
    runs.count = 0;
    for (int k = 0; k < 2; ++k) {
      if (c.binHi[k] < c.binLo[k]) continue;
      size_t p0 = 0, p1 = 0;
      RaysBefore(c.binLo[k], c.binHi[k] + 1, p0, p1);
      if (p0 >= p1) continue;
      const size_t count = p1 - p0;
      // first < n and p0 < p1 <= n, so one turn at most is taken off (no division).
      size_t start = rising ? first + p0 : first + n - (p1 - 1);
      start -= start >= n ? n : 0;
      if (start + count <= n) {
        runs.Add(start, start + count);
      } else {
        runs.Add(start, n);
        runs.Add(0, start + count - n);
      }
    }
  }
};

// Finds the order of a fan's rays by bin; false when the bins do not run around the circle
// once.
bool OrderRays(const FanScratch& s, size_t n, const FanRaySummary& steps, int minBin,
               RayOrder& order) {
  const int* rb = s.rayBin.data();
  order.rayBin = rb;
  order.n = n;
  order.minBin = minBin;
  if (steps.falls == 0) {
    order.rising = true;
    order.first = 0;
  } else if (steps.falls == 1 && rb[n - 1] <= rb[0]) {
    order.rising = true;
    order.first = steps.lastFall;
  } else if (steps.rises == 0) {
    order.rising = false;
    order.first = n - 1;
  } else if (steps.rises == 1 && rb[0] <= rb[n - 1]) {
    order.rising = false;
    order.first = steps.lastRise - 1;
  } else {
    return false;
  }
  return true;
}

// CastFlatFan's scalar reference: each flat candidate against each ray of its bins whose best
// hit does not lie clearly before it, in the operations the vector copies do lane by lane (the
// compares and picks written as minps and maxps make them, NaNs and signed zeros included). It
// stops ray by ray where the lanes stop group by group, and tests no ray beside a shape's
// bins: a shape beyond a ray's best hit by SafetyMargin, or outside its angles, cannot win it,
// so both give the same best hits.
void CastFlatScalar(FanScratch& s, size_t n, const RayOrder& order, float reach) {
  for (size_t i = 0; i < n; ++i) {
    s.bestT[i] = reach;
    s.bestId[i] = kNoHit;
  }
  s.colliders.resize(s.cands.size() + 1);
  s.colliders[0] = nullptr;
  for (size_t ci = 0; ci < s.cands.size(); ++ci) {
    const FanCandidate& c = s.cands[ci];
    s.colliders[ci + 1] = c.rec->collider;
    if (c.entry.test != FanTest::Flat) continue;
    const FanEntry& e = c.entry;
    RayRuns runs;
    order.Runs(c, runs);
    for (int run = 0; run < runs.count; ++run)
      for (size_t r = runs.start[run]; r < runs.end[run]; ++r) {
        const float bt = s.bestT[r];
        if (!(e.nearDist <= bt + (1e-3f + 1e-5f * bt))) continue;
        float t1 = e.loX * s.invX[r];
        float t2 = e.hiX * s.invX[r];
        float lo = t1 < t2 ? t1 : t2;
        float hi = t2 > t1 ? t2 : t1;
        const bool xWins = lo > -kInfinity;
        float tn = lo > -kInfinity ? lo : -kInfinity;
        float tf = hi < kInfinity ? hi : kInfinity;
        t1 = e.loZ * s.invZ[r];
        t2 = e.hiZ * s.invZ[r];
        lo = t1 < t2 ? t1 : t2;
        hi = t2 > t1 ? t2 : t1;
        const bool zWins = lo > tn;
        tn = lo > tn ? lo : tn;
        tf = hi < tf ? hi : tf;
        const bool hit = tn <= tf && tn >= 0.0f && (xWins || zWins);
        if (!hit || !(tn < bt || (tn == bt && e.id < s.bestId[r]))) continue;
        s.bestT[r] = tn;
        s.bestId[r] = e.id;
        s.bestCand[r] = int32_t(ci);
        s.bestAlongZ[r] = zWins ? -1 : 0;
      }
  }
}

// The kernels over lanes, one source built at each width.
#if defined(__SSE2__)
namespace fan4 {
constexpr int kWidth = 4;
#include "engine/Physics/FanKernels.inl"
}  // namespace fan4
#endif
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
SHARD_LANES_AVX2_BEGIN
namespace fan8 {
constexpr int kWidth = 8;
#include "engine/Physics/FanKernels.inl"
}  // namespace fan8
SHARD_LANES_AVX2_END
#endif

template <typename Rays>
FanRaySummary PrepareFanRaysOn(FanPath path, const Rays& rays, FanScratch& s) {
  FanRaySummary sum;
  size_t i = 0;
  switch (path) {
    case FanPath::Lanes8:
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
      i = fan8::PrepareRays(rays, s, sum);
#endif
      break;
    case FanPath::Lanes4:
#if defined(__SSE2__)
      i = fan4::PrepareRays(rays, s, sum);
#endif
      break;
    case FanPath::Scalar:
      break;
  }
  PrepareRaysScalar(rays, s, i, sum);
  return sum;
}

}  // namespace

bool CanRun(FanPath path) {
  switch (path) {
    case FanPath::Scalar:
      return true;
    case FanPath::Lanes4:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case FanPath::Lanes8:
      return HotLoop::Avx2();
  }
  return false;
}

FanPath WidestFanPath() {
  if (HotLoop::Avx2()) return FanPath::Lanes8;
  return CanRun(FanPath::Lanes4) ? FanPath::Lanes4 : FanPath::Scalar;
}

size_t FanEnd(FanPath path, std::span<const RaycastCommand> commands, size_t i) {
  const size_t n = commands.size();
  const RaycastCommand& f = commands[i];
  size_t j = i + 1;
  // A run of one, the usual one in a batch of mixed rays, is told by the next command alone.
  if (j < n && SameRun(f, commands[j])) {
    switch (path) {
      case FanPath::Lanes8:
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
        j = fan8::RunEnd(commands, j);
#endif
        break;
      case FanPath::Lanes4:
#if defined(__SSE2__)
        j = fan4::RunEnd(commands, j);
#endif
        break;
      case FanPath::Scalar:
        break;
    }
  }
  while (j < n && SameRun(f, commands[j])) ++j;
  return j;
}

FanRaySummary PrepareFanRays(FanPath path, const CommandRays& rays, FanScratch& s) {
  return PrepareFanRaysOn(path, rays, s);
}
FanRaySummary PrepareFanRays(FanPath path, const FlatRays& rays, FanScratch& s) {
  return PrepareFanRaysOn(path, rays, s);
}

// The fan turned inside out for its common case, flat rays among aligned boxes: each shape,
// nearest first, is tested against the rays of its angle bins a group of lanes at a time, and each
// ray keeps its best hit so far. A ray's answer is the closest hit over a superset of the shapes it
// could meet (ties to the lower id, as BestHit::Offer), so it is the exact one whatever the order,
// and the shapes' own loop has no branch per ray but the rare new best. A group of rays whose best
// hits all lie clearly before the shape skips it, which keeps the far walls of a long fan cheap.
//
// The rays' bins must run around the circle once, rising or falling (a fan, laid out by angle,
// possibly wrapping past the bins' zero), so that the rays of a range of bins are a range of
// slots; otherwise this returns false and leaves the answer to the ray-by-ray loop.
//
// Leaves each ray's best hit in the scratch's best* arrays (bestId kNoHit: none), for
// WriteFlatHits or WriteFlatEnds.
bool CastFlatFan(FanPath path, FanScratch& s, size_t n, const FanRaySummary& steps, int minBin,
                 float reach) {
  RayOrder order;
  if (!OrderRays(s, n, steps, minBin, order)) return false;
  switch (path) {
    case FanPath::Lanes8:
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
      fan8::CastFlat(s, n, order, reach);
      return true;
#else
      break;
#endif
    case FanPath::Lanes4:
#if defined(__SSE2__)
      fan4::CastFlat(s, n, order, reach);
      return true;
#else
      break;
#endif
    case FanPath::Scalar:
      break;
  }
  CastFlatScalar(s, n, order, reach);
  return true;
}

void WriteFlatHits(FanPath path, const FanScratch& s, size_t n, const Vec3& o,
                   std::span<RaycastHit> results) {
  size_t i = 0;
  switch (path) {
    case FanPath::Lanes8:
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
      i = fan8::WriteHits(s, n, o, results.data());
#endif
      break;
    case FanPath::Lanes4:
#if defined(__SSE2__)
      i = fan4::WriteHits(s, n, o, results.data());
#endif
      break;
    case FanPath::Scalar:
      break;
  }
  WriteHitsScalar(s, i, n, o, results.data());
}

void WriteFlatEnds(FanPath path, const FanScratch& s, const FlatRays& rays, float* endX,
                   float* endY, float* endZ) {
  size_t i = 0;
  switch (path) {
    case FanPath::Lanes8:
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
      i = fan8::WriteEnds(s, rays, endX, endY, endZ);
#endif
      break;
    case FanPath::Lanes4:
#if defined(__SSE2__)
      i = fan4::WriteEnds(s, rays, endX, endY, endZ);
#endif
      break;
    case FanPath::Scalar:
      break;
  }
  WriteEndsScalar(s, rays, i, endX, endY, endZ);
}

}  // namespace Engine::detail
