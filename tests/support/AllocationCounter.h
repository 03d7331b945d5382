#pragma once
// Counts global operator new calls made on the current thread while a counter is alive, so a
// test can show that a warmed-up path allocates nothing. Counters may nest: each counts from its
// own creation. Link AllocationCounter.cpp into a test or benchmark binary of its own: it
// replaces the global operator new for the whole binary.
#include <cstddef>

namespace EngineTest {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  // Allocations on this thread since this counter was made.
  size_t Count() const;

 private:
  size_t _start;
};

}  // namespace EngineTest
