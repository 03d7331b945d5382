/*
 * Raises Used to hand an object back, and defines the pure virtual destructor that derived
 * destructors still call.
 */
#include "game/Pooling/PoolObject.h"

namespace Pooling {

PoolObject::~PoolObject() = default;

void PoolObject::OnUsed() {
  Used.Raise(*this);
}

}  // namespace Pooling
