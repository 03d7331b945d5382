#pragma once
// Counts heap allocations made by this thread while a counter is armed. Include
// AllocationCounter.cpp in exactly one test binary: it replaces the global operator new.
#include <cstddef>

namespace EngineTest {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  size_t Count() const;
};

}  // namespace EngineTest
