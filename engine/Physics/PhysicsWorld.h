#pragma once
// The scene's collision world: colliders, the layer matrix, queries, the physics step and the
// trigger notifications. Reached with scene.System<PhysicsWorld>().
//
// Each physics step (OnPhysicsStep, after every FixedUpdate), in this order:
//  1. sync: every collider's shape is taken from its transform (static ones that moved are
//     re-filed in the grid);
//  2. dynamic bodies move by their velocity; their solid spheres are pushed out of solid boxes;
//  3. trigger pairs are found and compared with the last step's; the leaves, then the enters,
//     each in order of the pair's collider ids, are delivered. The world may be changed from
//     inside a notification: colliders switched off meanwhile get no further notification.
//
// Queries read the shapes as of the last sync. The world syncs at every physics step, at the
// start of each frame and after navigation and tweens have moved things (the Animation phase);
// call SyncTransforms() to query at once after moving a collider yourself.
//
// Threads: mutation (colliders switched on or off or changed, SyncTransforms, the step) on the
// main thread only. Queries are const and touch no transform: any number of threads may run them
// at once (jobs do) while nobody mutates the world.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/Core/SceneSystem.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"
#include "engine/Physics/Aabb.h"
#include "engine/Physics/QueryTriggers.h"
#include "engine/Physics/RaycastHit.h"

namespace Engine {

class Collider;
class Rigidbody;
class Transform;
struct RaycastCommand;
namespace detail {
struct WorldData;
}

class PhysicsWorld final : public SceneSystem {
 public:
  // Edge of a cell of the static grid on x/z, metres.
  static constexpr float kCellSize = 2.0f;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  // Symmetric. Every pair of layers interacts by default. Layers outside 0..31 are ignored.
  void SetLayerCollision(int layerA, int layerB, bool interact);
  bool LayersInteract(int layerA, int layerB) const;

  // Applied to dynamic bodies with UseGravity. m/s².
  Vec3 Gravity() const { return _gravity; }
  void SetGravity(Vec3 gravity) { _gravity = gravity; }

  // Closest hit along the ray within maxDistance, against colliders on `layers`. A ray starting
  // inside a shape does not hit that shape. Returns false and leaves `hit` a miss for a zero or
  // non-finite direction, a negative or NaN distance, or nothing hit. Ties in distance go to the
  // collider with the lower Id. [Limits: maxDistance >= 0, may be infinite; direction need not be
  // normalised]
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               LayerSet layers = LayerSet::All(),
               QueryTriggers triggers = QueryTriggers::Collide) const;
  // The ray from `from` towards `to`, as far as `to`.
  bool Linecast(Vec3 from, Vec3 to, RaycastHit& hit, LayerSet layers = LayerSet::All(),
                QueryTriggers triggers = QueryTriggers::Collide) const;
  // Every collider touching the sphere, in Id order. `out` is cleared first and keeps its
  // capacity. Returns the count. [Limits: radius >= 0; a negative or NaN radius finds nothing]
  size_t OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                       LayerSet layers = LayerSet::All(),
                       QueryTriggers triggers = QueryTriggers::Collide) const;
  // Caller-owned buffer: the first out.size() colliders in Id order; returns how many were
  // written.
  size_t OverlapSphere(Vec3 center, float radius, std::span<Collider*> out,
                       LayerSet layers = LayerSet::All(),
                       QueryTriggers triggers = QueryTriggers::Collide) const;

  // Runs raycast commands on the calling thread; results[i] is exactly what Raycast gives for
  // commands[i]. Runs of commands sharing an origin (a view fan) are answered together, far
  // faster than one by one. Only min(commands.size(), results.size()) commands run.
  // Allocates nothing once each calling thread has warmed up.
  void RaycastBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results) const;
  // Where each ray of a flat fan ends, for drawing it rather than for its hits: ray k runs from
  // `origin` along (dirX[k], +0, dirZ[k]) (of any length) for `distance` metres, as the command
  // {origin, that direction, distance, layers, triggers} does in RaycastBatch, and
  // (endX, endY, endZ)[k] is that command's hit point, or when it hits nothing
  // origin + direction * distance, bit for bit. Cheaper than the commands because no command or
  // hit is written or read. Returns false, having written nothing, for a fan not answered this
  // way: spans of unequal sizes, fewer rays than a batch casts as a fan, an origin, distance or
  // direction the batch would refuse, or within reach a shape other than an axis-aligned box
  // or one whose face lies in the fans' plane; the caller then casts the commands. Any thread,
  // as RaycastBatch; allocates nothing once the calling thread has warmed up.
  bool RaycastFlatFanEnds(Vec3 origin, float distance, LayerSet layers, QueryTriggers triggers,
                          std::span<const float> dirX, std::span<const float> dirZ,
                          std::span<float> endX, std::span<float> endY,
                          std::span<float> endZ) const;

  // Takes every collider's pose from its transform now. Main thread.
  void SyncTransforms();

  size_t ColliderCount() const;
  size_t MovingColliderCount() const;

  // Goes up whenever what a query could meet among the colliders without a body changes: one
  // switched on or off, changed, re-filed after it moved, or its object put on another layer.
  // Equal stamps mean every query against those colliders gives the same answer as before, with
  // one lag: queries see a layer change at once, the stamp at the next sync. Colliders with a
  // body move every step and are not counted: see HasMovingColliders.
  uint64_t StaticStamp() const;
  // Whether a collider with a body could be met by a query on `layers` with `triggers`.
  bool HasMovingColliders(LayerSet layers, QueryTriggers triggers = QueryTriggers::Collide) const;

  void OnPhysicsStep() override;
  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;
  void OnLoaded() override;

 private:
  friend class Collider;
  friend class Rigidbody;
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Refresh(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  Rigidbody* ResolveBody(const Collider& collider) const;

  void Track(uint32_t slot, Collider& collider);
  void NoteBuilt(uint32_t slot, const Collider& collider);

  std::unique_ptr<detail::WorldData> _data;
  Vec3 _gravity{0.0f, -9.81f, 0.0f};
  // By slot: the transform each shape was built from and its stamps then, so a sync looks only
  // at the few transforms that moved (most of a maze never does). A shape that no turn in place
  // can change is watched through the place stamp alone: pick-ups spinning on the spot are
  // neither recomputed nor rebuilt.
  struct Tracked {
    Engine::Transform* Transform = nullptr;
    uint32_t PoseStamp = 0;
    uint32_t PlaceStamp = 0;
    bool TurnsIgnored = false;
  };
  std::vector<Tracked> _tracked;
  // The moving shapes' bounds in `moving` order, side by side: the moving-against-moving pair
  // test reads these rather than a whole record per candidate.
  std::vector<Aabb> _movingBounds;
  std::vector<uint32_t> _pushed;  // a step's solid spheres of bodies that are not kinematic
  // By slot: the last static walk of the pair search that met the shape.
  std::vector<uint32_t> _seen;
  uint32_t _seenToken = 0;
  uint64_t _seenLayerChanges = 0;
  uint64_t _seenPoseChanges = ~uint64_t(0);
};

}  // namespace Engine
