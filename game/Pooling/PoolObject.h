#pragma once
// Base of every pooled object. An object gives itself back by raising Used once per take; its
// pool then parks it (inactive, under the pool's node) until the next take. Fields and
// subscriptions survive from one use to the next, so each use must set up what it relies on.
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"

namespace Pooling {

class Pool;

class PoolObject : public Engine::Component {
 public:
  ~PoolObject() override = 0;

  // Raised by the object itself when it is done with the current use. Its pool is subscribed for
  // the object's whole life; the pool re-parents and deactivates the object from inside the raise.
  Engine::Event<PoolObject&> Used;

  // True while the object waits in its pool's queue; false while someone holds it (and for
  // objects that never came from a pool).
  bool IsIdle() const { return _isIdle; }

 protected:
  void OnUsed();

 private:
  friend class Pool;
  bool _isIdle = false;
};

}  // namespace Pooling
