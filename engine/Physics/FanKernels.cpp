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
    sum.MinBin = lanes[kLowest][k] < sum.MinBin ? lanes[kLowest][k] : sum.MinBin;
    sum.MaxBin = lanes[kHighest][k] > sum.MaxBin ? lanes[kHighest][k] : sum.MaxBin;
    sum.Valid += size_t(lanes[kValid][k]);
    sum.Rises += size_t(lanes[kRises][k]);
    sum.Falls += size_t(lanes[kFalls][k]);
    // Slots only grow, so the last step is the largest slot noted.
    for (auto [row, last] : {std::pair{kLastRise, &sum.LastRise}, {kLastFall, &sum.LastFall}})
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
      NoteSteps(s.RayBin[i] > s.RayBin[i - 1] ? 1 : 0, i, sum.Rises, sum.LastRise);
      NoteSteps(s.RayBin[i] < s.RayBin[i - 1] ? 1 : 0, i, sum.Falls, sum.LastFall);
    };
    Ray ray;
    if (!rays.Prepare(i, ray)) {
      s.RayBin[i] = -2;
      noteStep();
      continue;
    }
    ++sum.Valid;
    s.DirX[i] = ray.Dir.x;
    s.DirY[i] = ray.Dir.y;
    s.DirZ[i] = ray.Dir.z;
    s.InvX[i] = ray.Inv.x;
    s.InvY[i] = ray.Inv.y;
    s.InvZ[i] = ray.Inv.z;
    sum.AnySloped |= std::fabs(ray.Inv.y) != kInfinity;
    if (ray.Dir.x == 0.0f && ray.Dir.z == 0.0f) {
      s.RayBin[i] = -1;
      sum.AnyVertical = true;
      noteStep();
      continue;
    }
    const int bin = BinOf(PseudoAngle(ray.Dir.x, ray.Dir.z));
    s.RayBin[i] = bin;
    noteStep();
    sum.MinBin = bin < sum.MinBin ? bin : sum.MinBin;
    sum.MaxBin = bin > sum.MaxBin ? bin : sum.MaxBin;
  }
}

// WriteFlatHits' scalar reference, from slot i on: o + dir * t in the same two operations as
// WriteHit, the normal of the face the ray entered by.
void WriteHitsScalar(const FanScratch& s, size_t i, size_t n, const Vec3& o, RaycastHit* out) {
  for (; i < n; ++i) {
    RaycastHit& h = out[i];
    if (s.BestId[i] == kNoHit) {
      h = RaycastHit{};
      continue;
    }
    const float t = s.BestT[i];
    h.Point = Vec3(o.x + s.DirX[i] * t, o.y + s.DirY[i] * t, o.z + s.DirZ[i] * t);
    const float signX = s.InvX[i] > 0.0f ? -1.0f : 1.0f;
    const float signZ = s.InvZ[i] > 0.0f ? -1.0f : 1.0f;
    h.Normal = s.BestAlongZ[i] != 0 ? Vec3(0.0f, 0.0f, signZ) : Vec3(signX, 0.0f, 0.0f);
    h.Distance = t;
    h.Collider = s.Colliders[size_t(s.BestCand[i]) + 1];
  }
}

// WriteFlatEnds' scalar reference, from slot i on.
void WriteEndsScalar(const FanScratch& s, const FlatRays& rays, size_t i, float* endX, float* endY,
                     float* endZ) {
  const Vec3& o = rays.Origin;
  for (; i < rays.N; ++i) {
    if (s.BestId[i] == kNoHit) {
      endX[i] = o.x + rays.DirX[i] * rays.Distance;
      endY[i] = o.y + 0.0f * rays.Distance;
      endZ[i] = o.z + rays.DirZ[i] * rays.Distance;
    } else {
      endX[i] = o.x + s.DirX[i] * s.BestT[i];
      endY[i] = o.y + 0.0f * s.BestT[i];
      endZ[i] = o.z + s.DirZ[i] * s.BestT[i];
    }
  }
}

// The rays of a fan in rising bin order, for CastFlatFan: position p is slot (first + p) mod n
// when the bins rise from slot to slot, (first - p) mod n when they fall.
struct RayOrder {
  const int* RayBin;
  size_t N;
  size_t First;
  int MinBin;
  bool Rising;

  int BinAt(size_t p) const {
    size_t slot = Rising ? First + p : First + N - p;
    slot -= slot >= N ? N : 0;
    return RayBin[slot] - MinBin;
  }
  // How many rays lie in the bins before b0 and before b1 (relative to minBin): a search over
  // the rays in rising bin order, without a branch on the bins, for each end of a shape's
  // range. Cheaper than counting every ray into its bin when a fan meets a few dozen shapes.
  // Both ends in one loop: each step of a search waits on its last load, and the two searches
  // do not wait on each other.
  void RaysBefore(int b0, int b1, size_t& p0, size_t& p1) const {
    size_t base0 = 0;
    size_t base1 = 0;
    size_t len = N;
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
    runs.Count = 0;
    for (int k = 0; k < 2; ++k) {
      if (c.BinHi[k] < c.BinLo[k]) continue;
      size_t p0 = 0, p1 = 0;
      RaysBefore(c.BinLo[k], c.BinHi[k] + 1, p0, p1);
      if (p0 >= p1) continue;
      const size_t count = p1 - p0;
      // first < n and p0 < p1 <= n, so one turn at most is taken off (no division).
      size_t start = Rising ? First + p0 : First + N - (p1 - 1);
      start -= start >= N ? N : 0;
      if (start + count <= N) {
        runs.Add(start, start + count);
      } else {
        runs.Add(start, N);
        runs.Add(0, start + count - N);
      }
    }
  }
};

// Finds the order of a fan's rays by bin; false when the bins do not run around the circle
// once.
bool OrderRays(const FanScratch& s, size_t n, const FanRaySummary& steps, int minBin,
               RayOrder& order) {
  const int* rb = s.RayBin.data();
  order.RayBin = rb;
  order.N = n;
  order.MinBin = minBin;
  if (steps.Falls == 0) {
    order.Rising = true;
    order.First = 0;
  } else if (steps.Falls == 1 && rb[n - 1] <= rb[0]) {
    order.Rising = true;
    order.First = steps.LastFall;
  } else if (steps.Rises == 0) {
    order.Rising = false;
    order.First = n - 1;
  } else if (steps.Rises == 1 && rb[0] <= rb[n - 1]) {
    order.Rising = false;
    order.First = steps.LastRise - 1;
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
    s.BestT[i] = reach;
    s.BestId[i] = kNoHit;
  }
  s.Colliders.resize(s.Cands.size() + 1);
  s.Colliders[0] = nullptr;
  for (size_t ci = 0; ci < s.Cands.size(); ++ci) {
    const FanCandidate& c = s.Cands[ci];
    s.Colliders[ci + 1] = c.Rec->Collider;
    if (c.Entry.Test != FanTest::Flat) continue;
    const FanEntry& e = c.Entry;
    RayRuns runs;
    order.Runs(c, runs);
    for (int run = 0; run < runs.Count; ++run)
      for (size_t r = runs.Start[run]; r < runs.End[run]; ++r) {
        const float bt = s.BestT[r];
        if (!(e.NearDist <= bt + (1e-3f + 1e-5f * bt))) continue;
        float t1 = e.LoX * s.InvX[r];
        float t2 = e.HiX * s.InvX[r];
        float lo = t1 < t2 ? t1 : t2;
        float hi = t2 > t1 ? t2 : t1;
        const bool xWins = lo > -kInfinity;
        float tn = lo > -kInfinity ? lo : -kInfinity;
        float tf = hi < kInfinity ? hi : kInfinity;
        t1 = e.LoZ * s.InvZ[r];
        t2 = e.HiZ * s.InvZ[r];
        lo = t1 < t2 ? t1 : t2;
        hi = t2 > t1 ? t2 : t1;
        const bool zWins = lo > tn;
        tn = lo > tn ? lo : tn;
        tf = hi < tf ? hi : tf;
        const bool hit = tn <= tf && tn >= 0.0f && (xWins || zWins);
        if (!hit || !(tn < bt || (tn == bt && e.Id < s.BestId[r]))) continue;
        s.BestT[r] = tn;
        s.BestId[r] = e.Id;
        s.BestCand[r] = int32_t(ci);
        s.BestAlongZ[r] = zWins ? -1 : 0;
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
