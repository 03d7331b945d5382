#pragma once
// The view fan's shared parts: its scratch, candidates and the two forms its rays come in.
// Private to the physics module. Every function here may run on any thread; each thread works
// in its own scratch (ThreadFanScratch).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Math/HotLoop.h"
#include "engine/Physics/WorldData.h"

namespace Engine::detail {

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
inline float PseudoAngle(float x, float z) {
  const float s = std::fabs(x) + std::fabs(z);
  if (z >= 0.0f) return x >= 0.0f ? z / s : 1.0f - x / s;
  return x < 0.0f ? 2.0f - z / s : 3.0f + x / s;
}

// Inputs lie within a turn and a little: pseudo-angles, some with slack added. No floor (a
// library call on baseline x86-64): this runs per ray, and branches on the angle mispredict.
inline int BinOf(float pseudoAngle) {
  const int bin = int(pseudoAngle * kBinScale);
  return bin < 0 ? 0 : (bin >= kFanBins ? kFanBins - 1 : bin);
}

// How a candidate meets a horizontal ray (one whose 1/dir.y is infinite). For an aligned box
// that the origin's height lies strictly inside, the y slab spans the whole line and the test
// reduces to x and z; one entirely above or below is never met. Any other case (the origin in
// a face plane, other shapes) takes the full test.
enum class FanTest : uint32_t { Flat, Never, Full };

// A candidate as filed in a bin, holding what the flat test needs so that the ray loop walks
// one contiguous array and touches the candidate itself only for the full test or a new best.
struct FanEntry {
  float NearDist;  // from the origin to the shape's bounds
  float LoX, HiX;  // AlignedBox: origin-relative faces
  float LoZ, HiZ;
  uint32_t Id;
  uint32_t Cand;
  FanTest Test;
};

struct FanCandidate {
  const ShapeRecord* Rec;
  uint32_t Slot;
  FanEntry Entry;
  Vec3 A;  // origin-relative inputs, worked out as TestRay does
  Vec3 B;
  int BinLo[2];
  int BinHi[2];
};

// Per thread, grown once and reused: a fan allocates nothing after warm-up. Rays are kept as
// separate arrays of components, which is the form the vector setup writes.
struct FanScratch {
  std::vector<float> DirX, DirY, DirZ;
  std::vector<float> InvX, InvY, InvZ;
  std::vector<int> RayBin;  // -2: no ray, -1: vertical ray (no x/z direction)
  std::vector<FanCandidate> Cands;
  std::vector<uint32_t> BinStart;
  std::vector<uint32_t> BinCursor;
  std::vector<FanEntry> Entries;
  std::vector<Collider*> Colliders;  // per candidate, for the hits written a group at a time
  // The flat fan's best hit so far per ray, shape by shape (CastFlatFan).
  std::vector<float> BestT;
  std::vector<uint32_t> BestId;  // kNoHit until the ray hits something
  std::vector<int32_t> BestCand;
  std::vector<int32_t> BestAlongZ;  // all ones where the face hit is a z face
  // Shapes already gathered for the fan: those whose entry equals stamp.
  std::vector<uint32_t> Seen;
  uint32_t Stamp = 0;

  // Room for a fan of n rays among `shapes` shape slots (the world's record storage): ray
  // arrays for whole groups of eight, so vector passes never stop short; one candidate and
  // one "seen" entry per slot, as a fan gathers each shape once at most. Sized by what the world
  // holds rather than by what one fan happened to meet, the scratch grows only when the world's
  // own storage does (while it loads), not the first time a monster sees more walls in play.
  void Reserve(size_t n, size_t shapes) {
    const size_t padded = (n + 7) & ~size_t(7);
    if (RayBin.size() < padded) {
      // A cone's rays are fixed by its settings; the floor covers the usual cones at once.
      const size_t rays = std::max({padded, kScratchRays, 2 * RayBin.size()});
      for (std::vector<float>* v : {&DirX, &DirY, &DirZ, &InvX, &InvY, &InvZ, &BestT})
        v->resize(rays);
      RayBin.resize(rays);
      BestId.resize(rays);
      BestCand.resize(rays);
      BestAlongZ.resize(rays);
    }
    if (Seen.size() < shapes) {
      Cands.reserve(shapes);
      Colliders.reserve(shapes + 1);
      Seen.resize(shapes, 0);
    }
    if (BinStart.capacity() < size_t(kFanBins) + 2) {
      BinStart.reserve(size_t(kFanBins) + 2);
      BinCursor.reserve(size_t(kFanBins) + 2);
    }
  }
  // Filed entries: a shape in several bins is filed in each.
  void ReserveEntries(size_t count) {
    if (Entries.size() < count)
      Entries.resize(std::max({count, kScratchEntries, 2 * Entries.size()}));
  }

  static constexpr size_t kScratchRays = 2048;
  static constexpr size_t kScratchEntries = 8192;
};

// The slots of the rays one candidate is cast against, as up to four runs [start, end).
struct RayRuns {
  size_t Start[4];
  size_t End[4];
  int Count = 0;

  void Add(size_t a, size_t b) {
    Start[Count] = a;
    End[Count] = b;
    ++Count;
  }
};

// The calling thread's fan scratch.
FanScratch& ThreadFanScratch();

// What the fan needs to know of its rays as a whole, gathered while they are prepared.
struct FanRaySummary {
  size_t Valid = 0;
  int MinBin = kFanBins;
  int MaxBin = -1;
  bool AnySloped = false;    // a valid ray with a finite 1/dir.y
  bool AnyVertical = false;  // a valid ray with no x/z direction
  // Slots whose bin is above (rises) or below (falls) the previous slot's, and the last of each.
  size_t Rises = 0, Falls = 0, LastRise = 0, LastFall = 0;
};

// Where a fan's rays come from: RaycastCommands, or a flat fan's directions on x and z
// (PhysicsWorld::RaycastFlatFanEnds) with a +0 y. Either gives every ray the same values as the
// other would for the same command, as PrepareRay gives them.
struct CommandRays {
  static constexpr bool kFlat = false;
  std::span<const RaycastCommand> Commands;

  size_t Count() const { return Commands.size(); }
  bool Prepare(size_t i, Ray& ray) const {
    return PrepareRay(Commands[i].Origin, Commands[i].Direction, Commands[i].Distance, ray);
  }
};

// The y of a flat ray's direction, and so of its unit direction and hit point, is +0 and its
// 1 / y infinite: the vector passes leave them unwritten (only the flat cast reads these rays).
struct FlatRays {
  static constexpr bool kFlat = true;
  const float* DirX;
  const float* DirZ;
  size_t N;
  Vec3 Origin;
  float Distance;

  size_t Count() const { return N; }
  bool Prepare(size_t i, Ray& ray) const {
    return PrepareRay(Origin, Vec3(DirX[i], 0.0f, DirZ[i]), Distance, ray);
  }
};

constexpr uint32_t kNoHit = 0xFFFFFFFFu;

}  // namespace Engine::detail
