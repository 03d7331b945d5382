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

void InsertById(std::vector<uint32_t>& list, const std::vector<ShapeRecord>& records,
                uint32_t slot) {
  const uint32_t id = records[slot].id;
  auto it = std::lower_bound(list.begin(), list.end(), id,
                             [&](uint32_t s, uint32_t value) { return records[s].id < value; });
  list.insert(it, slot);
}

void EraseSlot(std::vector<uint32_t>& list, uint32_t slot) {
  auto it = std::find(list.begin(), list.end(), slot);
  if (it != list.end()) list.erase(it);
}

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
  if (++token == 0) {
    std::fill(seen.begin(), seen.end(), 0u);
    token = 1;
  }
  const CellRect q = d.grid.Cover(box.Min.x, box.Min.z, box.Max.x, box.Max.z);
  for (int z = q.z0; z <= q.z1 && q.x0 <= q.x1; ++z)
    for (const std::vector<uint32_t>& cell : d.grid.Row(z, q.x0, q.x1))
      for (uint32_t slot : cell) {
        if (seen[slot] == token) continue;
        seen[slot] = token;
        visit(slot);
      }
  for (uint32_t slot : d.unfiled) visit(slot);
}

bool IsSolidBox(const ShapeRecord& r) {
  return !r.trigger && r.shape.finite &&
         (r.shape.kind == detail::ShapeKind::AlignedBox || r.shape.kind == detail::ShapeKind::Box);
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
    if (tracked.transform) tracked.transform->RemoveWatcher();
  for (ShapeRecord& r : _data->records)
    if (r.collider) {
      r.collider->_world = nullptr;
      r.collider->_attachedRigidbody = nullptr;
    }
  for (Rigidbody* b : _data->bodies) b->_world = nullptr;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool interact) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  const uint32_t bitA = 1u << unsigned(a);
  const uint32_t bitB = 1u << unsigned(b);
  if (interact) {
    _data->layerMatrix[a] |= bitB;
    _data->layerMatrix[b] |= bitA;
  } else {
    _data->layerMatrix[a] &= ~bitB;
    _data->layerMatrix[b] &= ~bitA;
  }
}

bool PhysicsWorld::LayersInteract(int a, int b) const {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return (_data->layerMatrix[a] & (1u << unsigned(b))) != 0;
}

size_t PhysicsWorld::ColliderCount() const {
  return _data->records.size() - _data->freeSlots.size();
}
size_t PhysicsWorld::MovingColliderCount() const {
  return _data->moving.size();
}

uint64_t PhysicsWorld::StaticStamp() const {
  return _data->staticStamp;
}

bool PhysicsWorld::HasMovingColliders(LayerSet layers, QueryTriggers triggers) const {
  const WorldData& d = *_data;
  for (uint32_t slot : d.moving)
    if (d.Accepts(d.records[slot], layers, triggers)) return true;
  return false;
}

// ---- registration ---------------------------------------------------------------------------

// The nearest registered body on the collider's object or an ancestor.
Rigidbody* PhysicsWorld::ResolveBody(const Collider& c) const {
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
  if (!d.freeSlots.empty()) {
    slot = d.freeSlots.back();
    d.freeSlots.pop_back();
  } else {
    slot = uint32_t(d.records.size());
    d.records.emplace_back();
  }
  if (c._id == 0) c._id = d.nextId++;
  c._world = this;
  c._slot = slot;
  c._attachedRigidbody = ResolveBody(c);
  ShapeRecord& r = d.records[slot];
  r = ShapeRecord{};
  r.collider = &c;
  r.object = &c.GetGameObject();
  r.body = c._attachedRigidbody;
  r.id = c._id;
  r.serial = d.nextSerial++;
  r.trigger = c._trigger;
  r.moving = r.body != nullptr;
  r.layer = r.object->Layer();
  r.pose = c.GetTransform().LocalToWorldMatrix();
  Track(slot, c);
  c.BuildWorldShape(r.shape);
  NoteBuilt(slot, c);
  if (r.moving) {
    InsertById(d.moving, d.records, slot);
  } else {
    ++d.staticStamp;
    r.filed = d.grid.Insert(slot, r.shape.bounds, r.rect);
    if (!r.filed) InsertById(d.unfiled, d.records, slot);
  }
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c._world != this) return;
  WorldData& d = *_data;
  const uint32_t slot = c._slot;
  ShapeRecord& r = d.records[slot];
  // Silently: a collider switched off reports no leave.
  std::erase_if(d.pairs,
                [slot](const WorldData::Pair& p) { return p.slotA == slot || p.slotB == slot; });
  if (!r.moving) ++d.staticStamp;
  if (r.moving) {
    EraseSlot(d.moving, slot);
  } else if (r.filed) {
    d.grid.Remove(slot, r.rect);
  } else {
    EraseSlot(d.unfiled, slot);
  }
  r = ShapeRecord{};
  if (_tracked[slot].transform) _tracked[slot].transform->RemoveWatcher();
  _tracked[slot] = Tracked{};
  d.freeSlots.push_back(slot);
  c._world = nullptr;
  c._attachedRigidbody = nullptr;
}

void PhysicsWorld::Refresh(Collider& c) {
  if (c._world != this) return;
  WorldData& d = *_data;
  const uint32_t slot = c._slot;
  ShapeRecord& r = d.records[slot];
  r.trigger = c._trigger;
  r.layer = r.object->Layer();
  Rigidbody* body = ResolveBody(c);
  const bool moving = body != nullptr;
  if (!moving || !r.moving) ++d.staticStamp;
  if (moving != r.moving) {
    if (r.moving) {
      EraseSlot(d.moving, slot);
    } else if (r.filed) {
      d.grid.Remove(slot, r.rect);
      r.filed = false;
    } else {
      EraseSlot(d.unfiled, slot);
    }
  } else if (!r.moving) {
    if (r.filed)
      d.grid.Remove(slot, r.rect);
    else
      EraseSlot(d.unfiled, slot);
    r.filed = false;
  }
  c._attachedRigidbody = body;
  r.body = body;
  r.pose = c.GetTransform().LocalToWorldMatrix();
  Track(slot, c);
  c.BuildWorldShape(r.shape);
  NoteBuilt(slot, c);
  if (moving) {
    if (!r.moving) InsertById(d.moving, d.records, slot);
  } else {
    r.filed = d.grid.Insert(slot, r.shape.bounds, r.rect);
    if (!r.filed) InsertById(d.unfiled, d.records, slot);
  }
  r.moving = moving;
}

void PhysicsWorld::Track(uint32_t slot, Collider& c) {
  if (_tracked.size() < _data->records.size()) _tracked.resize(_data->records.capacity());
  if (_seen.size() < _tracked.size()) _seen.resize(_tracked.size(), 0u);
  Tracked& tracked = _tracked[slot];
  if (tracked.transform) tracked.transform->RemoveWatcher();
  Transform& t = c.GetTransform();
  t.AddWatcher();
  tracked = Tracked{&t, t.PoseStamp(), t.PlaceStamp(), false};
}

void PhysicsWorld::NoteBuilt(uint32_t slot, const Collider& c) {
  Tracked& tracked = _tracked[slot];
  tracked.turnsIgnored = c.ShapeIgnoresTurns() && tracked.transform->OriginSurvivesTurns();
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (body._world == this) return;
  WorldData& d = *_data;
  if (body._order == 0) body._order = d.nextBodyOrder++;
  body._world = this;
  auto it = std::lower_bound(d.bodies.begin(), d.bodies.end(), body._order,
                             [](const Rigidbody* b, uint32_t order) { return b->_order < order; });
  d.bodies.insert(it, &body);
  d.scratchColliders.clear();
  body.GetGameObject().GetComponentsInChildren(d.scratchColliders);
  for (Collider* c : d.scratchColliders)
    if (c->_world == this && c->_attachedRigidbody != ResolveBody(*c)) Refresh(*c);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (body._world != this) return;
  WorldData& d = *_data;
  d.bodies.erase(std::remove(d.bodies.begin(), d.bodies.end(), &body), d.bodies.end());
  body._world = nullptr;
  d.scratchSlots.clear();
  for (uint32_t s : d.moving)
    if (d.records[s].body == &body) d.scratchSlots.push_back(s);
  for (uint32_t s : d.scratchSlots) Refresh(*d.records[s].collider);
}

// ---- sync and step --------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
  WorldData& d = *_data;
  if (const uint64_t changes = GetScene().LayerChanges(); changes != _seenLayerChanges) {
    _seenLayerChanges = changes;
    for (ShapeRecord& r : d.records) {
      if (!r.collider || r.object->Layer() == r.layer) continue;
      r.layer = r.object->Layer();
      if (!r.moving) ++d.staticStamp;
    }
  }
  // Every tracked transform was read at its last change or registration: none has changed since
  // unless the scene counted it.
  const uint64_t poseChanges = GetScene().WatchedPoseChanges();
  if (poseChanges == _seenPoseChanges) return;
  _seenPoseChanges = poseChanges;
  const uint32_t count = uint32_t(d.records.size());
  for (uint32_t slot = 0; slot < count; ++slot) {
    Tracked& tracked = _tracked[slot];
    Transform* t = tracked.transform;
    if (!t) continue;
    if (tracked.turnsIgnored ? t->PlaceStamp() == tracked.placeStamp
                             : t->PoseStamp() == tracked.poseStamp)
      continue;
    tracked.poseStamp = t->PoseStamp();
    tracked.placeStamp = t->PlaceStamp();
    ShapeRecord& r = d.records[slot];
    const Mat4& m = t->LocalToWorldMatrix();
    if (m == r.pose) {
      NoteBuilt(slot, *r.collider);
      continue;
    }
    r.pose = m;
    const Aabb before = r.shape.bounds;
    r.collider->BuildWorldShape(r.shape);
    NoteBuilt(slot, *r.collider);
    if (r.moving) continue;
    ++d.staticStamp;
    // Pick-ups bob and turn inside their cells: a shape still filed in the same cells stays put.
    // Only solid boxes keep their place at the end of each cell, since the push-out meets them
    // in cell order; every other reader sorts what it finds.
    if (r.filed && !IsSolidBox(r)) {
      if (r.shape.bounds.Min == before.Min && r.shape.bounds.Max == before.Max) continue;
      CellRect cells;
      if (d.grid.CellsFor(r.shape.bounds, cells) && cells == r.rect) continue;
    }
    if (r.filed)
      d.grid.Remove(slot, r.rect);
    else
      EraseSlot(d.unfiled, slot);
    r.filed = d.grid.Insert(slot, r.shape.bounds, r.rect);
    if (!r.filed) InsertById(d.unfiled, d.records, slot);
  }
}

void PhysicsWorld::OnFramePhase(FramePhase phase) {
  if (phase == FramePhase::FrameBegin || phase == FramePhase::Animation) SyncTransforms();
}

void PhysicsWorld::OnUnload() {
  _data->pairs.clear();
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
  d.bodies.reserve(std::max(bodies.size(), d.bodies.size()) + 16);
  const size_t room = std::max(colliders.size(), d.records.size()) + 16;
  d.records.reserve(room);
  d.freeSlots.reserve(room);
  d.moving.reserve(room);
  d.unfiled.reserve(room);
  d.scratchColliders.reserve(room);
  d.scratchSlots.reserve(room);
  d.pairs.reserve(room);
  d.newPairs.reserve(room);
  d.notices.reserve(room);
  _movingBounds.reserve(room);
  _pushed.reserve(room);
  _tracked.resize(d.records.capacity());
  _seen.resize(_tracked.size(), 0u);
}

void PhysicsWorld::OnPhysicsStep() {
  WorldData& d = *_data;
  if (d.delivering) return;  // a handler that runs a step of its own gets nothing
  SyncTransforms();

  // Dynamic bodies move, then their solid spheres leave the solid boxes they ended up in.
  const float dt = GetScene().GetTime().FixedDeltaTime();
  // The solid spheres of bodies that are pushed, in `moving` order: nothing below changes which
  // they are, and most moving colliders are triggers or on kinematic bodies.
  _pushed.clear();
  for (uint32_t slot : d.moving) {
    const ShapeRecord& r = d.records[slot];
    if (!r.body->_kinematic && !r.trigger && r.shape.kind == detail::ShapeKind::Sphere)
      _pushed.push_back(slot);
  }
  for (size_t bi = 0; bi < d.bodies.size(); ++bi) {
    Rigidbody& body = *d.bodies[bi];
    if (body._kinematic) continue;
    Transform& t = body.GetTransform();
    if (body._useGravity) body._velocity += _gravity * dt;
    if (body._velocity != kVec3Zero) t.SetPosition(t.Position() + body._velocity * dt);
    for (size_t mi = 0; mi < _pushed.size(); ++mi) {
      const uint32_t slot = _pushed[mi];
      ShapeRecord& r = d.records[slot];
      if (r.body != &body) continue;
      r.collider->BuildWorldShape(r.shape);
      if (!r.shape.finite) continue;
      const int layer = r.object->Layer();
      Vec3 c = r.shape.center;
      Vec3 total(0.0f);
      // A few passes settle a sphere pushed from one wall into its neighbour in a corner.
      for (int pass = 0; pass < 4; ++pass) {
        bool pushed = false;
        const Aabb box{c - Vec3(r.shape.radius), c + Vec3(r.shape.radius)};
        d.ForEachNear(box, [&](uint32_t other) {
          const ShapeRecord& o = d.records[other];
          if (other == slot || (o.body == &body) || !IsSolidBox(o)) return;
          if (!LayersInteract(layer, o.object->Layer())) return;
          Vec3 push;
          if (!detail::SpherePushOut(o.shape, c, r.shape.radius, push)) return;
          c += push;
          total += push;
          const float len = glm::length(push);
          if (len > 0.0f) {
            const Vec3 n = push / len;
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
  SyncTransforms();

  // Pairs now overlapping, each once, in key order.
  d.newPairs.clear();
  _movingBounds.resize(d.moving.size());
  for (size_t mi = 0; mi < d.moving.size(); ++mi)
    _movingBounds[mi] = d.records[d.moving[mi]].shape.bounds;
  for (size_t mi = 0; mi < d.moving.size(); ++mi) {
    const uint32_t slot = d.moving[mi];
    const ShapeRecord& a = d.records[slot];
    if (!a.shape.finite) continue;
    const int layerA = a.object->Layer();
    auto consider = [&](uint32_t other) {
      const ShapeRecord& b = d.records[other];
      // Moving against moving: each pair from the side with the lower id.
      if (b.moving && b.id <= a.id) return;
      if (!(a.trigger || b.trigger) || a.object == b.object || (a.body && a.body == b.body)) return;
      if (!LayersInteract(layerA, b.object->Layer())) return;
      if (!a.shape.bounds.Overlaps(b.shape.bounds) || !detail::ShapesOverlap(a.shape, b.shape))
        return;
      const bool aFirst = a.id < b.id;
      const uint64_t lo = aFirst ? a.id : b.id;
      const uint64_t hi = aFirst ? b.id : a.id;
      d.newPairs.push_back({(lo << 32) | hi, aFirst ? slot : other, aFirst ? other : slot});
    };
    ForEachStaticNear(d, a.shape.bounds, _seen, _seenToken, consider);
    // Moving against moving is taken from the lower id's side: `moving` is in id order.
    // Most moving pairs are far apart: their bounds, which `consider` tests anyway, say so first.
    for (size_t mj = mi + 1; mj < d.moving.size(); ++mj)
      if (a.shape.bounds.Overlaps(_movingBounds[mj])) consider(d.moving[mj]);
  }
  std::sort(d.newPairs.begin(), d.newPairs.end(),
            [](const WorldData::Pair& x, const WorldData::Pair& y) { return x.key < y.key; });

  d.notices.clear();
  auto notice = [&](const WorldData::Pair& p, bool enter) {
    d.notices.push_back(
        {p.slotA, p.slotB, d.records[p.slotA].serial, d.records[p.slotB].serial, enter});
  };
  {
    size_t i = 0, j = 0;
    while (i < d.pairs.size() || j < d.newPairs.size()) {
      if (j == d.newPairs.size() || (i < d.pairs.size() && d.pairs[i].key < d.newPairs[j].key)) {
        notice(d.pairs[i++], false);
      } else if (i == d.pairs.size() || d.newPairs[j].key < d.pairs[i].key) {
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    for (i = 0, j = 0; j < d.newPairs.size(); ++j) {
      while (i < d.pairs.size() && d.pairs[i].key < d.newPairs[j].key) ++i;
      if (i == d.pairs.size() || d.pairs[i].key != d.newPairs[j].key) notice(d.newPairs[j], true);
    }
  }
  d.pairs.swap(d.newPairs);

  // Delivery may change the world; each notice re-checks that both colliders are still the
  // registrations it was made for.
  auto alive = [&](uint32_t slot, uint64_t serial) {
    return slot < d.records.size() && d.records[slot].collider && d.records[slot].serial == serial;
  };
  d.delivering = true;
  for (size_t ni = 0; ni < d.notices.size(); ++ni) {
    const WorldData::Notice n = d.notices[ni];
    for (int side = 0; side < 2; ++side) {
      const uint32_t selfSlot = side == 0 ? n.slotA : n.slotB;
      const uint64_t selfSerial = side == 0 ? n.serialA : n.serialB;
      const uint32_t otherSlot = side == 0 ? n.slotB : n.slotA;
      const uint64_t otherSerial = side == 0 ? n.serialB : n.serialA;
      if (!alive(selfSlot, selfSerial) || !alive(otherSlot, otherSerial)) break;
      Collider& self = *d.records[selfSlot].collider;
      GameObject* receivers[2] = {&self.GetGameObject(), nullptr};
      if (Rigidbody* body = self._attachedRigidbody)
        if (&body->GetGameObject() != receivers[0]) receivers[1] = &body->GetGameObject();
      for (GameObject* go : receivers) {
        if (!go) continue;
        for (size_t ci = 0; ci < go->Components().size(); ++ci) {
          if (!alive(selfSlot, selfSerial) || !alive(otherSlot, otherSerial)) break;
          Component& comp = *go->Components()[ci];
          Collider& other = *d.records[otherSlot].collider;
          if (n.enter) {
            GuardedNotice(comp, "OnTriggerEnter", [&] { comp.OnTriggerEnter(other); });
          } else {
            GuardedNotice(comp, "OnTriggerExit", [&] { comp.OnTriggerExit(other); });
          }
        }
      }
    }
  }
  d.delivering = false;
}

// ---- queries --------------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           LayerSet layers, QueryTriggers triggers) const {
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
  const Vec3 d = to - from;
  return Raycast(from, d, glm::length(d), hit, layers, triggers);
}

size_t PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                   LayerSet layers, QueryTriggers triggers) const {
  out.clear();
  const WorldData& d = *_data;
  d.ForEachSphereOverlap(center, radius, layers, triggers,
                         [&](uint32_t slot) { out.push_back(d.records[slot].collider); });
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
    Collider* c = d.records[slot].collider;
    if (out.empty()) return;
    if (n < out.size()) {
      out[n++] = c;
      std::push_heap(out.begin(), out.begin() + std::ptrdiff_t(n),
                     [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
    } else if (c->Id() < out.front()->Id()) {
      auto less = [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); };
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
  const size_t n = std::min(commands.size(), results.size());
  _data->RaycastRun(commands.first(n), results.first(n));
}

}  // namespace Engine
