/*
 * Replaces global new and delete with malloc-backed versions that tally allocations per thread.
 * The new operators share two helpers, which count only while their thread has a live counter. A
 * counter subtracts the tally saved at its creation, so nothing is reset.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// A depth rather than a flag, so an outer counter keeps counting after an inner one ends.
thread_local int g_armed = 0;
thread_local size_t g_count = 0;

void* Allocate(std::size_t size) {
  if (g_armed > 0) ++g_count;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (g_armed > 0) ++g_count;
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc needs a multiple of the alignment: 65 bytes at 64 become 128.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// free also releases aligned_alloc memory, so the alignment goes unused.
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace EngineTest {
AllocationCounter::AllocationCounter() : _start(g_count) {
  ++g_armed;
}
AllocationCounter::~AllocationCounter() {
  --g_armed;
}
// Call on the creating thread: g_count is per thread.
size_t AllocationCounter::Count() const {
  return g_count - _start;
}
}  // namespace EngineTest
