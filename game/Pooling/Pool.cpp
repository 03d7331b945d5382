/*
 * Keeps idle copies in a ring, where _head is the oldest entry and _idleCount says how many
 * follow. Create spawns a copy, subscribes to its Used event and queues it; TakeNext dequeues the
 * oldest and activates it. Raising Used brings the object to OnObjectUsed, which parks it and
 * queues it again.
 */
#include "game/Pooling/Pool.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Template.h"
#include "engine/Core/Transform.h"

namespace Pooling {

Pool::Pool(const Engine::Template& pooledTemplate, int32_t size, Engine::Transform& parent)
    : _parent(&parent), _template(&pooledTemplate) {
  const size_t count = size > 0 ? static_cast<size_t>(size) : 0;
  // The ring needs at least one cell even for size 0: indices are taken modulo its length, and
  // doubling zero would never grow it.
  _pool.resize(std::max<size_t>(count, 1));
  _created.reserve(count);
  for (size_t i = 0; i < count; ++i) Create();
}

Pool::~Pool() {
  // Copies already destroyed give a null reference and are skipped.
  for (const Engine::WeakRef<PoolObject>& copy : _created)
    if (PoolObject* poolObject = copy.Get())
      poolObject->Used.Unsubscribe(this, &Pool::OnObjectUsed);
}

PoolObject& Pool::TakeNext() {
  if (_idleCount == 0) Create();
  PoolObject& poolObject = Dequeue();
  // Cleared before activation so that an OnEnable which hands the object straight back is a
  // proper return, not a double one.
  poolObject._isIdle = false;
  poolObject.GetGameObject().SetActive(true);
  return poolObject;
}

void Pool::Create() {
  Engine::Scene& scene = _parent->GetGameObject().GetScene();
  PoolObject& poolObject =
      scene.Spawn<PoolObject>(*_template, _parent->Position(), Engine::QuatIdentity(), _parent);
  // TakeObject checks the type by assert only and then casts statically, so a wrong root class has
  // to be refused here, before the copy is queued.
  if (std::type_index(typeid(poolObject)) != _template->RootType())
    throw std::logic_error("template '" + _template->Name() +
                           "' builds a root of another class than the one it reports; its pool "
                           "could not hand it out by type");
  _created.emplace_back(&poolObject);
  poolObject.Used.Subscribe(this, &Pool::OnObjectUsed);
  poolObject._isIdle = true;
  poolObject.GetGameObject().SetActive(false);
  Enqueue(poolObject);
}

void Pool::OnObjectUsed(PoolObject& poolObject) {
  if (poolObject._isIdle) {
    // Queueing it a second time would hand the same object to two users later on.
    Engine::Log::Error("pool of '" + _template->Name() + "': '" +
                       poolObject.GetGameObject().Name() +
                       "' was returned while already idle; the return is ignored");
    assert(false && "a pooled object was returned twice");
    return;
  }
  Engine::Transform& transform = poolObject.GetTransform();
  // Parented first, because the local position and rotation set next are relative to the pool's
  // node.
  transform.SetParent(_parent, true);
  transform.SetLocalPosition(Engine::kVec3Zero);
  transform.SetLocalRotation(Engine::QuatIdentity());
  // Marked idle before deactivation, so a second Used raised while the object is being disabled
  // meets the check above and is not queued twice.
  poolObject._isIdle = true;
  poolObject.GetGameObject().SetActive(false);
  Enqueue(poolObject);
}

void Pool::Enqueue(PoolObject& poolObject) {
  if (_idleCount == _pool.size()) {
    // Only a new copy can outgrow the ring, as every idle object was counted by Create.
    std::vector<PoolObject*> larger(_pool.size() * 2);
    // Unrolls the ring oldest first: with 4 full cells and _head at 3, cells 3, 0, 1, 2 land in 0
    // to 3, which is why _head restarts at 0.
    for (size_t i = 0; i < _idleCount; ++i) larger[i] = _pool[(_head + i) % _pool.size()];
    _pool.swap(larger);
    _head = 0;
  }
  // The first free cell after the newest entry: with 4 cells, _head 3 and 2 idle, that is (3 + 2)
  // % 4 = 1.
  _pool[(_head + _idleCount) % _pool.size()] = &poolObject;
  ++_idleCount;
}

// Needs at least one idle object; TakeNext ensures this by calling Create when the ring is empty.
PoolObject& Pool::Dequeue() {
  PoolObject* front = _pool[_head];
  _pool[_head] = nullptr;
  _head = (_head + 1) % _pool.size();
  --_idleCount;
  return *front;
}

}  // namespace Pooling
