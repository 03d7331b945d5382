/*
 * Raises Used with the object itself as the argument.
 */
#include "game/Tarvix/Pooling/PoolObject.h"

namespace Tarvix::Pooling {

PoolObject::~PoolObject() = default;

void PoolObject::OnUsed() {
  Used.Raise(*this);
}

}  // namespace Tarvix::Pooling
