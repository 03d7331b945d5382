/*
 * Replaces the global operator new and delete with versions built on malloc and free that count
 * allocations per thread while a counter is open. The running total is never reset: each counter
 * notes it at construction and reports the difference, so scopes can nest. Since the state is
 * thread-local, a counter has to be created, read and destroyed on the same thread.
 */
#include "tests/engine/Jobs/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local size_t tAllocations = 0;
thread_local int tCounting = 0;

void* Allocate(size_t size) {
  if (tCounting > 0) ++tAllocations;
  // malloc(0) may return null, which would look like running out of memory, so an empty request
  // takes one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(size_t size, std::align_val_t align) {
  if (tCounting > 0) ++tAllocations;
  const size_t a = static_cast<size_t>(align);
  // Rounds up to a multiple of the alignment, as aligned_alloc expects: 40 bytes at alignment 32
  // become 64. A size of zero stays zero here and takes one full alignment unit below.
  const size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace Engine::Testing {

AllocationCounter::AllocationCounter() : _start(tAllocations) { ++tCounting; }
AllocationCounter::~AllocationCounter() { --tCounting; }
size_t AllocationCounter::Count() const { return tAllocations - _start; }

}  // namespace Engine::Testing
