#pragma once
// Idle copies of one template, handed out first-in-first-out: objects come back into play in the
// order they were returned. An empty pool grows by exactly one copy per take and never shrinks.
//
// Lifetime: the pool must be discarded while the scene still holds its objects (the pool manager
// does so when it is destroyed); discarding it unsubscribes it from every copy still alive.
// Threads: main thread only.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "engine/Core/GameObject.h"
#include "game/Pooling/PoolObject.h"

namespace Engine {
class Template;
class Transform;
}  // namespace Engine

namespace Pooling {

class Pool {
 public:
  // Makes `size` idle copies under `parent` right away (Awake and OnEnable of each copy run, then
  // it is deactivated). Throws std::logic_error when the template's root is not the PoolObject
  // class it reports.
  Pool(const Engine::Template& pooledTemplate, int32_t size, Engine::Transform& parent);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The longest-idle copy (or a new one), already active: its OnEnable has run, so the caller
  // places it afterwards. T must be the template's root class.
  template <typename T>
  T& TakeObject() {
    PoolObject& taken = TakeNext();
    assert(typeid(taken) == typeid(T) && "a pool hands out only its template's root class");
    return static_cast<T&>(taken);
  }

  size_t IdleCount() const { return _idleCount; }
  // Copies made so far, idle or in use.
  size_t Size() const { return _created.size(); }

 private:
  PoolObject& TakeNext();
  void Create();
  void OnObjectUsed(PoolObject& poolObject);
  void Enqueue(PoolObject& poolObject);
  PoolObject& Dequeue();

  // A ring over a vector rather than std::queue: a deque frees and allocates blocks as objects
  // cycle through it, and taking and returning must not allocate once the pool is warm.
  std::vector<PoolObject*> _pool;
  size_t _head = 0;
  size_t _idleCount = 0;
  // Every copy, so that discarding the pool can leave none subscribed to a dead handler.
  std::vector<Engine::WeakRef<PoolObject>> _created;
  Engine::Transform* _parent = nullptr;
  const Engine::Template* _template = nullptr;
};

}  // namespace Pooling
