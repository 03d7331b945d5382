#pragma once
// The state behind PhysicsWorld. Private to the physics module. Its queries live in files by
// kind: the single ray's grid walk in WorldData.cpp, the broad phase's visits (ForEachNear,
// ForEachSphereOverlap) here, the batch entry in RaycastBatch.cpp, and the view fan with its
// wedge of cells in ViewFan.cpp, whose vector passes are FanKernels.h.
//
// Threads as PhysicsWorld: the const members may run on any number of threads at once while
// nothing mutates the world (mutation is the main thread's). Distances are metres.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Core/GameObject.h"
#include "engine/Math/LayerSet.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/QueryTriggers.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "engine/Physics/ShapeGeometry.h"
#include "engine/Physics/StaticGrid.h"
#include "engine/Physics/WorldShape.h"

namespace Engine::detail {

struct ShapeRecord {
  WorldShape Shape;
  Engine::Collider* Collider = nullptr;  // null: a free slot
  const GameObject* Object = nullptr;
  Rigidbody* Body = nullptr;
  Mat4 Pose{0.0f};      // the transform the shape was built from
  CellRect Rect;        // cells it is filed in (static and filed only)
  uint64_t Serial = 0;  // one per registration: tells a re-enabled collider from its old self
  uint32_t Id = 0;
  int Layer = 0;  // the object's layer as of the last sync, for the static stamp
  bool Trigger = false;
  bool Moving = false;
  bool Filed = false;
};

// Closest hit so far; ties in distance go to the lower collider id.
struct BestHit {
  float T = 0.0f;
  Vec3 Normal{0.0f};
  uint32_t Slot = 0;
  uint32_t Id = 0;
  bool Found = false;

  void Offer(const ShapeHit& h, const ShapeRecord& r, uint32_t s) {
    if (h.T < T || (h.T == T && (!Found || r.Id < Id))) {
      T = h.T;
      Normal = h.Normal;
      Slot = s;
      Id = r.Id;
      Found = true;
    }
  }
};

// Plain compares: std::fmin and std::fmax are library calls without -ffast-math. A NaN second
// argument is ignored, as with fmin/fmax.
inline float Min(float a, float b) {
  return b < a ? b : a;
}
inline float Max(float a, float b) {
  return a < b ? b : a;
}

// How much a walk or a fan may stop short of the exact answer and still be sure that no shape
// further on could tie or win: rounding of cell borders and bounds is far below this.
inline float SafetyMargin(float t) {
  return 1e-3f + 1e-5f * t;
}

struct WorldData {
  WorldData() : Grid(PhysicsWorld::kCellSize) {
    for (uint32_t& row : LayerMatrix) row = 0xFFFFFFFFu;
  }

  bool Accepts(const ShapeRecord& r, LayerSet layers, QueryTriggers triggers) const;
  // The ray against one shape, with the origin-dependent inputs worked out here; the view fan
  // works the same inputs out once per shape and calls TestPrepared.
  void TestRay(uint32_t slot, const Ray& ray, BestHit& best) const;
  bool Raycast(const Ray& ray, LayerSet layers, QueryTriggers triggers, BestHit& best) const;
  void WriteHit(const Ray& ray, const BestHit& best, RaycastHit& out) const;
  // Calls visit(slot) for every shape touching the sphere (each once, in no particular order).
  template <typename F>
  void ForEachSphereOverlap(const Vec3& c, float r, LayerSet layers, QueryTriggers triggers,
                            F&& visit) const;
  // Candidates of the grid touching `box` (each once), then the unfiled and (withMoving) the
  // moving shapes.
  template <typename F>
  void ForEachNear(const Aabb& box, F&& visit, bool withMoving = true) const;
  // The fan's gathering when its rays' bins span less than a half turn: visit(slot) for the
  // shapes filed in cells that meet the wedge of those bins (each once; `seen` and `stamp` are
  // the caller's scratch), then the unfiled ones; the moving ones are the caller's. False,
  // visiting nothing, when the fan is too wide for a wedge.
  template <typename F>
  bool GatherInWedge(const Vec3& o, const Aabb& region, int minBin, int maxBin,
                     std::vector<uint32_t>& seen, uint32_t& stamp, F&& visit) const;
  void RaycastRun(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const;
  void RaycastFan(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const;
  // The two above, each as one body built for baseline x86-64 and for AVX2 (engine/Math/HotLoop.h).
  void RaycastRunBody(std::span<const RaycastCommand> commands,
                      std::span<RaycastHit> results) const;
  void RaycastRunAvx2(std::span<const RaycastCommand> commands,
                      std::span<RaycastHit> results) const;
  void RaycastFanBody(std::span<const RaycastCommand> commands,
                      std::span<RaycastHit> results) const;
  void RaycastFanAvx2(std::span<const RaycastCommand> commands,
                      std::span<RaycastHit> results) const;
  // PhysicsWorld::RaycastFlatFanEnds over n rays, with its two copies.
  bool FlatFanEnds(const Vec3& o, float reach, LayerSet layers, QueryTriggers triggers,
                   const float* dirX, const float* dirZ, size_t n, float* endX, float* endY,
                   float* endZ) const;
  bool FlatFanEndsBody(const Vec3& o, float reach, LayerSet layers, QueryTriggers triggers,
                       const float* dirX, const float* dirZ, size_t n, float* endX, float* endY,
                       float* endZ) const;
  bool FlatFanEndsAvx2(const Vec3& o, float reach, LayerSet layers, QueryTriggers triggers,
                       const float* dirX, const float* dirZ, size_t n, float* endX, float* endY,
                       float* endZ) const;

  std::vector<ShapeRecord> Records;
  std::vector<uint32_t> FreeSlots;
  std::vector<uint32_t> Moving;   // slots, ascending id
  std::vector<uint32_t> Unfiled;  // static slots the grid could not take, ascending id
  StaticGrid Grid;
  uint32_t LayerMatrix[32];
  std::vector<Rigidbody*> Bodies;  // ascending order of first registration
  uint32_t NextId = 1;
  uint32_t NextBodyOrder = 1;
  uint64_t NextSerial = 1;
  uint64_t StaticStamp = 1;

  struct Pair {
    uint64_t Key;  // lower id << 32 | higher id
    uint32_t SlotA, SlotB;
  };
  std::vector<Pair> Pairs;
  std::vector<Pair> NewPairs;
  struct Notice {
    uint32_t SlotA, SlotB;
    uint64_t SerialA, SerialB;
    bool Enter;
  };
  std::vector<Notice> Notices;
  std::vector<Collider*> ScratchColliders;
  std::vector<uint32_t> ScratchSlots;
  bool Delivering = false;
};

// In the header: every query asks it of every candidate, the fan's gathering (another file)
// included.
inline bool WorldData::Accepts(const ShapeRecord& r, LayerSet layers,
                               QueryTriggers triggers) const {
  return r.Shape.Finite && layers.Contains(r.Object->Layer()) &&
         (!r.Trigger || triggers == QueryTriggers::Collide);
}

template <typename F>
void WorldData::ForEachNear(const Aabb& box, F&& visit, bool withMoving) const {
  const CellRect q = Grid.Cover(box.Min.x, box.Min.z, box.Max.x, box.Max.z);
  for (int z = q.Z0; z <= q.Z1; ++z)
    for (int x = q.X0; x <= q.X1; ++x)
      for (uint32_t slot : Grid.Cell(x, z)) {
        const CellRect& rr = Records[slot].Rect;
        // A shape spanning several cells is taken in the first cell of its overlap with q only.
        if (x != (rr.X0 > q.X0 ? rr.X0 : q.X0) || z != (rr.Z0 > q.Z0 ? rr.Z0 : q.Z0)) continue;
        visit(slot);
      }
  for (uint32_t slot : Unfiled) visit(slot);
  if (withMoving)
    for (uint32_t slot : Moving) visit(slot);
}

template <typename F>
void WorldData::ForEachSphereOverlap(const Vec3& c, float r, LayerSet layers,
                                     QueryTriggers triggers, F&& visit) const {
  if (!(r >= 0.0f) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return;
  Aabb box{c - Vec3(r), c + Vec3(r)};
  ForEachNear(box, [&](uint32_t slot) {
    const ShapeRecord& rec = Records[slot];
    if (!Accepts(rec, layers, triggers) || !rec.Shape.Bounds.Overlaps(box)) return;
    if (SphereOverlapsShape(rec.Shape, c, r)) visit(slot);
  });
}

}  // namespace Engine::detail
