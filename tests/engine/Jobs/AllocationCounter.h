#pragma once
// Counts global operator new calls made on the current thread while a scope is open, so tests can
// show that a warmed-up path allocates nothing.
#include <cstddef>

namespace Engine::Testing {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  size_t Count() const;

 private:
  size_t _start;
};

}  // namespace Engine::Testing
