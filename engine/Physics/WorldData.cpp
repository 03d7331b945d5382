#include "engine/Physics/WorldData.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/Core/GameObject.h"
#include "engine/Math/HotLoop.h"

namespace Engine::detail {

bool WorldData::Accepts(const ShapeRecord& r, LayerSet layers, QueryTriggers triggers) const {
  return r.shape.finite && layers.Contains(r.object->Layer()) &&
         (!r.trigger || triggers == QueryTriggers::Collide);
}

void WorldData::TestRay(uint32_t slot, const Ray& ray, BestHit& best) const {
  const ShapeRecord& r = records[slot];
  const WorldShape& s = r.shape;
  ShapeHit h;
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::AlignedBox:
      hit = RayAlignedBox(s.lo - ray.origin, s.hi - ray.origin, ray.inv, h);
      break;
    case ShapeKind::Box:
      hit = RayBox(s, BoxLocalOrigin(s, ray.origin), ray.dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(ray.origin - s.center, ray.dir, s.radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(ray.origin - s.center, ray.dir, s.radius, s.halfSegment, h);
      break;
  }
  if (hit) best.Offer(h, r, slot);
}

namespace {

// Plain compares: std::fmin and std::fmax are library calls without -ffast-math. A NaN second
// argument is ignored, as with fmin/fmax.
inline float Min(float a, float b) {
  return b < a ? b : a;
}
inline float Max(float a, float b) {
  return a < b ? b : a;
}

bool ClipAxis(float o, float d, float inv, float lo, float hi, float& t0, float& t1) {
  if (d == 0.0f) return o >= lo && o <= hi;
  float ta = (lo - o) * inv;
  float tb = (hi - o) * inv;
  if (ta > tb) std::swap(ta, tb);
  t0 = Max(t0, ta);
  t1 = Min(t1, tb);
  return true;
}

}  // namespace

bool WorldData::Raycast(const Ray& ray, LayerSet layers, QueryTriggers triggers,
                        BestHit& best) const {
  best = BestHit{};
  best.t = ray.maxT;
  const Vec3& o = ray.origin;
  if (!grid.EmptyGrid()) {
    // Walk the cells the ray crosses on x/z, nearest first, and stop once the best hit lies
    // clearly before the cell just left: nothing filed further on can come closer.
    const CellRect gb = grid.Bounds();
    const float cs = grid.CellSize();
    float t0 = 0.0f;
    float t1 = ray.maxT;
    if (ClipAxis(o.x, ray.dir.x, ray.inv.x, float(gb.x0) * cs, float(gb.x1 + 1) * cs, t0, t1) &&
        ClipAxis(o.z, ray.dir.z, ray.inv.z, float(gb.z0) * cs, float(gb.z1 + 1) * cs, t0, t1) &&
        t0 <= t1) {
      const Vec3 p = o + ray.dir * t0;
      int ix = std::clamp(grid.CellIndex(p.x), gb.x0, gb.x1);
      int iz = std::clamp(grid.CellIndex(p.z), gb.z0, gb.z1);
      const int stepX = ray.dir.x > 0.0f ? 1 : (ray.dir.x < 0.0f ? -1 : 0);
      const int stepZ = ray.dir.z > 0.0f ? 1 : (ray.dir.z < 0.0f ? -1 : 0);
      int px = 0;
      int pz = 0;
      bool hasPrev = false;
      for (;;) {
        const float nextX = stepX > 0   ? (float(ix + 1) * cs - o.x) * ray.inv.x
                            : stepX < 0 ? (float(ix) * cs - o.x) * ray.inv.x
                                        : kInfinity;
        const float nextZ = stepZ > 0   ? (float(iz + 1) * cs - o.z) * ray.inv.z
                            : stepZ < 0 ? (float(iz) * cs - o.z) * ray.inv.z
                                        : kInfinity;
        const float exitT = Min(Min(nextX, nextZ), t1);
        for (uint32_t slot : grid.Cell(ix, iz)) {
          const ShapeRecord& r = records[slot];
          // The walk is a monotone staircase, so a shape met before was met in the previous cell.
          if (hasPrev && r.rect.Contains(px, pz)) continue;
          if (Accepts(r, layers, triggers)) TestRay(slot, ray, best);
        }
        if (best.found && best.t + SafetyMargin(best.t) < exitT) break;
        if (!(exitT < t1)) break;
        px = ix;
        pz = iz;
        hasPrev = true;
        if (nextX < nextZ) {
          ix += stepX;
        } else {
          iz += stepZ;
        }
        if (ix < gb.x0 || ix > gb.x1 || iz < gb.z0 || iz > gb.z1) break;
      }
    }
  }
  for (uint32_t slot : unfiled)
    if (Accepts(records[slot], layers, triggers)) TestRay(slot, ray, best);
  for (uint32_t slot : moving)
    if (Accepts(records[slot], layers, triggers)) TestRay(slot, ray, best);
  return best.found;
}

void WorldData::WriteHit(const Ray& ray, const BestHit& best, RaycastHit& out) const {
  out.Point = ray.origin + ray.dir * best.t;
  out.Normal = best.normal;
  out.Distance = best.t;
  out.Collider = records[best.slot].collider;
}

// ---- batches and view fans ------------------------------------------------------------------

namespace {

// Below this many rays from one origin, walking the grid ray by ray is cheaper than a fan.
constexpr size_t kMinFanRays = 24;
// Bins over the full circle of pseudo-angle [0, 4), about 1.4 degrees each: finer bins cost
// more to fill than they save per ray.
constexpr int kFanBins = 256;
constexpr float kBinScale = float(kFanBins) / 4.0f;
// Slack on a shape's angular extent, in pseudo-angle units (about 0.1 degree): orders of
// magnitude above the rounding of the corner angles.
constexpr float kAngleSlack = 1e-3f;
// Slack on "the origin stands above the shape's footprint", metres.
constexpr float kFootprintSlack = 1e-3f;

// A cheap angle on x/z: monotone in the true angle, continuous, in [0, 4). (x, z) != (0, 0).
float PseudoAngle(float x, float z) {
  const float s = std::fabs(x) + std::fabs(z);
  if (z >= 0.0f) return x >= 0.0f ? z / s : 1.0f - x / s;
  return x < 0.0f ? 2.0f - z / s : 3.0f + x / s;
}

// Inputs lie within a turn and a little: pseudo-angles, some with slack added. No floor (a
// library call on baseline x86-64): this runs per ray, and branches on the angle mispredict.
int BinOf(float pseudoAngle) {
  const int bin = int(pseudoAngle * kBinScale);
  return bin < 0 ? 0 : (bin >= kFanBins ? kFanBins - 1 : bin);
}

float BoundsDistance(const Vec3& p, const Aabb& b) {
  const float dx = Max(Max(b.Min.x - p.x, p.x - b.Max.x), 0.0f);
  const float dy = Max(Max(b.Min.y - p.y, p.y - b.Max.y), 0.0f);
  const float dz = Max(Max(b.Min.z - p.z, p.z - b.Max.z), 0.0f);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// How a candidate meets a horizontal ray (one whose 1/dir.y is infinite). For an aligned box
// that the origin's height lies strictly inside, the y slab spans the whole line and the test
// reduces to x and z; one entirely above or below is never met. Any other case (the origin in
// a face plane, other shapes) takes the full test.
enum class FanTest : uint32_t { Flat, Never, Full };

// A candidate as filed in a bin, holding what the flat test needs so that the ray loop walks
// one contiguous array and touches the candidate itself only for the full test or a new best.
struct FanEntry {
  float nearDist;  // from the origin to the shape's bounds
  float loX, hiX;  // AlignedBox: origin-relative faces
  float loZ, hiZ;
  uint32_t id;
  uint32_t cand;
  FanTest test;
};

struct FanCandidate {
  const ShapeRecord* rec;
  uint32_t slot;
  FanEntry entry;
  Vec3 a;  // origin-relative inputs, worked out as TestRay does
  Vec3 b;
  int binLo[2];
  int binHi[2];
};

// Per thread, grown once and reused: a fan allocates nothing after warm-up. Rays are kept as
// separate arrays of components, which is the form the four-wide setup writes.
struct FanScratch {
  std::vector<float> dirX, dirY, dirZ;
  std::vector<float> invX, invY, invZ;
  std::vector<int> rayBin;  // -2: no ray, -1: vertical ray (no x/z direction)
  std::vector<FanCandidate> cands;
  std::vector<uint32_t> binStart;
  std::vector<uint32_t> binCursor;
  std::vector<FanEntry> entries;
  std::vector<Collider*> colliders;  // per candidate, for the hits written four at a time
  // The flat fan's best hit so far per ray, shape by shape (CastFlatFan).
  std::vector<float> bestT;
  std::vector<uint32_t> bestId;  // kNoHit until the ray hits something
  std::vector<int32_t> bestCand;
  std::vector<int32_t> bestAlongZ;  // all ones where the face hit is a z face
  // Shapes already gathered for the fan: those whose entry equals stamp.
  std::vector<uint32_t> seen;
  uint32_t stamp = 0;

  // Room for a fan of n rays among `shapes` shape slots (the world's record storage): ray
  // arrays for whole groups of four, so four-wide passes never stop short; one candidate and
  // one "seen" entry per slot, as a fan gathers each shape once at most. Sized by what the world
  // holds rather than by what one fan happened to meet, the scratch grows only when the world's
  // own storage does (while it loads), not the first time a monster sees more walls in play.
  void Reserve(size_t n, size_t shapes) {
    const size_t padded = (n + 3) & ~size_t(3);
    if (rayBin.size() < padded) {
      // A cone's rays are fixed by its settings; the floor covers the usual cones at once.
      const size_t rays = std::max({padded, kScratchRays, 2 * rayBin.size()});
      for (std::vector<float>* v : {&dirX, &dirY, &dirZ, &invX, &invY, &invZ, &bestT})
        v->resize(rays);
      rayBin.resize(rays);
      bestId.resize(rays);
      bestCand.resize(rays);
      bestAlongZ.resize(rays);
    }
    if (seen.size() < shapes) {
      cands.reserve(shapes);
      colliders.reserve(shapes + 1);
      seen.resize(shapes, 0);
    }
    if (binStart.capacity() < size_t(kFanBins) + 2) {
      binStart.reserve(size_t(kFanBins) + 2);
      binCursor.reserve(size_t(kFanBins) + 2);
    }
  }
  // Filed entries: a shape in several bins is filed in each.
  void ReserveEntries(size_t count) {
    if (entries.size() < count) entries.resize(std::max({count, kScratchEntries, 2 * entries.size()}));
  }

  static constexpr size_t kScratchRays = 2048;
  static constexpr size_t kScratchEntries = 8192;
};

thread_local FanScratch t_fan;

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// FanEnd's scan eight commands at a time, for CPUs with AVX2: eight commands are 288 bytes,
// nine 32-byte words whose expected bits repeat from group to group, so a group that belongs to
// the run costs nine compares instead of sixteen. Returns the first command of the first group
// that does not wholly belong (FanEnd's own loop finds the exact end from there).
__attribute__((target("avx2"))) size_t FanEndGroupsAvx2(std::span<const RaycastCommand> commands,
                                                         size_t j) {
  constexpr size_t kWords = sizeof(RaycastCommand) / 4;  // 9
  static_assert(sizeof(RaycastCommand) == 36);
  const size_t n = commands.size();
  if (j + 8 > n) return j;
  // Words 3 .. 5 of each command are the direction, which differs from ray to ray.
  alignas(32) static constexpr std::array<int32_t, 8 * kWords> kIgnored = [] {
    std::array<int32_t, 8 * kWords> words{};
    for (size_t w = 0; w < words.size(); ++w)
      words[w] = w % kWords >= 3 && w % kWords <= 5 ? -1 : 0;
    return words;
  }();
  alignas(32) RaycastCommand expected[8];
  for (RaycastCommand& e : expected) std::memcpy(&e, &commands[j - 1], sizeof(e));
  __m256i e[kWords], m[kWords];
  for (size_t k = 0; k < kWords; ++k) {
    e[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(expected) + k);
    m[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kIgnored.data()) + k);
  }
  const __m256i ones = _mm256_set1_epi32(-1);
  for (; j + 8 <= n; j += 8) {
    const auto* p = reinterpret_cast<const char*>(&commands[j]);
    __m256i all = ones;
    for (size_t k = 0; k < kWords; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      all = _mm256_and_si256(all, _mm256_or_si256(_mm256_cmpeq_epi32(v, e[k]), m[k]));
    }
    if (!_mm256_testc_si256(all, ones)) break;
  }
  return j;
}
#endif

// Where the run of commands sharing commands[i]'s origin, distance, layers and trigger rule ends.
size_t FanEnd(std::span<const RaycastCommand> commands, size_t i) {
  const size_t n = commands.size();
  const RaycastCommand& f = commands[i];
  size_t j = i + 1;
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  // Same bits compared as below, so the same end.
  if (HotLoop::Avx2()) j = FanEndGroupsAvx2(commands, j);
#endif
#if defined(__SSE2__)
  // Two loads per command cover every field compared, as bits: equal bits are equal values but
  // for NaNs (a NaN origin or distance makes every ray of the run a miss, alone or in a fan),
  // and +0 against -0 only ends a run early, which costs speed, not exactness.
  static_assert(offsetof(RaycastCommand, Origin) == 0 && offsetof(RaycastCommand, Distance) == 24 &&
                offsetof(RaycastCommand, LayerMask) == 28 &&
                offsetof(RaycastCommand, Triggers) == 32 && sizeof(RaycastCommand) == 36 &&
                sizeof(LayerSet) == 4 && sizeof(QueryTriggers) == 4);
  auto words = [](const RaycastCommand& c, int at) {
    return _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(&c) + at));
  };
  const __m128i head = words(f, 0);   // origin, direction x (ignored)
  const __m128i tail = words(f, 20);  // direction z (ignored), distance, layers, trigger rule
  const __m128i ignoreHead = _mm_setr_epi32(0, 0, 0, -1);
  const __m128i ignoreTail = _mm_setr_epi32(-1, 0, 0, 0);
  for (; j < n; ++j) {
    const __m128i h = _mm_or_si128(_mm_cmpeq_epi32(words(commands[j], 0), head), ignoreHead);
    const __m128i t = _mm_or_si128(_mm_cmpeq_epi32(words(commands[j], 20), tail), ignoreTail);
    if (_mm_movemask_epi8(_mm_and_si128(h, t)) != 0xFFFF) break;
  }
#else
  while (j < n && commands[j].Origin == f.Origin && commands[j].Distance == f.Distance &&
         commands[j].LayerMask == f.LayerMask && commands[j].Triggers == f.Triggers)
    ++j;
#endif
  return j;
}

inline void TestPrepared(const FanCandidate& c, const Ray& ray, BestHit& best) {
  const WorldShape& s = c.rec->shape;
  ShapeHit h;
  bool hit = false;
  switch (s.kind) {
    case ShapeKind::AlignedBox:
      if (!RayAlignedBox(c.a, c.b, ray.inv, h)) return;
      best.Offer(h, *c.rec, c.slot);
      return;
    case ShapeKind::Box:
      hit = RayBox(s, c.a, ray.dir, h);
      break;
    case ShapeKind::Sphere:
      hit = RaySphere(c.a, ray.dir, s.radius, h);
      break;
    case ShapeKind::Capsule:
      hit = RayCapsule(c.a, ray.dir, s.radius, s.halfSegment, h);
      break;
  }
  if (hit) best.Offer(h, *c.rec, c.slot);
}

// What the fan needs to know of its rays as a whole, gathered while they are prepared.
struct FanRaySummary {
  size_t valid = 0;
  int minBin = kFanBins;
  int maxBin = -1;
  bool anySloped = false;    // a valid ray with a finite 1/dir.y
  bool anyVertical = false;  // a valid ray with no x/z direction
  // Slots whose bin is above (rises) or below (falls) the previous slot's, and the last of each.
  size_t rises = 0, falls = 0, lastRise = 0, lastFall = 0;
};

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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(SHARD_NO_CPU_DISPATCH)
#define SHARD_FAN_AVX2 1
// PrepareFanRays' four-wide loop eight rays at a time, for CPUs with AVX2: the same operations
// lane by lane, so the same bits. Runs the whole groups of eight from slot 0, adds what it saw
// to `sum` and returns where it stopped; `lastBin` is the bin of the slot before that.
template <typename Rays>
__attribute__((target("avx2"))) size_t PrepareFanRaysAvx2(const Rays& source, FanScratch& s,
                                                          FanRaySummary& sum, int& lastBin) {
  // A copy of its own: through the reference, every store to the scratch would make the loop
  // load the rays' pointers again.
  const Rays rays = source;
  const size_t n = rays.Count();
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 infinity = _mm256_set1_ps(kInfinity);
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256i top = _mm256_set1_epi32(kFanBins - 1);
  // Lane k of `previous` moved up one lane, with lane 0 from lane 7 of the group before.
  const __m256i up = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
  __m256i lowest = _mm256_set1_epi32(kFanBins);
  __m256i highest = _mm256_set1_epi32(-1);
  __m256i validCount = _mm256_setzero_si256();
  __m256i rises = _mm256_setzero_si256();
  __m256i falls = _mm256_setzero_si256();
  __m256i lastRise = _mm256_set1_epi32(-1);
  __m256i lastFall = _mm256_set1_epi32(-1);
  __m256i slots = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256 sloped = zero;
  __m256 verticals = zero;
  __m256i previous = _mm256_setzero_si256();
  size_t i = 0;
  // The scratch's arrays, read once: through the vectors the compiler reloads their storage
  // from the thread's scratch after every store.
  float* const dirX = s.dirX.data();
  float* const dirY = s.dirY.data();
  float* const dirZ = s.dirZ.data();
  float* const invXs = s.invX.data();
  float* const invYs = s.invY.data();
  float* const invZs = s.invZ.data();
  int* const rayBins = s.rayBin.data();
  for (; i + 8 <= n; i += 8) {
    __m256 x, y, z;
    rays.Load8(i, x, y, z);
    // A flat ray's y terms are +0, and x * x + +0 is x * x: the length is the same either way.
    const __m256 xxyy = Rays::kFlat ? _mm256_mul_ps(x, x)
                                    : _mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y));
    const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(xxyy, _mm256_mul_ps(z, z)));
    const __m256 valid = _mm256_and_ps(_mm256_cmp_ps(len, zero, _CMP_GT_OQ),
                                       _mm256_cmp_ps(len, infinity, _CMP_LT_OQ));
    const __m256 scale = _mm256_div_ps(one, len);
    x = _mm256_mul_ps(x, scale);
    z = _mm256_mul_ps(z, scale);
    _mm256_storeu_ps(dirX + i, x);
    _mm256_storeu_ps(dirZ + i, z);
    _mm256_storeu_ps(invXs + i, _mm256_div_ps(one, x));
    _mm256_storeu_ps(invZs + i, _mm256_div_ps(one, z));
    __m256 slopedNow;
    if constexpr (Rays::kFlat) {
      // y * scale is +0 but where the scale overflowed (a length below the smallest normal),
      // which makes y NaN and the ray sloped; the flat cast never reads y or 1 / y.
      slopedNow = _mm256_cmp_ps(scale, infinity, _CMP_EQ_OQ);
    } else {
      y = _mm256_mul_ps(y, scale);
      _mm256_storeu_ps(dirY + i, y);
      const __m256 invY = _mm256_movemask_ps(_mm256_cmp_ps(y, zero, _CMP_EQ_OQ)) == 0xFF
                              ? _mm256_or_ps(_mm256_and_ps(y, signBit), infinity)
                              : _mm256_div_ps(one, y);
      _mm256_storeu_ps(invYs + i, invY);
      slopedNow = _mm256_cmp_ps(_mm256_andnot_ps(signBit, invY), infinity, _CMP_NEQ_UQ);
    }
    const __m256 sum8 = _mm256_add_ps(_mm256_andnot_ps(signBit, x), _mm256_andnot_ps(signBit, z));
    const __m256 xUp = _mm256_cmp_ps(x, zero, _CMP_GE_OQ);
    const __m256 zUp = _mm256_cmp_ps(z, zero, _CMP_GE_OQ);
    const __m256 q = _mm256_div_ps(_mm256_blendv_ps(z, x, _mm256_xor_ps(xUp, zUp)), sum8);
    const __m256 upper = _mm256_blendv_ps(_mm256_sub_ps(one, q), q, xUp);
    const __m256 lower = _mm256_blendv_ps(_mm256_sub_ps(_mm256_set1_ps(2.0f), q),
                                          _mm256_add_ps(_mm256_set1_ps(3.0f), q), xUp);
    const __m256 angle = _mm256_blendv_ps(lower, upper, zUp);
    const __m256i bin =
        _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(angle, _mm256_set1_ps(kBinScale))), top);
    // A flat ray of some length has an x or a z of at least 1 / sqrt(2) once scaled (or it is
    // sloped, above): never vertical.
    const __m256 vertical =
        Rays::kFlat ? zero
                    : _mm256_and_ps(_mm256_cmp_ps(x, zero, _CMP_EQ_OQ),
                                    _mm256_cmp_ps(z, zero, _CMP_EQ_OQ));
    const __m256i validI = _mm256_castps_si256(valid);
    const __m256i binned =
        _mm256_castps_si256(Rays::kFlat ? valid : _mm256_andnot_ps(vertical, valid));
    const __m256i rayBin =
        _mm256_blendv_epi8(_mm256_sub_epi32(_mm256_set1_epi32(-2), validI), bin, binned);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rayBins + i), rayBin);
    const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(rayBin, up),
                                              _mm256_permutevar8x32_epi32(previous, up), 0x01);
    const __m256i compared =
        i == 0 ? _mm256_setr_epi32(0, -1, -1, -1, -1, -1, -1, -1) : _mm256_set1_epi32(-1);
    const __m256i rise = _mm256_and_si256(_mm256_cmpgt_epi32(rayBin, before), compared);
    const __m256i fall = _mm256_and_si256(_mm256_cmpgt_epi32(before, rayBin), compared);
    rises = _mm256_sub_epi32(rises, rise);
    falls = _mm256_sub_epi32(falls, fall);
    lastRise = _mm256_blendv_epi8(lastRise, slots, rise);
    lastFall = _mm256_blendv_epi8(lastFall, slots, fall);
    previous = rayBin;
    lowest = _mm256_min_epi32(lowest, _mm256_blendv_epi8(lowest, bin, binned));
    highest = _mm256_max_epi32(highest, _mm256_blendv_epi8(highest, bin, binned));
    validCount = _mm256_sub_epi32(validCount, validI);
    sloped = _mm256_or_ps(sloped, _mm256_and_ps(valid, slopedNow));
    if constexpr (!Rays::kFlat) verticals = _mm256_or_ps(verticals, _mm256_and_ps(valid, vertical));
    slots = _mm256_add_epi32(slots, _mm256_set1_epi32(8));
  }
  alignas(32) int lanes[kLaneRows][8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kLowest]), lowest);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kHighest]), highest);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kValid]), validCount);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kRises]), rises);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kFalls]), falls);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kLastRise]), lastRise);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[kLastFall]), lastFall);
  FoldLanes(lanes, sum);
  sum.anySloped = sum.anySloped || _mm256_movemask_ps(sloped) != 0;
  sum.anyVertical = sum.anyVertical || _mm256_movemask_ps(verticals) != 0;
  if (i > 0) lastBin = s.rayBin[i - 1];
  return i;
}

std::atomic<bool> g_wideVectorsAllowed{true};

bool UseAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has && g_wideVectorsAllowed.load(std::memory_order_relaxed);
}
#endif

// Where a fan's rays come from: RaycastCommands, or a flat fan's directions on x and z
// (PhysicsWorld::RaycastFlatFanEnds) with a +0 y, each read the way the four- and eight-wide
// passes want them. Either gives every ray the same values as the other would for the same
// command, as PrepareRay gives them.
struct CommandRays {
  static constexpr bool kFlat = false;
  std::span<const RaycastCommand> commands;

  size_t Count() const { return commands.size(); }
  bool Prepare(size_t i, Ray& ray) const {
    return PrepareRay(commands[i].Origin, commands[i].Direction, commands[i].Distance, ray);
  }
#if defined(__SSE2__)
  __attribute__((always_inline)) void Load4(size_t i, __m128& x, __m128& y, __m128& z) const {
    static_assert(offsetof(RaycastCommand, Direction) + 16 <= sizeof(RaycastCommand));
    // Each direction with the distance after it, then turned into x, y and z lanes.
    x = _mm_loadu_ps(&commands[i].Direction.x);
    y = _mm_loadu_ps(&commands[i + 1].Direction.x);
    z = _mm_loadu_ps(&commands[i + 2].Direction.x);
    __m128 distances = _mm_loadu_ps(&commands[i + 3].Direction.x);
    _MM_TRANSPOSE4_PS(x, y, z, distances);
  }
#endif
#if defined(SHARD_FAN_AVX2)
  __attribute__((always_inline, target("avx2"))) void Load8(size_t i, __m256& x, __m256& y,
                                                            __m256& z) const {
    __m128 a[8];
    for (int k = 0; k < 8; ++k) a[k] = _mm_loadu_ps(&commands[i + size_t(k)].Direction.x);
    _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
    _MM_TRANSPOSE4_PS(a[4], a[5], a[6], a[7]);
    x = _mm256_set_m128(a[4], a[0]);
    y = _mm256_set_m128(a[5], a[1]);
    z = _mm256_set_m128(a[6], a[2]);
  }
#endif
};

// The y of a flat ray's direction, and so of its unit direction and hit point, is +0 and its
// 1 / y infinite: the vector passes leave them unwritten (only the flat cast reads these rays).
struct FlatRays {
  static constexpr bool kFlat = true;
  const float* dirX;
  const float* dirZ;
  size_t n;
  Vec3 origin;
  float distance;

  size_t Count() const { return n; }
  bool Prepare(size_t i, Ray& ray) const {
    return PrepareRay(origin, Vec3(dirX[i], 0.0f, dirZ[i]), distance, ray);
  }
#if defined(__SSE2__)
  __attribute__((always_inline)) void Load4(size_t i, __m128& x, __m128& y, __m128& z) const {
    x = _mm_loadu_ps(dirX + i);
    y = _mm_setzero_ps();
    z = _mm_loadu_ps(dirZ + i);
  }
#endif
#if defined(SHARD_FAN_AVX2)
  __attribute__((always_inline, target("avx2"))) void Load8(size_t i, __m256& x, __m256& y,
                                                            __m256& z) const {
    x = _mm256_loadu_ps(dirX + i);
    y = _mm256_setzero_ps();
    z = _mm256_loadu_ps(dirZ + i);
  }
#endif
};

// The rays' unit directions, reciprocals and bins, as PrepareRay and PseudoAngle give them for
// one ray; origin and distance are shared and checked by the caller.
template <typename Rays>
FanRaySummary PrepareFanRays(const Rays& rays, FanScratch& s) {
  FanRaySummary sum;
  const size_t n = rays.Count();
  size_t i = 0;
#if defined(__SSE2__)
  // Four rays at a time in the same IEEE operations, in the same order, as the scalar path, so
  // every value comes out bit for bit the same; only the divisions and the square root run
  // four-wide, which is most of a ray's setup.
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 infinity = _mm_set1_ps(kInfinity);
  const __m128 signBit = _mm_set1_ps(-0.0f);
  auto select = [](__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  };
  auto selectI = [](__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
  // Running bounds over the binned lanes; SSE2 has no integer min/max, hence compare-select.
  __m128i lowest = _mm_set1_epi32(kFanBins);
  __m128i highest = _mm_set1_epi32(-1);
  // Per lane: valid rays, steps up and down from the slot before, the slot of the last of each
  // (-1: none), and whether any ray is sloped or vertical.
  __m128i validCount = _mm_setzero_si128();
  __m128i rises = _mm_setzero_si128();
  __m128i falls = _mm_setzero_si128();
  __m128i lastRise = _mm_set1_epi32(-1);
  __m128i lastFall = _mm_set1_epi32(-1);
  __m128i slots = _mm_setr_epi32(0, 1, 2, 3);
  __m128 sloped = zero;
  __m128 verticals = zero;
  // The previous slot's bin in lane 3 (none before slot 0: lane 0 of the first group is not
  // compared).
  __m128i previous = _mm_setzero_si128();
#if defined(SHARD_FAN_AVX2)
  if (UseAvx2()) {
    int lastBin = 0;
    i = PrepareFanRaysAvx2(rays, s, sum, lastBin);
    previous = _mm_set1_epi32(lastBin);
    lowest = _mm_set1_epi32(sum.minBin);
    highest = _mm_set1_epi32(sum.maxBin);
  }
#endif
  for (; i + 4 <= n; i += 4) {
    __m128 x, y, z;
    rays.Load4(i, x, y, z);
    // As in the eight-wide loop, a flat fan leaves out its rays' +0 y terms.
    const __m128 xxyy =
        Rays::kFlat ? _mm_mul_ps(x, x) : _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y));
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(xxyy, _mm_mul_ps(z, z)));
    const __m128 valid = _mm_and_ps(_mm_cmpgt_ps(len, zero), _mm_cmplt_ps(len, infinity));
    const __m128 scale = _mm_div_ps(one, len);
    x = _mm_mul_ps(x, scale);
    z = _mm_mul_ps(z, scale);
    _mm_storeu_ps(&s.dirX[i], x);
    _mm_storeu_ps(&s.dirZ[i], z);
    _mm_storeu_ps(&s.invX[i], _mm_div_ps(one, x));
    _mm_storeu_ps(&s.invZ[i], _mm_div_ps(one, z));
    __m128 slopedNow;
    if constexpr (Rays::kFlat) {
      slopedNow = _mm_cmpeq_ps(scale, infinity);
    } else {
      y = _mm_mul_ps(y, scale);
      _mm_storeu_ps(&s.dirY[i], y);
      // Flat rays, the usual ones, have a zero y: 1 / +-0 is +-infinity without the division.
      const __m128 invY = _mm_movemask_ps(_mm_cmpeq_ps(y, zero)) == 0xF
                              ? _mm_or_ps(_mm_and_ps(y, signBit), infinity)
                              : _mm_div_ps(one, y);
      _mm_storeu_ps(&s.invY[i], invY);
      slopedNow = _mm_cmpneq_ps(_mm_andnot_ps(signBit, invY), infinity);
    }
    // PseudoAngle's four quadrants, each with its own numerator and offset.
    const __m128 sum4 = _mm_add_ps(_mm_andnot_ps(signBit, x), _mm_andnot_ps(signBit, z));
    const __m128 xUp = _mm_cmpge_ps(x, zero);
    const __m128 zUp = _mm_cmpge_ps(z, zero);
    const __m128 q = _mm_div_ps(select(_mm_xor_ps(xUp, zUp), x, z), sum4);
    const __m128 upper = select(xUp, q, _mm_sub_ps(one, q));
    const __m128 lower =
        select(xUp, _mm_add_ps(_mm_set1_ps(3.0f), q), _mm_sub_ps(_mm_set1_ps(2.0f), q));
    const __m128 angle = select(zUp, upper, lower);
    // The angle is never negative, and NaN only where the lane is replaced below; it reaches 4
    // only by rounding.
    __m128i bin = _mm_cvttps_epi32(_mm_mul_ps(angle, _mm_set1_ps(kBinScale)));
    const __m128i top = _mm_set1_epi32(kFanBins - 1);
    bin = selectI(_mm_cmpgt_epi32(bin, top), top, bin);
    const __m128 vertical =
        Rays::kFlat ? zero : _mm_and_ps(_mm_cmpeq_ps(x, zero), _mm_cmpeq_ps(z, zero));
    const __m128i validI = _mm_castps_si128(valid);
    const __m128i binned = _mm_castps_si128(Rays::kFlat ? valid : _mm_andnot_ps(vertical, valid));
    // -1 for a valid ray without a bin (vertical), -2 for an invalid one.
    const __m128i rayBin = selectI(binned, bin, _mm_sub_epi32(_mm_set1_epi32(-2), validI));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.rayBin[i]), rayBin);
    const __m128i before = _mm_or_si128(_mm_slli_si128(rayBin, 4), _mm_srli_si128(previous, 12));
    const __m128i compared = i == 0 ? _mm_setr_epi32(0, -1, -1, -1) : _mm_set1_epi32(-1);
    const __m128i rise = _mm_and_si128(_mm_cmpgt_epi32(rayBin, before), compared);
    const __m128i fall = _mm_and_si128(_mm_cmplt_epi32(rayBin, before), compared);
    // Counts go up by subtracting the all-ones lanes of the masks.
    rises = _mm_sub_epi32(rises, rise);
    falls = _mm_sub_epi32(falls, fall);
    lastRise = selectI(rise, slots, lastRise);
    lastFall = selectI(fall, slots, lastFall);
    previous = rayBin;
    const __m128i lowCand = selectI(binned, bin, lowest);
    lowest = selectI(_mm_cmplt_epi32(lowCand, lowest), lowCand, lowest);
    const __m128i highCand = selectI(binned, bin, highest);
    highest = selectI(_mm_cmpgt_epi32(highCand, highest), highCand, highest);
    validCount = _mm_sub_epi32(validCount, validI);
    sloped = _mm_or_ps(sloped, _mm_and_ps(valid, slopedNow));
    if constexpr (!Rays::kFlat) verticals = _mm_or_ps(verticals, _mm_and_ps(valid, vertical));
    slots = _mm_add_epi32(slots, _mm_set1_epi32(4));
  }
  alignas(16) int lanes[kLaneRows][4];
  for (auto [row, value] : {std::pair{kLowest, lowest},
                            {kHighest, highest},
                            {kValid, validCount},
                            {kRises, rises},
                            {kFalls, falls},
                            {kLastRise, lastRise},
                            {kLastFall, lastFall}})
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[row]), value);
  FoldLanes(lanes, sum);
  sum.anySloped = sum.anySloped || _mm_movemask_ps(sloped) != 0;
  sum.anyVertical = sum.anyVertical || _mm_movemask_ps(verticals) != 0;
#endif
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
  return sum;
}

#if defined(__SSE2__)
constexpr uint32_t kNoHit = 0xFFFFFFFFu;

#if defined(SHARD_FAN_AVX2)
// CastFlatFan's hits eight rays at a time, for CPUs with AVX2: the same operations lane by lane
// as its four-wide loop, and a hit's first 32 bytes (point, normal, distance and the padding
// after it) stored whole. Writes the whole groups of eight from ray 0 and returns where it
// stopped.
__attribute__((target("avx2"))) size_t WriteFlatHitsAvx2(const FanScratch& s, size_t n,
                                                         const Vec3& o,
                                                         std::span<RaycastHit> results) {
  static_assert(offsetof(RaycastHit, Point) == 0 && offsetof(RaycastHit, Normal) == 12 &&
                offsetof(RaycastHit, Distance) == 24 && offsetof(RaycastHit, Collider) == 32 &&
                sizeof(RaycastHit) == 40);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 minusOne = _mm256_set1_ps(-1.0f);
  const __m256 plusOne = _mm256_set1_ps(1.0f);
  const __m256 ox = _mm256_set1_ps(o.x), oy = _mm256_set1_ps(o.y), oz = _mm256_set1_ps(o.z);
  const __m256i noHit = _mm256_set1_epi32(-1);
  Collider* const* colliders = s.colliders.data();
  // Read once: every hit stored would otherwise reload the arrays' storage from the scratch.
  const float* const bestT = s.bestT.data();
  const uint32_t* const bestId = s.bestId.data();
  const int32_t* const bestCand = s.bestCand.data();
  const int32_t* const bestAlongZ = s.bestAlongZ.data();
  const float* const dirX = s.dirX.data();
  const float* const dirY = s.dirY.data();
  const float* const dirZ = s.dirZ.data();
  const float* const invX = s.invX.data();
  const float* const invZ = s.invZ.data();
  RaycastHit* const out = results.data();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 bt = _mm256_loadu_ps(bestT + i);
    const __m256 found = _mm256_castsi256_ps(_mm256_xor_si256(
        _mm256_cmpeq_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bestId + i)), noHit),
        noHit));
    const __m256 upX = _mm256_cmp_ps(_mm256_loadu_ps(invX + i), zero, _CMP_GT_OQ);
    const __m256 upZ = _mm256_cmp_ps(_mm256_loadu_ps(invZ + i), zero, _CMP_GT_OQ);
    const __m256 signX = _mm256_or_ps(_mm256_and_ps(upX, minusOne), _mm256_andnot_ps(upX, plusOne));
    const __m256 signZ = _mm256_or_ps(_mm256_and_ps(upZ, minusOne), _mm256_andnot_ps(upZ, plusOne));
    const __m256 alongZ =
        _mm256_loadu_ps(reinterpret_cast<const float*>(bestAlongZ + i));
    const __m256 r0 =
        _mm256_and_ps(found, _mm256_add_ps(ox, _mm256_mul_ps(_mm256_loadu_ps(dirX + i), bt)));
    const __m256 r1 =
        _mm256_and_ps(found, _mm256_add_ps(oy, _mm256_mul_ps(_mm256_loadu_ps(dirY + i), bt)));
    const __m256 r2 =
        _mm256_and_ps(found, _mm256_add_ps(oz, _mm256_mul_ps(_mm256_loadu_ps(dirZ + i), bt)));
    const __m256 r3 = _mm256_and_ps(found, _mm256_andnot_ps(alongZ, signX));
    const __m256 r4 = zero;
    const __m256 r5 = _mm256_and_ps(found, _mm256_and_ps(alongZ, signZ));
    const __m256 r6 = _mm256_and_ps(found, bt);
    const __m256 r7 = zero;
    // Rows of fields to rows of hits.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 hit[8] = {
        _mm256_permute2f128_ps(u0, u4, 0x20), _mm256_permute2f128_ps(u1, u5, 0x20),
        _mm256_permute2f128_ps(u2, u6, 0x20), _mm256_permute2f128_ps(u3, u7, 0x20),
        _mm256_permute2f128_ps(u0, u4, 0x31), _mm256_permute2f128_ps(u1, u5, 0x31),
        _mm256_permute2f128_ps(u2, u6, 0x31), _mm256_permute2f128_ps(u3, u7, 0x31)};
    // Entry 0 of the table is no collider, for the misses.
    alignas(32) int32_t candPlusOne[8];
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(candPlusOne),
        _mm256_and_si256(
            _mm256_castps_si256(found),
            _mm256_sub_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bestCand + i)),
                noHit)));
    for (size_t k = 0; k < 8; ++k) {
      _mm256_storeu_ps(reinterpret_cast<float*>(out + i + k), hit[k]);
      out[i + k].Collider = colliders[size_t(candPlusOne[k])];
    }
  }
  return i;
}
#endif

// The fan turned inside out for its common case, flat rays among aligned boxes: each shape,
// nearest first, is tested against the rays of its angle bins four at a time, and each ray keeps
// its best hit so far. A ray's answer is the closest hit over a superset of the shapes it could
// meet (ties to the lower id, as BestHit::Offer), so it is the exact one whatever the order, and
// the shapes' own loop has no branch per ray but the rare new best. A group of rays whose best
// hits all lie clearly before the shape skips it, which keeps the far walls of a long fan cheap.
//
// The rays' bins must run around the circle once, rising or falling (a fan, laid out by angle,
// possibly wrapping past the bins' zero), so that the rays of a range of bins are a range of
// slots; otherwise this returns false and leaves the answer to the ray-by-ray loop.
//
// Leaves each ray's best hit in the scratch's best* arrays (bestId kNoHit: none), for
// WriteFlatHits or WriteFlatEnds.
SHARD_HOT_LOOP_BODY bool CastFlatFan(FanScratch& s, size_t n, const FanRaySummary& steps,
                                     int minBin, float reach) {
  const int* rb = s.rayBin.data();
  const size_t rises = steps.rises, falls = steps.falls;
  const size_t lastRise = steps.lastRise, lastFall = steps.lastFall;
  // Position p of the rays in rising bin order is slot (first + p) mod n when rising, and
  // (first - p) mod n when falling.
  bool rising;
  size_t first;
  if (falls == 0) {
    rising = true;
    first = 0;
  } else if (falls == 1 && rb[n - 1] <= rb[0]) {
    rising = true;
    first = lastFall;
  } else if (rises == 0) {
    rising = false;
    first = n - 1;
  } else if (rises == 1 && rb[0] <= rb[n - 1]) {
    rising = false;
    first = lastRise - 1;
  } else {
    return false;
  }

  // How many rays lie in the bins before bin b (relative to minBin): a search over the rays in
  // rising bin order, without a branch on the bins, for each end of a shape's range. Cheaper
  // than counting every ray into its bin when a fan meets a few dozen shapes.
  auto binAt = [&](size_t p) {
    size_t slot = rising ? first + p : first + n - p;
    slot -= slot >= n ? n : 0;
    return rb[slot] - minBin;
  };
  // Both ends of a range in one loop: each step of a search waits on its last load, and the
  // two searches do not wait on each other.
  auto raysBefore = [&](int b0, int b1, size_t& p0, size_t& p1) {
    size_t base0 = 0;
    size_t base1 = 0;
    size_t len = n;
    while (len > 1) {
      const size_t half = len / 2;
      base0 = binAt(base0 + half) < b0 ? base0 + half : base0;
      base1 = binAt(base1 + half) < b1 ? base1 + half : base1;
      len -= half;
    }
    p0 = base0 + (binAt(base0) < b0 ? 1 : 0);
    p1 = base1 + (binAt(base1) < b1 ? 1 : 0);
  };

  const size_t padded = (n + 3) & ~size_t(3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Padding lanes meet nothing: a NaN step wins no slab.
  for (size_t i = n; i < padded; ++i) s.invX[i] = s.invZ[i] = nan;
  // Both in one pass: on its own the ids' fill is a byte-wise memset.
  {
    const __m128 reach4 = _mm_set1_ps(reach);
    const __m128i none4 = _mm_set1_epi32(int32_t(kNoHit));
    float* const t = s.bestT.data();
    uint32_t* const id = s.bestId.data();
    for (size_t i = 0; i < padded; i += 4) {
      _mm_store_ps(t + i, reach4);
      _mm_store_si128(reinterpret_cast<__m128i*>(id + i), none4);
    }
  }
  // Which shape and face won is read only where a shape did.
  // Shape ci's collider at ci + 1, no collider at 0.
  s.colliders.resize(s.cands.size() + 1);
  s.colliders[0] = nullptr;

  const __m128 minusInf = _mm_set1_ps(-kInfinity);
  const __m128 plusInf = _mm_set1_ps(kInfinity);
  const __m128 zero = _mm_setzero_ps();
  const __m128 marginBase = _mm_set1_ps(1e-3f);
  const __m128 marginScale = _mm_set1_ps(1e-5f);
  const __m128i idBias = _mm_set1_epi32(int32_t(0x80000000u));
  float* bestT = s.bestT.data();
  uint32_t* bestId = s.bestId.data();
  int32_t* bestCand = s.bestCand.data();
  int32_t* bestAlongZ = s.bestAlongZ.data();
  const float* invX = s.invX.data();
  const float* invZ = s.invZ.data();

  for (size_t ci = 0; ci < s.cands.size(); ++ci) {
    const FanCandidate& c = s.cands[ci];
    s.colliders[ci + 1] = c.rec->collider;
    if (c.entry.test != FanTest::Flat) continue;  // flat rays pass above or below it
    const __m128 nearDist = _mm_set1_ps(c.entry.nearDist);
    const __m128 loX = _mm_set1_ps(c.entry.loX), hiX = _mm_set1_ps(c.entry.hiX);
    const __m128 loZ = _mm_set1_ps(c.entry.loZ), hiZ = _mm_set1_ps(c.entry.hiZ);
    const __m128i id = _mm_set1_epi32(int32_t(c.entry.id));
    const __m128i idBiased = _mm_xor_si128(id, idBias);
    const __m128i cand = _mm_set1_epi32(int32_t(ci));
    // Slots [a, b) in whole groups of four: the extra rays are tested for nothing.
    auto cast = [&](size_t a, size_t b) {
      b = std::min((b + 3) & ~size_t(3), padded);
      for (size_t r = a & ~size_t(3); r < b; r += 4) {
        const __m128 bt = _mm_load_ps(bestT + r);
        const __m128 stop = _mm_add_ps(bt, _mm_add_ps(marginBase, _mm_mul_ps(marginScale, bt)));
        if (_mm_movemask_ps(_mm_cmple_ps(nearDist, stop)) == 0) continue;
        // The ray-by-ray loop's flat test, lane by lane (see there).
        const __m128 ix = _mm_load_ps(invX + r);
        const __m128 iz = _mm_load_ps(invZ + r);
        __m128 t1 = _mm_mul_ps(loX, ix);
        __m128 t2 = _mm_mul_ps(hiX, ix);
        __m128 lo = _mm_min_ps(t1, t2);
        __m128 hi = _mm_max_ps(t2, t1);
        const __m128 xWins = _mm_cmpgt_ps(lo, minusInf);
        __m128 tn = _mm_max_ps(lo, minusInf);
        __m128 tf = _mm_min_ps(hi, plusInf);
        t1 = _mm_mul_ps(loZ, iz);
        t2 = _mm_mul_ps(hiZ, iz);
        lo = _mm_min_ps(t1, t2);
        hi = _mm_max_ps(t2, t1);
        const __m128 zWins = _mm_cmpgt_ps(lo, tn);
        tn = _mm_max_ps(lo, tn);
        tf = _mm_min_ps(hi, tf);
        const __m128 hit = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(tn, tf), _mm_cmpge_ps(tn, zero)),
                                      _mm_or_ps(xWins, zWins));
        const __m128i bi = _mm_load_si128(reinterpret_cast<const __m128i*>(bestId + r));
        const __m128 idLess =
            _mm_castsi128_ps(_mm_cmplt_epi32(idBiased, _mm_xor_si128(bi, idBias)));
        const __m128 better = _mm_and_ps(
            hit, _mm_or_ps(_mm_cmplt_ps(tn, bt), _mm_and_ps(_mm_cmpeq_ps(tn, bt), idLess)));
        if (_mm_movemask_ps(better) == 0) continue;
        const __m128i m = _mm_castps_si128(better);
        auto blend = [m](__m128i x, __m128i y) {
          return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, y));
        };
        _mm_store_ps(bestT + r, _mm_or_ps(_mm_and_ps(better, tn), _mm_andnot_ps(better, bt)));
        _mm_store_si128(reinterpret_cast<__m128i*>(bestId + r), blend(id, bi));
        auto* pc = reinterpret_cast<__m128i*>(bestCand + r);
        _mm_store_si128(pc, blend(cand, _mm_load_si128(pc)));
        auto* pz = reinterpret_cast<__m128i*>(bestAlongZ + r);
        _mm_store_si128(pz, blend(_mm_castps_si128(zWins), _mm_load_si128(pz)));
      }
    };
    for (int k = 0; k < 2; ++k) {
      if (c.binHi[k] < c.binLo[k]) continue;
      size_t p0 = 0, p1 = 0;
      raysBefore(c.binLo[k], c.binHi[k] + 1, p0, p1);
      if (p0 >= p1) continue;
      const size_t count = p1 - p0;
      // first < n and p0 < p1 <= n, so one turn at most is taken off (no division).
      size_t start = rising ? first + p0 : first + n - (p1 - 1);
      start -= start >= n ? n : 0;
      if (start + count <= n) {
        cast(start, start + count);
      } else {
        cast(start, n);
        cast(0, start + count - n);
      }
    }
  }

  return true;
}

// CastFlatFan's hits, four at a time: o + dir * t in the same two operations as WriteHit, each
// hit put together in registers (point and normal x, then normal y and z and the distance) and
// stored whole; a miss is all zeros, as RaycastHit{}.
SHARD_HOT_LOOP_BODY void WriteFlatHits(const FanScratch& s, size_t n, const Vec3& o,
                                       std::span<RaycastHit> results) {
  const __m128 zero = _mm_setzero_ps();
  const float* const bestT = s.bestT.data();
  const uint32_t* const bestId = s.bestId.data();
  const int32_t* const bestCand = s.bestCand.data();
  const int32_t* const bestAlongZ = s.bestAlongZ.data();
  const float* const invX = s.invX.data();
  const float* const invZ = s.invZ.data();
  static_assert(offsetof(RaycastHit, Point) == 0 && offsetof(RaycastHit, Normal) == 12 &&
                offsetof(RaycastHit, Distance) == 24 && offsetof(RaycastHit, Collider) == 32 &&
                sizeof(RaycastHit) == 40);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  const __m128 plusOne = _mm_set1_ps(1.0f);
  const __m128 ox = _mm_set1_ps(o.x), oy = _mm_set1_ps(o.y), oz = _mm_set1_ps(o.z);
  const __m128i noHit = _mm_set1_epi32(-1);
  Collider* const* colliders = s.colliders.data();
  const float* const dirX = s.dirX.data();
  const float* const dirY = s.dirY.data();
  const float* const dirZ = s.dirZ.data();
  size_t i = 0;
#if defined(SHARD_FAN_AVX2)
  if (HotLoop::Avx2()) i = WriteFlatHitsAvx2(s, n, o, results);
#endif
  for (; i < n; i += 4) {
    const __m128 bt = _mm_load_ps(bestT + i);
    const __m128 found = _mm_castsi128_ps(_mm_xor_si128(
        _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bestId + i)), noHit),
        noHit));
    auto sign = [&](const float* inv) {
      const __m128 up = _mm_cmpgt_ps(_mm_load_ps(inv + i), zero);
      return _mm_or_ps(_mm_and_ps(up, minusOne), _mm_andnot_ps(up, plusOne));
    };
    const __m128 alongZ = _mm_load_ps(reinterpret_cast<const float*>(bestAlongZ + i));
    __m128 px = _mm_and_ps(found, _mm_add_ps(ox, _mm_mul_ps(_mm_load_ps(dirX + i), bt)));
    __m128 py = _mm_and_ps(found, _mm_add_ps(oy, _mm_mul_ps(_mm_load_ps(dirY + i), bt)));
    __m128 pz = _mm_and_ps(found, _mm_add_ps(oz, _mm_mul_ps(_mm_load_ps(dirZ + i), bt)));
    __m128 nx = _mm_and_ps(found, _mm_andnot_ps(alongZ, sign(invX)));
    __m128 ny = zero;
    __m128 nz = _mm_and_ps(found, _mm_and_ps(alongZ, sign(invZ)));
    __m128 dist = _mm_and_ps(found, bt);
    __m128 pad = zero;
    _MM_TRANSPOSE4_PS(px, py, pz, nx);
    _MM_TRANSPOSE4_PS(ny, nz, dist, pad);
    const __m128 front[4] = {px, py, pz, nx};
    const __m128 back[4] = {ny, nz, dist, pad};
    // Entry 0 of the table is no collider, for the misses.
    alignas(16) int32_t candPlusOne[4];
    _mm_store_si128(
        reinterpret_cast<__m128i*>(candPlusOne),
        _mm_and_si128(
            _mm_castps_si128(found),
            _mm_sub_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(bestCand + i)), noHit)));
    auto put = [&](size_t k) {
      auto* out = reinterpret_cast<float*>(&results[i + k]);
      _mm_storeu_ps(out, front[k]);
      _mm_storeu_ps(out + 4, back[k]);
      results[i + k].Collider = colliders[size_t(candPlusOne[k])];
    };
    if (i + 4 <= n) {
      // Written out for whole groups: a loop of unknown length here costs a branch per hit.
      put(0);
      put(1);
      put(2);
      put(3);
    } else {
      for (size_t k = 0; k < n - i; ++k) put(k);
    }
  }
}

#if defined(SHARD_FAN_AVX2)
// WriteFlatEnds' loop eight rays at a time, for CPUs with AVX2: the same operations lane by
// lane. Writes the whole groups of eight from ray 0 and returns where it stopped.
__attribute__((target("avx2"))) size_t WriteFlatEndsAvx2(const FanScratch& s, const FlatRays& rays,
                                                         float* endX, float* endY, float* endZ) {
  const size_t n = rays.n;
  const __m256 zero = _mm256_setzero_ps();
  const __m256 ox = _mm256_set1_ps(rays.origin.x), oy = _mm256_set1_ps(rays.origin.y),
               oz = _mm256_set1_ps(rays.origin.z);
  const __m256 length = _mm256_set1_ps(rays.distance);
  const __m256i noHit = _mm256_set1_epi32(-1);
  const float* const bestT = s.bestT.data();
  const uint32_t* const bestId = s.bestId.data();
  const float* const dirX = s.dirX.data();
  const float* const dirZ = s.dirZ.data();
  // A miss's end does not depend on the ray but through its direction's x and z.
  const __m256 missY = _mm256_add_ps(oy, _mm256_mul_ps(zero, length));
  size_t i = 0;
  // With a finite length, 0 * length and 0 * t are zeros of either sign, and a zero added to the
  // origin's y gives that y unless it is -0 itself: then every end has the same y.
  const bool sameY =
      std::isfinite(rays.distance) && !(rays.origin.y == 0.0f && std::signbit(rays.origin.y));
  for (; i + 8 <= n; i += 8) {
    const __m256 bt = _mm256_loadu_ps(bestT + i);
    const __m256 miss = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bestId + i)), noHit));
    const __m256 hx = _mm256_add_ps(ox, _mm256_mul_ps(_mm256_loadu_ps(dirX + i), bt));
    const __m256 hz = _mm256_add_ps(oz, _mm256_mul_ps(_mm256_loadu_ps(dirZ + i), bt));
    const __m256 mx = _mm256_add_ps(ox, _mm256_mul_ps(_mm256_loadu_ps(rays.dirX + i), length));
    const __m256 mz = _mm256_add_ps(oz, _mm256_mul_ps(_mm256_loadu_ps(rays.dirZ + i), length));
    _mm256_storeu_ps(endX + i, _mm256_blendv_ps(hx, mx, miss));
    _mm256_storeu_ps(endY + i,
                     sameY ? missY
                           : _mm256_blendv_ps(_mm256_add_ps(oy, _mm256_mul_ps(zero, bt)), missY,
                                              miss));
    _mm256_storeu_ps(endZ + i, _mm256_blendv_ps(hz, mz, miss));
  }
  return i;
}
#endif

// Where each ray of a flat fan ends, from CastFlatFan's best hits: a hit's point as WriteHit
// puts it (o + dir * t, dir of unit length, its y +0), or for a miss the end of the ray as given,
// o + direction * distance, in the same operations as a caller would work it out from the
// command. The two ways from one RaycastHit to a ray's end, minus the RaycastHit.
SHARD_HOT_LOOP_BODY void WriteFlatEnds(const FanScratch& s, const FlatRays& rays, float* endX,
                                       float* endY, float* endZ) {
  const size_t n = rays.n;
  size_t i = 0;
#if defined(SHARD_FAN_AVX2)
  if (HotLoop::Avx2()) i = WriteFlatEndsAvx2(s, rays, endX, endY, endZ);
#endif
  const __m128 zero = _mm_setzero_ps();
  const __m128 ox = _mm_set1_ps(rays.origin.x), oy = _mm_set1_ps(rays.origin.y),
               oz = _mm_set1_ps(rays.origin.z);
  const __m128 length = _mm_set1_ps(rays.distance);
  const __m128i noHit = _mm_set1_epi32(-1);
  const float* const bestT = s.bestT.data();
  const uint32_t* const bestId = s.bestId.data();
  const float* const dirX = s.dirX.data();
  const float* const dirZ = s.dirZ.data();
  const __m128 missY = _mm_add_ps(oy, _mm_mul_ps(zero, length));
  auto select = [](__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128 bt = _mm_loadu_ps(bestT + i);
    const __m128 miss = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bestId + i)), noHit));
    const __m128 hx = _mm_add_ps(ox, _mm_mul_ps(_mm_loadu_ps(dirX + i), bt));
    const __m128 hy = _mm_add_ps(oy, _mm_mul_ps(zero, bt));
    const __m128 hz = _mm_add_ps(oz, _mm_mul_ps(_mm_loadu_ps(dirZ + i), bt));
    const __m128 mx = _mm_add_ps(ox, _mm_mul_ps(_mm_loadu_ps(rays.dirX + i), length));
    const __m128 mz = _mm_add_ps(oz, _mm_mul_ps(_mm_loadu_ps(rays.dirZ + i), length));
    _mm_storeu_ps(endX + i, select(miss, mx, hx));
    _mm_storeu_ps(endY + i, select(miss, missY, hy));
    _mm_storeu_ps(endZ + i, select(miss, mz, hz));
  }
  const Vec3& o = rays.origin;
  for (; i < n; ++i) {
    if (bestId[i] == kNoHit) {
      endX[i] = o.x + rays.dirX[i] * rays.distance;
      endY[i] = o.y + 0.0f * rays.distance;
      endZ[i] = o.z + rays.dirZ[i] * rays.distance;
    } else {
      endX[i] = o.x + dirX[i] * bestT[i];
      endY[i] = o.y + 0.0f * bestT[i];
      endZ[i] = o.z + dirZ[i] * bestT[i];
    }
  }
}
#endif

}  // namespace

namespace {

// A direction on x/z with the given pseudo-angle (not of unit length).
Vec3 PseudoDirection(float a) {
  const int quadrant = std::clamp(int(a), 0, 3);
  const float f = a - float(quadrant);
  switch (quadrant) {
    case 0:
      return {1.0f - f, 0.0f, f};
    case 1:
      return {-f, 0.0f, 1.0f - f};
    case 2:
      return {f - 1.0f, 0.0f, -f};
    default:
      return {f, 0.0f, f - 1.0f};
  }
}

// The first x in [lo, hi] where `holds` fails (hi + 1 if none), for a `holds` that is true on a
// prefix of the range and false after it.
template <typename P>
int FirstFailing(int lo, int hi, P&& holds) {
  int count = hi - lo + 1;
  while (count > 0) {
    const int half = count / 2;
    if (holds(lo + half)) {
      lo += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return lo;
}

// Slack on the wedge's edges, in pseudo-angle units (about 1 degree): far more than the shapes'
// own angular slack, so the wedge never drops what their ranges would keep.
constexpr float kWedgeSlack = 1e-2f;

}  // namespace

template <typename F>
bool WorldData::GatherInWedge(const Vec3& o, const Aabb& region, int minBin, int maxBin,
                              std::vector<uint32_t>& seen, uint32_t& stamp, F&& visit) const {
  // A fan narrower than a half turn sees only the wedge between its first and last bins: the
  // grid cells wholly outside it hold nothing the rays can meet, which for a long forward fan
  // is most of the square around its origin. Wider fans take the whole square.
  const float a0 = float(minBin) / kBinScale - kWedgeSlack;
  const float a1 = float(maxBin + 1) / kBinScale + kWedgeSlack;
  if (!(a1 - a0 < 1.9f) || grid.EmptyGrid()) return false;
  const Vec3 e0 = PseudoDirection(a0 < 0.0f ? a0 + 4.0f : a0);
  const Vec3 e1 = PseudoDirection(a1 >= 4.0f ? a1 - 4.0f : a1);
  // A shape filed in several visited cells is taken once.
  // Sized with the fan's scratch; a caller's own list may still be short.
  if (seen.size() < records.size()) seen.resize(records.capacity(), 0);
  if (++stamp == 0) {
    std::fill(seen.begin(), seen.end(), 0);
    stamp = 1;
  }
  const CellRect q = grid.Cover(region.Min.x, region.Min.z, region.Max.x, region.Max.z);
  const float cs = grid.CellSize();
  // Inside the wedge is to the left of e0 and to the right of e1 (turning from +x to +z); a
  // cell with no corner on the inner side of one edge lies wholly outside. Along a row each
  // test is monotone in x (every corner's side moves the same way as the cell does, rounding
  // included), so the cells that pass both are one run, found by bisection at its two ends
  // rather than by testing every cell of the square: the same cells, in the same order.
  auto left = [](const Vec3& e, float px, float pz) { return e.x * pz - e.z * px; };
  for (int z = q.z0; z <= q.z1; ++z) {
    const float z0 = float(z) * cs - o.z;
    const float z1 = z0 + cs;
    auto inside0 = [&](int x) {
      const float x0 = float(x) * cs - o.x;
      const float x1 = x0 + cs;
      const float l0 = std::max(std::max(left(e0, x0, z0), left(e0, x1, z0)),
                                std::max(left(e0, x0, z1), left(e0, x1, z1)));
      return !(l0 < 0.0f);
    };
    auto inside1 = [&](int x) {
      const float x0 = float(x) * cs - o.x;
      const float x1 = x0 + cs;
      const float l1 = std::min(std::min(left(e1, x0, z0), left(e1, x1, z0)),
                                std::min(left(e1, x0, z1), left(e1, x1, z1)));
      return !(l1 > 0.0f);
    };
    int xa = q.x0;
    int xb = q.x1;
    // An edge leaning towards +z keeps the cells to its -x side, one leaning away the +x side.
    auto clip = [&](auto inside, bool keepsLow, bool constant) {
      if (xa > xb) return;
      if (constant) {
        if (!inside(xa)) xb = xa - 1;
        return;
      }
      if (keepsLow) {
        xb = FirstFailing(xa, xb, inside) - 1;
      } else {
        xa = FirstFailing(xa, xb, [&](int x) { return !inside(x); });
      }
    };
    clip(inside0, e0.z > 0.0f, e0.z == 0.0f);
    clip(inside1, e1.z < 0.0f, e1.z == 0.0f);
    for (int x = xa; x <= xb; ++x)
      for (uint32_t slot : grid.Cell(x, z)) {
        if (seen[slot] == stamp) continue;
        seen[slot] = stamp;
        visit(slot);
      }
  }
  for (uint32_t slot : unfiled) visit(slot);
  return true;
}

namespace {

// The range of bins a fan's rays fill (bin 0 alone for vertical rays only).
std::pair<int, int> FanBins(const FanRaySummary& summary) {
  if (summary.maxBin < summary.minBin) return {0, 0};
  return {summary.minBin, summary.maxBin};
}

// The shapes within a fan's reach and in its angles, into s.cands nearest first (ties to the
// lower id), each with the bins it is seen in. Vertical rays, which have no angle, test every
// candidate and so keep them all.
void GatherFanCandidates(const WorldData& w, const Vec3& o, float reach, LayerSet layers,
                         QueryTriggers triggers, const FanRaySummary& summary, FanScratch& s) {
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.anySloped;
  const bool anyVertical = summary.anyVertical;
  const int bins = maxBin - minBin + 1;
  const auto& records = w.records;
  // Angular extent of each shape's footprint on x/z, as bin ranges (relative to minBin).
  auto setRange = [&](FanCandidate& c, int k, float a0, float a1) {
    const int lo = BinOf(a0) > minBin ? BinOf(a0) : minBin;
    const int hi = BinOf(a1) < maxBin ? BinOf(a1) : maxBin;
    c.binLo[k] = lo - minBin;
    c.binHi[k] = hi - minBin;
  };
  auto setRanges = [&](FanCandidate& c) {
    c.binLo[0] = c.binLo[1] = 0;
    c.binHi[0] = c.binHi[1] = -1;
    const Aabb& b = c.rec->shape.bounds;
    if (o.x >= b.Min.x - kFootprintSlack && o.x <= b.Max.x + kFootprintSlack &&
        o.z >= b.Min.z - kFootprintSlack && o.z <= b.Max.z + kFootprintSlack) {
      c.binHi[0] = bins - 1;
    } else {
      const float x0 = b.Min.x - o.x, x1 = b.Max.x - o.x;
      const float z0 = b.Min.z - o.z, z1 = b.Max.z - o.z;
      // Seen from outside, a box's footprint spans less than a half turn between two of its
      // corners, fixed by where the origin lies: to its +x, -x or neither side, and its +z, -z
      // or neither. The first corner is the one furthest clockwise (lowest pseudo-angle).
      const bool right = x0 > 0.0f, left = x1 < 0.0f;
      const bool above = z0 > 0.0f, below = z1 < 0.0f;
      float cwX, cwZ, ccwX, ccwZ;
      if (right) {
        cwX = above ? x1 : x0;
        cwZ = z0;
        ccwX = below ? x1 : x0;
        ccwZ = z1;
      } else if (left) {
        cwX = below ? x0 : x1;
        cwZ = z1;
        ccwX = above ? x0 : x1;
        ccwZ = z0;
      } else {
        cwX = above ? x1 : x0;
        cwZ = above ? z0 : z1;
        ccwX = above ? x0 : x1;
        ccwZ = cwZ;
      }
      const float a0 = PseudoAngle(cwX, cwZ) - kAngleSlack;
      float a1 = PseudoAngle(ccwX, ccwZ) + kAngleSlack;
      // Spanning the zero of the pseudo-angle, the range ends past a full turn.
      if (a1 < a0 + 2.0f * kAngleSlack) a1 += 4.0f;
      if (a0 < 0.0f) {
        setRange(c, 0, 0.0f, a1);
        setRange(c, 1, a0 + 4.0f, 4.0f);
      } else if (a1 >= 4.0f) {
        setRange(c, 0, 0.0f, a1 - 4.0f);
        setRange(c, 1, a0, 4.0f);
      } else {
        setRange(c, 0, a0, a1);
      }
    }
    return c.binLo[0] <= c.binHi[0] || c.binLo[1] <= c.binHi[1];
  };

  // Gather the shapes within reach and in the fan's angles. Vertical rays, which have no angle,
  // test every candidate and so keep them all.
  s.cands.clear();
  const float limit = reach + SafetyMargin(reach);
  const Aabb region{o - Vec3(reach), o + Vec3(reach)};
  auto gather = [&](uint32_t slot) {
    const ShapeRecord& r = records[slot];
    if (!w.Accepts(r, layers, triggers)) return;
    const float near = BoundsDistance(o, r.shape.bounds);
    if (near > limit) return;
    FanCandidate c;
    c.rec = &r;
    c.slot = slot;
    c.entry = FanEntry{near, 0.0f, 0.0f, 0.0f, 0.0f, r.id, 0, FanTest::Full};
    switch (r.shape.kind) {
      case ShapeKind::AlignedBox:
        c.a = r.shape.lo - o;
        c.b = r.shape.hi - o;
        c.entry.loX = c.a.x;
        c.entry.hiX = c.b.x;
        c.entry.loZ = c.a.z;
        c.entry.hiZ = c.b.z;
        if (c.a.y < 0.0f && c.b.y > 0.0f)
          c.entry.test = FanTest::Flat;
        else if (c.a.y > 0.0f || c.b.y < 0.0f)
          c.entry.test = FanTest::Never;
        break;
      case ShapeKind::Box:
        c.a = BoxLocalOrigin(r.shape, o);
        c.b = Vec3(0.0f);
        break;
      case ShapeKind::Sphere:
      case ShapeKind::Capsule:
        c.a = o - r.shape.center;
        c.b = Vec3(0.0f);
        break;
    }
    // With every ray flat, a box above or below the origin can be left out altogether.
    if (c.entry.test == FanTest::Never && !anySloped) return;
    if (!setRanges(c) && !anyVertical) return;
    s.cands.push_back(c);
  };
  if (anyVertical || !w.GatherInWedge(o, region, minBin, maxBin, s.seen, s.stamp, gather))
    w.ForEachNear(region, gather, false);
  // Every fan meets every moving shape, and most are on layers it does not look at: turned
  // away here rather than each through a call.
  for (uint32_t slot : w.moving)
    if (w.Accepts(records[slot], layers, triggers)) gather(slot);
  std::sort(s.cands.begin(), s.cands.end(), [](const FanCandidate& x, const FanCandidate& y) {
    return x.entry.nearDist < y.entry.nearDist ||
           (x.entry.nearDist == y.entry.nearDist && x.rec->id < y.rec->id);
  });
}

}  // namespace

void AllowWideFanVectors([[maybe_unused]] bool allowed) {
#if defined(SHARD_FAN_AVX2)
  g_wideVectorsAllowed.store(allowed, std::memory_order_relaxed);
#endif
}

SHARD_HOT_LOOP_BODY void WorldData::RaycastRunBody(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  size_t i = 0;
  while (i < n) {
    const size_t j = FanEnd(commands, i);
    if (j - i >= kMinFanRays) {
      RaycastFan(commands.subspan(i, j - i), results.subspan(i, j - i));
    } else {
      for (size_t k = i; k < j; ++k) {
        const RaycastCommand& c = commands[k];
        results[k] = RaycastHit{};
        Ray ray;
        BestHit best;
        if (PrepareRay(c.Origin, c.Direction, c.Distance, ray) &&
            Raycast(ray, c.LayerMask, c.Triggers, best))
          WriteHit(ray, best, results[k]);
      }
    }
    i = j;
  }
}

// All commands share origin, distance, layers and trigger rule. The shapes within reach are
// gathered once and filed by the angle at which they are seen from the origin; each ray then
// tests only the shapes of its angle bin, nearest first, and stops as soon as the next one
// starts beyond its best hit. The culling is conservative, so the answer is the exact one.
SHARD_HOT_LOOP_BODY void WorldData::RaycastFanBody(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  const size_t n = commands.size();
  const Vec3 o = commands[0].Origin;
  const float reach = commands[0].Distance;
  const LayerSet layers = commands[0].LayerMask;
  const QueryTriggers triggers = commands[0].Triggers;
  // What PrepareRay checks of origin and distance holds for the whole fan or for none of it.
  if (!(reach >= 0.0f) || !std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z)) {
    std::fill(results.begin(), results.end(), RaycastHit{});
    return;
  }
  FanScratch& s = t_fan;
  s.Reserve(n, records.capacity());

  // Rays are filed in fixed bins of the full circle of pseudo-angle; only the bins between the
  // lowest and highest one used are built.
  const FanRaySummary summary = PrepareFanRays(CommandRays{commands}, s);
  if (summary.valid == 0) {
    std::fill(results.begin(), results.end(), RaycastHit{});
    return;
  }
  // Plain names, not a structured binding: lambdas below capture them.
  const int minBin = FanBins(summary).first;
  const int maxBin = FanBins(summary).second;
  const bool anySloped = summary.anySloped;
  const bool anyVertical = summary.anyVertical;
  const int bins = maxBin - minBin + 1;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);

#if defined(__SSE2__)
  // Every ray flat and every shape an aligned box: shape by shape over the rays it can meet.
  if (summary.valid == n && !anySloped && !anyVertical &&
      std::none_of(s.cands.begin(), s.cands.end(),
                   [](const FanCandidate& c) { return c.entry.test == FanTest::Full; }) &&
      CastFlatFan(s, n, summary, minBin, reach)) {
    WriteFlatHits(s, n, o, results);
    return;
  }
#endif

  s.binStart.assign(size_t(bins) + 2, 0);
  uint32_t* start = s.binStart.data();
  s.colliders.resize(s.cands.size());
  for (uint32_t ci = 0; ci < s.cands.size(); ++ci) {
    FanCandidate& c = s.cands[ci];
    c.entry.cand = ci;
    s.colliders[ci] = c.rec->collider;
    // Counted as differences (+1 where a range starts, -1 past its end): wide ranges of near
    // shapes cost two writes, not one per bin.
    for (int k = 0; k < 2; ++k) {
      if (c.binHi[k] < c.binLo[k]) continue;
      ++start[c.binLo[k] + 1];
      --start[c.binHi[k] + 2];
    }
  }
  // Differences to counts, counts to starts.
  for (int bin = 1; bin <= bins; ++bin) start[bin + 1] += start[bin];
  for (int bin = 0; bin < bins; ++bin) start[bin + 1] += start[bin];
  s.binCursor.assign(s.binStart.begin(), s.binStart.begin() + bins);
  s.ReserveEntries(start[bins]);
  // Candidates go in nearest first, so each bin keeps that order.
  FanEntry* entries = s.entries.data();
  uint32_t* cursor = s.binCursor.data();
  for (const FanCandidate& c : s.cands)
    for (int k = 0; k < 2; ++k)
      for (int bin = c.binLo[k]; bin <= c.binHi[k]; ++bin) entries[cursor[bin]++] = c.entry;

  const FanCandidate* cands = s.cands.data();
  auto castOne = [&](size_t i) {
    const int rayBin = s.rayBin[i];
    if (rayBin == -2) {
      results[i] = RaycastHit{};
      return;
    }
    // Only the full tests and the hit need the ray as a whole; the flat test reads two floats.
    auto makeRay = [&] {
      Ray ray;
      ray.origin = o;
      ray.dir = Vec3(s.dirX[i], s.dirY[i], s.dirZ[i]);
      ray.inv = Vec3(s.invX[i], s.invY[i], s.invZ[i]);
      ray.maxT = reach;
      return ray;
    };
    BestHit best;
    best.t = reach;
    float stop = best.t + SafetyMargin(best.t);
    if (rayBin == -1) {
      for (size_t ci = 0; ci < s.cands.size(); ++ci) {
        if (cands[ci].entry.nearDist > stop) break;
        TestPrepared(cands[ci], makeRay(), best);
        stop = best.t + SafetyMargin(best.t);
      }
    } else {
      const int bin = rayBin - minBin;
      const FanEntry* e = entries + start[bin];
      const FanEntry* const end = entries + start[bin + 1];
      const float ix = s.invX[i];
      const float iz = s.invZ[i];
      if (std::fabs(s.invY[i]) == kInfinity) {
        for (; e != end; ++e) {
          if (e->nearDist > stop) break;
          if (e->test == FanTest::Flat) {
            // Slab's own steps for x and z; its y step changes nothing here.
            float t1 = e->loX * ix;
            float t2 = e->hiX * ix;
            bool order = t1 < t2;
            float tn = -kInfinity;
            float tf = kInfinity;
            int axis = -1;
            float a = order ? t1 : t2;
            float b = order ? t2 : t1;
            if (a > tn) {
              tn = a;
              axis = 0;
            }
            if (b < tf) tf = b;
            t1 = e->loZ * iz;
            t2 = e->hiZ * iz;
            order = t1 < t2;
            a = order ? t1 : t2;
            b = order ? t2 : t1;
            if (a > tn) {
              tn = a;
              axis = 2;
            }
            if (b < tf) tf = b;
            if (!(tn <= tf && tn >= 0.0f && axis >= 0)) continue;
            if (tn < best.t || (tn == best.t && (!best.found || e->id < best.id))) {
              best.t = tn;
              best.normal = Vec3(0.0f);
              best.normal[axis] = (axis == 0 ? ix : iz) > 0.0f ? -1.0f : 1.0f;
              best.slot = cands[e->cand].slot;
              best.id = e->id;
              best.found = true;
              stop = best.t + SafetyMargin(best.t);
            }
          } else if (e->test == FanTest::Full) {
            TestPrepared(cands[e->cand], makeRay(), best);
            stop = best.t + SafetyMargin(best.t);
          }
        }
      } else {
        for (; e != end; ++e) {
          if (e->nearDist > stop) break;
          TestPrepared(cands[e->cand], makeRay(), best);
          stop = best.t + SafetyMargin(best.t);
        }
      }
    }
    if (best.found) {
      WriteHit(makeRay(), best, results[i]);
    } else {
      results[i] = RaycastHit{};
    }
  };

  size_t i = 0;
#if defined(__SSE2__)
  // Four neighbouring flat rays at a time, when they fall in one bin or two adjacent ones and
  // every shape there takes the flat test: each lane walks both bins' shapes until the next one
  // starts beyond the farthest lane's best hit, so it tests at least what it would alone, and
  // extra shapes cannot change a closest hit. Each lane does the scalar loop's operations.
  bool anyFull = false;
  for (const FanCandidate& c : s.cands) anyFull |= c.entry.test == FanTest::Full;
  if (!anyFull) {
    const __m128 minusInf = _mm_set1_ps(-kInfinity);
    const __m128 plusInf = _mm_set1_ps(kInfinity);
    const __m128 zero = _mm_setzero_ps();
    const __m128 allOnes = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 marginBase = _mm_set1_ps(1e-3f);
    const __m128 marginScale = _mm_set1_ps(1e-5f);
    const __m128i idBias = _mm_set1_epi32(int32_t(0x80000000u));
    auto select = [](__m128 mask, __m128 a, __m128 b) {
      return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
    const float firstStop = reach + SafetyMargin(reach);
    for (; i + 4 <= n; i += 4) {
      const int* rb = &s.rayBin[i];
      const int lo = std::min(std::min(rb[0], rb[1]), std::min(rb[2], rb[3]));
      const int hi = std::max(std::max(rb[0], rb[1]), std::max(rb[2], rb[3]));
      const bool flat =
          std::fabs(s.invY[i]) == kInfinity && std::fabs(s.invY[i + 1]) == kInfinity &&
          std::fabs(s.invY[i + 2]) == kInfinity && std::fabs(s.invY[i + 3]) == kInfinity;
      if (lo < 0 || hi - lo > 1 || !flat) {
        for (size_t k = 0; k < 4; ++k) castOne(i + k);
        continue;
      }
      const __m128 ix = _mm_loadu_ps(&s.invX[i]);
      const __m128 iz = _mm_loadu_ps(&s.invZ[i]);
      __m128 bestT = _mm_set1_ps(reach);
      __m128 found = zero;
      __m128 alongZ = zero;  // the hit face is a z face
      __m128i bestId = _mm_setzero_si128();
      __m128i bestCand = _mm_setzero_si128();
      float maxStop = firstStop;
      for (int bin = lo - minBin; bin <= hi - minBin; ++bin) {
        const FanEntry* const end = entries + start[bin + 1];
        for (const FanEntry* e = entries + start[bin]; e != end; ++e) {
          if (e->nearDist > maxStop) break;
          if (e->test != FanTest::Flat) continue;  // Never: flat rays pass above or below it
          // minps/maxps return their second operand unless the compare holds, which is the
          // scalar loop's ternaries, NaN and signed zeros included, without the mask blends.
          __m128 t1 = _mm_mul_ps(_mm_set1_ps(e->loX), ix);
          __m128 t2 = _mm_mul_ps(_mm_set1_ps(e->hiX), ix);
          __m128 a = _mm_min_ps(t1, t2);
          __m128 b = _mm_max_ps(t2, t1);
          const __m128 xWins = _mm_cmpgt_ps(a, minusInf);
          __m128 tn = _mm_max_ps(a, minusInf);
          __m128 tf = _mm_min_ps(b, plusInf);
          t1 = _mm_mul_ps(_mm_set1_ps(e->loZ), iz);
          t2 = _mm_mul_ps(_mm_set1_ps(e->hiZ), iz);
          a = _mm_min_ps(t1, t2);
          b = _mm_max_ps(t2, t1);
          const __m128 zWins = _mm_cmpgt_ps(a, tn);
          tn = _mm_max_ps(a, tn);
          tf = _mm_min_ps(b, tf);
          const __m128 hit = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(tn, tf), _mm_cmpge_ps(tn, zero)),
                                        _mm_or_ps(xWins, zWins));
          const __m128i id = _mm_set1_epi32(int32_t(e->id));
          const __m128 idLess = _mm_castsi128_ps(
              _mm_cmplt_epi32(_mm_xor_si128(id, idBias), _mm_xor_si128(bestId, idBias)));
          const __m128 better = _mm_and_ps(
              hit, _mm_or_ps(_mm_cmplt_ps(tn, bestT),
                             _mm_and_ps(_mm_cmpeq_ps(tn, bestT),
                                        _mm_or_ps(_mm_andnot_ps(found, allOnes), idLess))));
          if (_mm_movemask_ps(better) == 0) continue;
          const __m128i betterI = _mm_castps_si128(better);
          bestT = select(better, tn, bestT);
          found = _mm_or_ps(found, better);
          alongZ = select(better, zWins, alongZ);
          bestId = _mm_or_si128(_mm_and_si128(betterI, id), _mm_andnot_si128(betterI, bestId));
          bestCand = _mm_or_si128(_mm_and_si128(betterI, _mm_set1_epi32(int32_t(e->cand))),
                                  _mm_andnot_si128(betterI, bestCand));
          const __m128 stop =
              _mm_add_ps(bestT, _mm_add_ps(marginBase, _mm_mul_ps(marginScale, bestT)));
          alignas(16) float stops[4];
          _mm_store_ps(stops, stop);
          maxStop = std::max(std::max(stops[0], stops[1]), std::max(stops[2], stops[3]));
        }
      }
      // The hits' points and normals four-wide too: o + dir * t in the same two operations.
      alignas(16) float t[4];
      alignas(16) float px[4], py[4], pz[4];
      alignas(16) float nx[4], nz[4];
      alignas(16) int32_t cand[4];
      _mm_store_ps(t, bestT);
      _mm_store_ps(px, _mm_add_ps(_mm_set1_ps(o.x), _mm_mul_ps(_mm_loadu_ps(&s.dirX[i]), bestT)));
      _mm_store_ps(py, _mm_add_ps(_mm_set1_ps(o.y), _mm_mul_ps(_mm_loadu_ps(&s.dirY[i]), bestT)));
      _mm_store_ps(pz, _mm_add_ps(_mm_set1_ps(o.z), _mm_mul_ps(_mm_loadu_ps(&s.dirZ[i]), bestT)));
      const __m128 minusOne = _mm_set1_ps(-1.0f);
      const __m128 plusOne = _mm_set1_ps(1.0f);
      const __m128 nX = select(_mm_cmpgt_ps(ix, zero), minusOne, plusOne);
      const __m128 nZ = select(_mm_cmpgt_ps(iz, zero), minusOne, plusOne);
      _mm_store_ps(nx, _mm_andnot_ps(alongZ, nX));
      _mm_store_ps(nz, _mm_and_ps(alongZ, nZ));
      _mm_store_si128(reinterpret_cast<__m128i*>(cand), bestCand);
      const int foundMask = _mm_movemask_ps(found);
      for (int k = 0; k < 4; ++k) {
        RaycastHit& out = results[i + size_t(k)];
        if (!(foundMask & (1 << k))) {
          out = RaycastHit{};
          continue;
        }
        out.Point = Vec3(px[k], py[k], pz[k]);
        out.Normal = Vec3(nx[k], 0.0f, nz[k]);
        out.Distance = t[k];
        out.Collider = s.colliders[size_t(cand[k])];
      }
    }
  }
#endif
  for (; i < n; ++i) castOne(i);
}

// RaycastFanBody's flat case for a fan given as directions on x and z, answered with the rays'
// ends: the same preparation, gathering and shape-by-shape cast, so the same best hits.
SHARD_HOT_LOOP_BODY bool WorldData::FlatFanEndsBody(const Vec3& o, float reach, LayerSet layers,
                                                    QueryTriggers triggers, const float* dirX,
                                                    const float* dirZ, size_t n, float* endX,
                                                    float* endY, float* endZ) const {
#if defined(__SSE2__)
  // A run this short is cast ray by ray in a batch; what the batch refuses it answers with
  // misses, which the general path gives as well.
  if (n < kMinFanRays || !(reach >= 0.0f) || !std::isfinite(o.x) || !std::isfinite(o.y) ||
      !std::isfinite(o.z))
    return false;
  FanScratch& s = t_fan;
  s.Reserve(n, records.capacity());
  const FlatRays rays{dirX, dirZ, n, o, reach};
  const FanRaySummary summary = PrepareFanRays(rays, s);
  if (summary.valid != n || summary.anySloped || summary.anyVertical) return false;
  GatherFanCandidates(*this, o, reach, layers, triggers, summary, s);
  if (std::any_of(s.cands.begin(), s.cands.end(),
                  [](const FanCandidate& c) { return c.entry.test == FanTest::Full; }) ||
      !CastFlatFan(s, n, summary, FanBins(summary).first, reach))
    return false;
  WriteFlatEnds(s, rays, endX, endY, endZ);
  return true;
#else
  (void)o, (void)reach, (void)layers, (void)triggers, (void)dirX, (void)dirZ, (void)n;
  (void)endX, (void)endY, (void)endZ;
  return false;
#endif
}

SHARD_HOT_LOOP_AVX2 bool WorldData::FlatFanEndsAvx2(const Vec3& o, float reach, LayerSet layers,
                                                    QueryTriggers triggers, const float* dirX,
                                                    const float* dirZ, size_t n, float* endX,
                                                    float* endY, float* endZ) const {
  return FlatFanEndsBody(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
}

bool WorldData::FlatFanEnds(const Vec3& o, float reach, LayerSet layers, QueryTriggers triggers,
                            const float* dirX, const float* dirZ, size_t n, float* endX,
                            float* endY, float* endZ) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2())
    return FlatFanEndsAvx2(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
#endif
  return FlatFanEndsBody(o, reach, layers, triggers, dirX, dirZ, n, endX, endY, endZ);
}

SHARD_HOT_LOOP_AVX2 void WorldData::RaycastFanAvx2(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  RaycastFanBody(commands, results);
}

void WorldData::RaycastFan(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2()) return RaycastFanAvx2(commands, results);
#endif
  RaycastFanBody(commands, results);
}

SHARD_HOT_LOOP_AVX2 void WorldData::RaycastRunAvx2(std::span<const RaycastCommand> commands,
                                                   std::span<RaycastHit> results) const {
  RaycastRunBody(commands, results);
}

void WorldData::RaycastRun(std::span<const RaycastCommand> commands,
                           std::span<RaycastHit> results) const {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2()) return RaycastRunAvx2(commands, results);
#endif
  RaycastRunBody(commands, results);
}

}  // namespace Engine::detail

namespace Engine {

// Defined with the fans it runs: the batch's own entry is in PhysicsWorld.cpp.
bool PhysicsWorld::RaycastFlatFanEnds(Vec3 origin, float distance, LayerSet layers,
                                      QueryTriggers triggers, std::span<const float> dirX,
                                      std::span<const float> dirZ, std::span<float> endX,
                                      std::span<float> endY, std::span<float> endZ) const {
  const size_t n = dirX.size();
  if (dirZ.size() != n || endX.size() != n || endY.size() != n || endZ.size() != n) return false;
  return _data->FlatFanEnds(origin, distance, layers, triggers, dirX.data(), dirZ.data(), n,
                            endX.data(), endY.data(), endZ.data());
}

}  // namespace Engine
