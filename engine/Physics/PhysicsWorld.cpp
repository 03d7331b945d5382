/*
 * Keeps one record per registered collider and uses the records to answer ray and sphere queries
 * and to run a fixed step that moves bodies, pushes solid spheres out of solid boxes and reports
 * trigger enters and leaves. One slot number ties together a collider's record, its tracked
 * transform and its mark in `_seen`. Colliders with a body are listed in `Moving`; the others sit
 * in the grid, or in `Unfiled` when the grid does not take them. Registration, refresh and sync
 * keep these in agreement. The queries here do not sync, so they see transforms as of the last
 * sync.
 */
#include "engine/Physics/PhysicsWorld.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Core/GameObject.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/Collider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/WorldData.h"

namespace Engine {

using detail::BestHit;
using detail::CellRect;
using detail::Ray;
using detail::ShapeRecord;
using detail::WorldData;

namespace {

// Keeps the list in ascending id order, not slot order, because slots are reused. With ids 3, 7
// and 9 listed, id 8 goes in before 9. The record's Id must be set before the call. The pair
// search in the step depends on this order in `Moving`.
void InsertById(std::vector<uint32_t>& list, const std::vector<ShapeRecord>& records,
                uint32_t slot) {
  const uint32_t id = records[slot].Id;
  auto it = std::lower_bound(list.begin(), list.end(), id,
                             [&](uint32_t s, uint32_t value) { return records[s].Id < value; });
  list.insert(it, slot);
}

// Searches from the front because the list is sorted by id, so a slot cannot be found by
// bisection. Erasing closes the gap and keeps the order; a slot that is not listed changes
// nothing.
void EraseSlot(std::vector<uint32_t>& list, uint32_t slot) {
  auto it = std::find(list.begin(), list.end(), slot);
  if (it != list.end()) list.erase(it);
}

// A layer serves both as an index into the matrix and as a shift count on a 32-bit mask, so
// anything outside 0 to 31 must be turned away before either use.
bool ValidLayer(int layer) {
  return layer >= 0 && layer < 32;
}

// The static half of WorldData::ForEachNear: filed shapes touching `box`, each once, then the
// unfiled ones. A shape is visited in the first of its cells the walk meets, as the record's
// cell rectangle would say, but told by `seen` (one number per slot, kept hot) rather than by
// reading the whole record of every entry.
template <typename F>
void ForEachStaticNear(const WorldData& d, const Aabb& box, std::vector<uint32_t>& seen,
                       uint32_t& token, F&& visit) {
  // Raising the token makes every earlier mark stale without touching the array. When the counter
  // wraps to 0 it would match entries that were never marked, so the marks are wiped and counting
  // restarts at 1.
  if (++token == 0) {
    std::fill(seen.begin(), seen.end(), 0u);
    token = 1;
  }
  const CellRect q = d.Grid.Cover(box.Min.x, box.Min.z, box.Max.x, box.Max.z);
  for (int z = q.Z0; z <= q.Z1 && q.X0 <= q.X1; ++z)
    for (const std::vector<uint32_t>& cell : d.Grid.Row(z, q.X0, q.X1))
      for (uint32_t slot : cell) {
        if (seen[slot] == token) continue;
        seen[slot] = token;
        visit(slot);
      }
  // Unfiled shapes lie in no cell, so they are handed over whatever `box` is; the visitor has to
  // do its own overlap test.
  for (uint32_t slot : d.Unfiled) visit(slot);
}

// The push-out acts on exactly these shapes, and SyncTransforms uses the same test to decide whose
// order within a cell matters. Widening it for one changes the other.
bool IsSolidBox(const ShapeRecord& r) {
  return !r.Trigger && r.Shape.Finite &&
         (r.Shape.Kind == detail::ShapeKind::AlignedBox || r.Shape.Kind == detail::ShapeKind::Box);
}

// Game handlers may throw; one broken handler must not cut the step short for everyone else.
template <typename F>
void GuardedNotice(const Component& c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of a component on '" + c.GetGameObject().Name() +
               "' failed: " + e.what());
  }
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene)
    : SceneSystem(scene), _data(std::make_unique<WorldData>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Colliders normally leave through OnDisable before the scene drops its systems; any still
  // registered must not keep a pointer to a world that is gone.
  for (Tracked& tracked : _tracked)
    if (tracked.Transform) tracked.Transform->RemoveWatcher();
  // Freed slots stay in the array with a null Collider and are passed over.
  for (ShapeRecord& r : _data->Records)
    if (r.Collider) {
      r.Collider->_world = nullptr;
      r.Collider->_attachedRigidbody = nullptr;
    }
  for (Rigidbody* b : _data->Bodies) b->_world = nullptr;
}

// Writes both rows so the matrix stays symmetric and LayersInteract answers the same either way
// round. For layers 2 and 5, row 2 changes bit 5 and row 5 changes bit 2. An invalid layer leaves
// the matrix as it was.
void PhysicsWorld::SetLayerCollision(int a, int b, bool interact) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  const uint32_t bitA = 1u << unsigned(a);
  const uint32_t bitB = 1u << unsigned(b);
  if (interact) {
    _data->LayerMatrix[a] |= bitB;
    _data->LayerMatrix[b] |= bitA;
  } else {
    _data->LayerMatrix[a] &= ~bitB;
    _data->LayerMatrix[b] &= ~bitA;
  }
}

bool PhysicsWorld::LayersInteract(int a, int b) const {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return (_data->LayerMatrix[a] & (1u << unsigned(b))) != 0;
}

// Records does not shrink when a collider leaves; its slot goes to FreeSlots instead, so the live
// count is the difference.
size_t PhysicsWorld::ColliderCount() const {
  return _data->Records.size() - _data->FreeSlots.size();
}
size_t PhysicsWorld::MovingColliderCount() const {
  return _data->Moving.size();
}

// Raised when a collider without a body is added, removed, rebuilt or changes layer. Two equal
// readings mean the static set has not been touched in between, as far as the last sync saw.
uint64_t PhysicsWorld::StaticStamp() const {
  return _data->StaticStamp;
}

bool PhysicsWorld::HasMovingColliders(LayerSet layers, QueryTriggers triggers) const {
  const WorldData& d = *_data;
  for (uint32_t slot : d.Moving)
    if (d.Accepts(d.Records[slot], layers, triggers)) return true;
  return false;
}

// ---- registration ---------------------------------------------------------------------------

// The nearest registered body on the collider's object or an ancestor.
Rigidbody* PhysicsWorld::ResolveBody(const Collider& c) const {
  // Walks upward from the collider's own object, so the nearest body wins. Bodies whose `_world`
  // is not this one are passed over, which is why registering a body sets that field, and
  // unregistering clears it, before colliders are resolved again.
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
    for (const auto& comp : t->GetGameObject().Components())
      if (auto* body = dynamic_cast<Rigidbody*>(comp.get()))
        if (body->_world == this) return body;
  return nullptr;
}

void PhysicsWorld::Register(Collider& c) {
  if (c._world == this) return;
  WorldData& d = *_data;
  uint32_t slot;
  // Takes the most recently freed slot before growing the array.
  if (!d.FreeSlots.empty()) {
    slot = d.FreeSlots.back();
    d.FreeSlots.pop_back();
  } else {
    slot = uint32_t(d.Records.size());
    d.Records.emplace_back();
  }
  // The id is given once and survives switching off and on, so a collider keeps its place in
  // id-ordered results. The Serial below is new at each registration and tells two uses of one
  // slot apart.
  if (c._id == 0) c._id = d.NextId++;
  c._world = this;
  c._slot = slot;
  c._attachedRigidbody = ResolveBody(c);
  ShapeRecord& r = d.Records[slot];
  r = ShapeRecord{};
  r.Collider = &c;
  r.Object = &c.GetGameObject();
  r.Body = c._attachedRigidbody;
  r.Id = c._id;
  r.Serial = d.NextSerial++;
  r.Trigger = c._trigger;
  r.Moving = r.Body != nullptr;
  r.Layer = r.Object->Layer();
  r.Pose = c.GetTransform().LocalToWorldMatrix();
  // Track has to come before NoteBuilt, which reads the transform stored here.
  Track(slot, c);
  c.BuildWorldShape(r.Shape);
  NoteBuilt(slot, c);
  if (r.Moving) {
    InsertById(d.Moving, d.Records, slot);
  } else {
    ++d.StaticStamp;
    // Insert also fills in the cell rectangle, which is needed later to take the shape out of the
    // same cells, so `Rect` must not change while the shape is filed.
    r.Filed = d.Grid.Insert(slot, r.Shape.Bounds, r.Rect);
    if (!r.Filed) InsertById(d.Unfiled, d.Records, slot);
  }
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c._world != this) return;
  WorldData& d = *_data;
  const uint32_t slot = c._slot;
  ShapeRecord& r = d.Records[slot];
  // Silently: a collider switched off reports no leave.
  std::erase_if(d.Pairs,
                [slot](const WorldData::Pair& p) { return p.SlotA == slot || p.SlotB == slot; });
  if (!r.Moving) ++d.StaticStamp;
  // The record says which container holds the slot, so the slot is taken out before the record is
  // reset.
  if (r.Moving) {
    EraseSlot(d.Moving, slot);
  } else if (r.Filed) {
    d.Grid.Remove(slot, r.Rect);
  } else {
    EraseSlot(d.Unfiled, slot);
  }
  r = ShapeRecord{};
  if (_tracked[slot].Transform) _tracked[slot].Transform->RemoveWatcher();
  _tracked[slot] = Tracked{};
  d.FreeSlots.push_back(slot);
  c._world = nullptr;
  c._attachedRigidbody = nullptr;
}

// Reads trigger, layer, body, pose and shape afresh, and moves the slot between `Moving` and the
// static containers if the collider has gained or lost a body.
void PhysicsWorld::Refresh(Collider& c) {
  if (c._world != this) return;
  WorldData& d = *_data;
  const uint32_t slot = c._slot;
  ShapeRecord& r = d.Records[slot];
  r.Trigger = c._trigger;
  r.Layer = r.Object->Layer();
  Rigidbody* body = ResolveBody(c);
  const bool moving = body != nullptr;
  // Raises the stamp if the collider was static before or is static now; only a change from moving
  // to moving leaves the static set alone.
  if (!moving || !r.Moving) ++d.StaticStamp;
  if (moving != r.Moving) {
    if (r.Moving) {
      EraseSlot(d.Moving, slot);
    } else if (r.Filed) {
      d.Grid.Remove(slot, r.Rect);
      r.Filed = false;
    } else {
      EraseSlot(d.Unfiled, slot);
    }
  } else if (!r.Moving) {
    // Still static, but the new bounds may cover other cells, so it is taken out here under the
    // old rectangle and filed again below. A collider that stays moving keeps its place, since its
    // id is the same.
    if (r.Filed)
      d.Grid.Remove(slot, r.Rect);
    else
      EraseSlot(d.Unfiled, slot);
    r.Filed = false;
  }
  c._attachedRigidbody = body;
  r.Body = body;
  r.Pose = c.GetTransform().LocalToWorldMatrix();
  Track(slot, c);
  c.BuildWorldShape(r.Shape);
  NoteBuilt(slot, c);
  if (moving) {
    if (!r.Moving) InsertById(d.Moving, d.Records, slot);
  } else {
    r.Filed = d.Grid.Insert(slot, r.Shape.Bounds, r.Rect);
    if (!r.Filed) InsertById(d.Unfiled, d.Records, slot);
  }
  // Set last because the tests above compare against the old value.
  r.Moving = moving;
}

void PhysicsWorld::Track(uint32_t slot, Collider& c) {
  // Follows the capacity of Records, not its size, so these arrays grow only when Records itself
  // has reallocated.
  if (_tracked.size() < _data->Records.size()) _tracked.resize(_data->Records.capacity());
  if (_seen.size() < _tracked.size()) _seen.resize(_tracked.size(), 0u);
  Tracked& tracked = _tracked[slot];
  // Each slot holds one watch. Refresh calls this again for a slot already tracked, so the old
  // watch is released first to keep adds and removes balanced.
  if (tracked.Transform) tracked.Transform->RemoveWatcher();
  Transform& t = c.GetTransform();
  t.AddWatcher();
  tracked = Tracked{&t, t.PoseStamp(), t.PlaceStamp(), false};
}

// Decides whether a later sync may compare the place stamp alone. Both conditions are needed: the
// shape must be unaffected by turning, and turning must leave its origin where it is. Call it
// after Track and after the shape is built.
void PhysicsWorld::NoteBuilt(uint32_t slot, const Collider& c) {
  Tracked& tracked = _tracked[slot];
  tracked.TurnsIgnored = c.ShapeIgnoresTurns() && tracked.Transform->OriginSurvivesTurns();
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (body._world == this) return;
  WorldData& d = *_data;
  // Like a collider's id, the order number is given once, so a body that is switched off and on
  // returns to the same place in the stepping order.
  if (body._order == 0) body._order = d.NextBodyOrder++;
  body._world = this;
  auto it = std::lower_bound(d.Bodies.begin(), d.Bodies.end(), body._order,
                             [](const Rigidbody* b, uint32_t order) { return b->_order < order; });
  d.Bodies.insert(it, &body);
  d.ScratchColliders.clear();
  body.GetGameObject().GetComponentsInChildren(d.ScratchColliders);
  // Only colliders whose nearest body has changed are refreshed; one below a nearer registered
  // body keeps it.
  for (Collider* c : d.ScratchColliders)
    if (c->_world == this && c->_attachedRigidbody != ResolveBody(*c)) Refresh(*c);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (body._world != this) return;
  WorldData& d = *_data;
  d.Bodies.erase(std::remove(d.Bodies.begin(), d.Bodies.end(), &body), d.Bodies.end());
  body._world = nullptr;
  // The slots are copied out first because Refresh may erase from `Moving`. With `_world` already
  // cleared, each collider finds the next body up or becomes static.
  d.ScratchSlots.clear();
  for (uint32_t s : d.Moving)
    if (d.Records[s].Body == &body) d.ScratchSlots.push_back(s);
  for (uint32_t s : d.ScratchSlots) Refresh(*d.Records[s].Collider);
}

// ---- sync and step --------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
  WorldData& d = *_data;
  // Layer changes are counted apart from pose changes, so they are handled before the early return
  // below.
  if (const uint64_t changes = GetScene().LayerChanges(); changes != _seenLayerChanges) {
    _seenLayerChanges = changes;
    for (ShapeRecord& r : d.Records) {
      if (!r.Collider || r.Object->Layer() == r.Layer) continue;
      r.Layer = r.Object->Layer();
      if (!r.Moving) ++d.StaticStamp;
    }
  }
  // Every tracked transform was read at its last change or registration: none has changed since
  // unless the scene counted it.
  const uint64_t poseChanges = GetScene().WatchedPoseChanges();
  if (poseChanges == _seenPoseChanges) return;
  _seenPoseChanges = poseChanges;
  const uint32_t count = uint32_t(d.Records.size());
  for (uint32_t slot = 0; slot < count; ++slot) {
    Tracked& tracked = _tracked[slot];
    Transform* t = tracked.Transform;
    if (!t) continue;
    if (tracked.TurnsIgnored ? t->PlaceStamp() == tracked.PlaceStamp
                             : t->PoseStamp() == tracked.PoseStamp)
      continue;
    tracked.PoseStamp = t->PoseStamp();
    tracked.PlaceStamp = t->PlaceStamp();
    ShapeRecord& r = d.Records[slot];
    const Mat4& m = t->LocalToWorldMatrix();
    // A stamp can move on while the matrix comes out equal. The shape then stands, but whether
    // turns can be ignored is asked again.
    if (m == r.Pose) {
      NoteBuilt(slot, *r.Collider);
      continue;
    }
    r.Pose = m;
    const Aabb before = r.Shape.Bounds;
    r.Collider->BuildWorldShape(r.Shape);
    NoteBuilt(slot, *r.Collider);
    // Moving shapes are not in the grid, so rebuilding the shape is enough.
    if (r.Moving) continue;
    ++d.StaticStamp;
    // Pick-ups bob and turn inside their cells: a shape still filed in the same cells stays put.
    // Only solid boxes keep their place at the end of each cell, since the push-out meets them
    // in cell order; every other reader sorts what it finds.
    if (r.Filed && !IsSolidBox(r)) {
      // Equal bounds mean equal cells, which saves working them out. The stamp is already raised,
      // because the shape may have changed within the same bounds.
      if (r.Shape.Bounds.Min == before.Min && r.Shape.Bounds.Max == before.Max) continue;
      CellRect cells;
      if (d.Grid.CellsFor(r.Shape.Bounds, cells) && cells == r.Rect) continue;
    }
    if (r.Filed)
      d.Grid.Remove(slot, r.Rect);
    else
      EraseSlot(d.Unfiled, slot);
    r.Filed = d.Grid.Insert(slot, r.Shape.Bounds, r.Rect);
    if (!r.Filed) InsertById(d.Unfiled, d.Records, slot);
  }
}

void PhysicsWorld::OnFramePhase(FramePhase phase) {
  if (phase == FramePhase::FrameBegin || phase == FramePhase::Animation) SyncTransforms();
}

void PhysicsWorld::OnUnload() {
  // With the remembered pairs gone, the next step reports no leaves for them.
  _data->Pairs.clear();
}

void PhysicsWorld::OnLoaded() {
  // Pooled pick-ups, portal parts and racers are built switched off and register in play: room
  // for every collider the level holds, on or off, is made now rather than by the first of
  // them to come on during a frame.
  WorldData& d = *_data;
  std::vector<GameObject*> roots;
  GetScene().GetRootObjects(roots);
  std::vector<Collider*> colliders;
  for (GameObject* root : roots) root->GetComponentsInChildren(colliders, true);
  std::vector<Rigidbody*> bodies;
  for (GameObject* root : roots) root->GetComponentsInChildren(bodies, true);
  d.Bodies.reserve(std::max(bodies.size(), d.Bodies.size()) + 16);
  const size_t room = std::max(colliders.size(), d.Records.size()) + 16;
  d.Records.reserve(room);
  d.FreeSlots.reserve(room);
  d.Moving.reserve(room);
  d.Unfiled.reserve(room);
  d.ScratchColliders.reserve(room);
  d.ScratchSlots.reserve(room);
  d.Pairs.reserve(room);
  d.NewPairs.reserve(room);
  d.Notices.reserve(room);
  _movingBounds.reserve(room);
  _pushed.reserve(room);
  // Sized from the capacity, so it must follow the reserve above. With 100 colliders and no more
  // records than that, room is 116, and Track needs no resize until Records outgrows its capacity.
  _tracked.resize(d.Records.capacity());
  _seen.resize(_tracked.size(), 0u);
}

void PhysicsWorld::OnPhysicsStep() {
  WorldData& d = *_data;
  if (d.Delivering) return;  // a handler that runs a step of its own gets nothing
  SyncTransforms();

  // Dynamic bodies move, then their solid spheres leave the solid boxes they ended up in.
  const float dt = GetScene().GetTime().FixedDeltaTime();
  // The solid spheres of bodies that are pushed, in `moving` order: nothing below changes which
  // they are, and most moving colliders are triggers or on kinematic bodies.
  _pushed.clear();
  for (uint32_t slot : d.Moving) {
    const ShapeRecord& r = d.Records[slot];
    // Body is not null here: a slot is in `Moving` only while a body was found for it.
    if (!r.Body->_kinematic && !r.Trigger && r.Shape.Kind == detail::ShapeKind::Sphere)
      _pushed.push_back(slot);
  }
  for (size_t bi = 0; bi < d.Bodies.size(); ++bi) {
    Rigidbody& body = *d.Bodies[bi];
    if (body._kinematic) continue;
    Transform& t = body.GetTransform();
    // Velocity is updated before position, so this step's gravity already counts in the move. From
    // rest, with gravity -10 and a step of 0.02, velocity becomes -0.2 and the body moves -0.004.
    if (body._useGravity) body._velocity += _gravity * dt;
    if (body._velocity != kVec3Zero) t.SetPosition(t.Position() + body._velocity * dt);
    for (size_t mi = 0; mi < _pushed.size(); ++mi) {
      const uint32_t slot = _pushed[mi];
      ShapeRecord& r = d.Records[slot];
      if (r.Body != &body) continue;
      // The body has just moved, and an earlier sphere of the same body may have pushed it too, so
      // the shape is rebuilt now. `Pose` is left old, so the sync after the loop still sees the
      // change.
      r.Collider->BuildWorldShape(r.Shape);
      if (!r.Shape.Finite) continue;
      const int layer = r.Object->Layer();
      Vec3 c = r.Shape.Center;
      Vec3 total(0.0f);
      // A few passes settle a sphere pushed from one wall into its neighbour in a corner.
      for (int pass = 0; pass < 4; ++pass) {
        bool pushed = false;
        const Aabb box{c - Vec3(r.Shape.Radius), c + Vec3(r.Shape.Radius)};
        d.ForEachNear(box, [&](uint32_t other) {
          const ShapeRecord& o = d.Records[other];
          if (other == slot || (o.Body == &body) || !IsSolidBox(o)) return;
          if (!LayersInteract(layer, o.Object->Layer())) return;
          Vec3 push;
          // Tests the centre as already shifted by earlier boxes in this pass, so the result
          // depends on the order in which boxes are met.
          if (!detail::SpherePushOut(o.Shape, c, r.Shape.Radius, push)) return;
          c += push;
          total += push;
          const float len = glm::length(push);
          if (len > 0.0f) {
            const Vec3 n = push / len;
            // Removes only the part of the velocity that points into the surface, leaving the
            // slide along it. Velocity (3, -4, 0) against normal (0, 1, 0) gives -4 and becomes
            // (3, 0, 0). A body already moving away is not slowed.
            const float into = glm::dot(body._velocity, n);
            if (into < 0.0f) body._velocity -= n * into;
          }
          pushed = true;
        });
        if (!pushed) break;
      }
      if (total != kVec3Zero) t.SetPosition(t.Position() + total);
    }
  }
  // Brings records up to the final positions before overlaps are tested.
  SyncTransforms();

  // Pairs now overlapping, each once, in key order.
  d.NewPairs.clear();
  _movingBounds.resize(d.Moving.size());
  for (size_t mi = 0; mi < d.Moving.size(); ++mi)
    _movingBounds[mi] = d.Records[d.Moving[mi]].Shape.Bounds;
  for (size_t mi = 0; mi < d.Moving.size(); ++mi) {
    const uint32_t slot = d.Moving[mi];
    const ShapeRecord& a = d.Records[slot];
    if (!a.Shape.Finite) continue;
    const int layerA = a.Object->Layer();
    auto consider = [&](uint32_t other) {
      const ShapeRecord& b = d.Records[other];
      // Moving against moving: each pair from the side with the lower id.
      if (b.Moving && b.Id <= a.Id) return;
      // A pair counts only if at least one side is a trigger, and not if both belong to one object
      // or one body.
      if (!(a.Trigger || b.Trigger) || a.Object == b.Object || (a.Body && a.Body == b.Body)) return;
      if (!LayersInteract(layerA, b.Object->Layer())) return;
      if (!a.Shape.Bounds.Overlaps(b.Shape.Bounds) || !detail::ShapesOverlap(a.Shape, b.Shape))
        return;
      const bool aFirst = a.Id < b.Id;
      const uint64_t lo = aFirst ? a.Id : b.Id;
      const uint64_t hi = aFirst ? b.Id : a.Id;
      // The lower id goes in the upper half, so a pair has the same key whichever side found it
      // and can be matched between steps. Ids 2 and 5 give 2 * 2^32 + 5 = 8589934597.
      d.NewPairs.push_back({(lo << 32) | hi, aFirst ? slot : other, aFirst ? other : slot});
    };
    ForEachStaticNear(d, a.Shape.Bounds, _seen, _seenToken, consider);
    // Moving against moving is taken from the lower id's side: `moving` is in id order.
    // Most moving pairs are far apart: their bounds, which `consider` tests anyway, say so first.
    for (size_t mj = mi + 1; mj < d.Moving.size(); ++mj)
      if (a.Shape.Bounds.Overlaps(_movingBounds[mj])) consider(d.Moving[mj]);
  }
  std::sort(d.NewPairs.begin(), d.NewPairs.end(),
            [](const WorldData::Pair& x, const WorldData::Pair& y) { return x.Key < y.Key; });

  d.Notices.clear();
  // Serials are stored beside the slots so that a slot given to another collider during delivery
  // is not mistaken for the old one.
  auto notice = [&](const WorldData::Pair& p, bool enter) {
    d.Notices.push_back(
        {p.SlotA, p.SlotB, d.Records[p.SlotA].Serial, d.Records[p.SlotB].Serial, enter});
  };
  {
    // Two merges over lists sorted by key: the first reports pairs that ended, the second pairs
    // that began, so a step's leaves come before its enters. With old keys 1, 2 and new keys 2, 3,
    // key 1 leaves, then 3 enters, and 2 is silent.
    size_t i = 0, j = 0;
    while (i < d.Pairs.size() || j < d.NewPairs.size()) {
      if (j == d.NewPairs.size() || (i < d.Pairs.size() && d.Pairs[i].Key < d.NewPairs[j].Key)) {
        notice(d.Pairs[i++], false);
      } else if (i == d.Pairs.size() || d.NewPairs[j].Key < d.Pairs[i].Key) {
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    for (i = 0, j = 0; j < d.NewPairs.size(); ++j) {
      while (i < d.Pairs.size() && d.Pairs[i].Key < d.NewPairs[j].Key) ++i;
      if (i == d.Pairs.size() || d.Pairs[i].Key != d.NewPairs[j].Key) notice(d.NewPairs[j], true);
    }
  }
  // Swapped before delivery, so a handler that unregisters a collider removes its pairs from the
  // list the next step will compare against.
  d.Pairs.swap(d.NewPairs);

  // Delivery may change the world; each notice re-checks that both colliders are still the
  // registrations it was made for.
  auto alive = [&](uint32_t slot, uint64_t serial) {
    return slot < d.Records.size() && d.Records[slot].Collider && d.Records[slot].Serial == serial;
  };
  // While this is set, a nested step returns at once; otherwise it would clear the notices being
  // walked here.
  d.Delivering = true;
  for (size_t ni = 0; ni < d.Notices.size(); ++ni) {
    const WorldData::Notice n = d.Notices[ni];
    for (int side = 0; side < 2; ++side) {
      const uint32_t selfSlot = side == 0 ? n.SlotA : n.SlotB;
      const uint64_t selfSerial = side == 0 ? n.SerialA : n.SerialB;
      const uint32_t otherSlot = side == 0 ? n.SlotB : n.SlotA;
      const uint64_t otherSerial = side == 0 ? n.SerialB : n.SerialA;
      if (!alive(selfSlot, selfSerial) || !alive(otherSlot, otherSerial)) break;
      Collider& self = *d.Records[selfSlot].Collider;
      GameObject* receivers[2] = {&self.GetGameObject(), nullptr};
      // The collider's own object hears first, then the object of its body if that is a different
      // one.
      if (Rigidbody* body = self._attachedRigidbody)
        if (&body->GetGameObject() != receivers[0]) receivers[1] = &body->GetGameObject();
      for (GameObject* go : receivers) {
        if (!go) continue;
        // The count is read again each time round, because a handler may add or remove components.
        // The registrations are checked again too, since it may also have switched off either
        // collider.
        for (size_t ci = 0; ci < go->Components().size(); ++ci) {
          if (!alive(selfSlot, selfSerial) || !alive(otherSlot, otherSerial)) break;
          Component& comp = *go->Components()[ci];
          Collider& other = *d.Records[otherSlot].Collider;
          if (n.Enter) {
            GuardedNotice(comp, "OnTriggerEnter", [&] { comp.OnTriggerEnter(other); });
          } else {
            GuardedNotice(comp, "OnTriggerExit", [&] { comp.OnTriggerExit(other); });
          }
        }
      }
    }
  }
  d.Delivering = false;
}

// ---- queries --------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           LayerSet layers, QueryTriggers triggers) const {
  // Cleared first, so a miss or an unusable ray leaves a default hit and not the caller's old one.
  hit = RaycastHit{};
  Ray ray;
  if (!detail::PrepareRay(origin, direction, maxDistance, ray)) return false;
  BestHit best;
  if (!_data->Raycast(ray, layers, triggers, best)) return false;
  _data->WriteHit(ray, best, hit);
  return true;
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, RaycastHit& hit, LayerSet layers,
                            QueryTriggers triggers) const {
  // The direction is passed without normalizing, and its length is the reach: from (0, 0, 0) to
  // (3, 4, 0) the ray may go 5.
  const Vec3 d = to - from;
  return Raycast(from, d, glm::length(d), hit, layers, triggers);
}

size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                   LayerSet layers, QueryTriggers triggers) const {
  out.clear();
  const WorldData& d = *_data;
  d.ForEachSphereOverlap(center, radius, layers, triggers,
                         [&](uint32_t slot) { out.push_back(d.Records[slot].Collider); });
  // Grid order depends on cells and filing history; sorting by id makes the result repeatable.
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
  return out.size();
}

size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::span<Collider*> out,
                                   LayerSet layers, QueryTriggers triggers) const {
  // Ordered like the vector form even when the buffer is too small: keep the lowest ids.
  size_t n = 0;
  const WorldData& d = *_data;
  d.ForEachSphereOverlap(center, radius, layers, triggers, [&](uint32_t slot) {
    Collider* c = d.Records[slot].Collider;
    if (out.empty()) return;
    // Keeps a heap with the highest id in front. With room for two and ids 7, 3, 5 met in turn, 5
    // replaces 7 and the result is 3, 5. The return value is the number stored, not the number
    // found.
    if (n < out.size()) {
      out[n++] = c;
      std::push_heap(out.begin(), out.begin() + std::ptrdiff_t(n),
                     [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
    } else if (c->Id() < out.front()->Id()) {
      auto less = [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); };
      // Moves the highest id to the back, where it is overwritten, then restores the heap.
      std::pop_heap(out.begin(), out.end(), less);
      out.back() = c;
      std::push_heap(out.begin(), out.end(), less);
    }
  });
  std::sort(out.begin(), out.begin() + std::ptrdiff_t(n),
            [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
  return n;
}

void PhysicsWorld::RaycastBatch(std::span<const RaycastCommand> commands,
                                std::span<RaycastHit> results) const {
  // The shorter span sets the count: three commands with room for two results run two, and extra
  // results are not passed on.
  const size_t n = std::min(commands.size(), results.size());
  _data->RaycastRun(commands.first(n), results.first(n));
}

}  // namespace Engine
