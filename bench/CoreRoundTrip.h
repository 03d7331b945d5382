#pragma once
// One cache line passed between the first two cores the process may use (as taskset gives
// them), there and back: the least any hand-over between two threads pays, twice over. On a
// machine whose cores sit in separate cache domains (a virtual machine's processors as its host
// places them, which may change from minute to minute) it is several times what it is between
// cores sharing a cache, and every line two threads both write pays it; two-thread benchmarks
// report it beside their times so a figure says which kind of pair it was taken on.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace Bench {

class CorePair {
 public:
  // Pins the calling thread to the first allowed core and a partner thread to the second;
  // Valid() is false (and nothing is pinned) when the process may use only one.
  CorePair() {
    CPU_ZERO(&_allowed);
    if (sched_getaffinity(0, sizeof(_allowed), &_allowed) != 0 || CPU_COUNT(&_allowed) < 2) return;
    for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; ++c)
      if (CPU_ISSET(c, &_allowed)) _cores[found++] = c;
    _partner = std::thread([this] {
      Pin(_cores[1]);
      uint64_t answered = 0;
      while (!_stop.load(std::memory_order_relaxed)) {
        const uint64_t v = _line.Value.load(std::memory_order_acquire);
        if (v != answered && (v & 1) != 0) {
          answered = v + 1;
          _line.Value.store(answered, std::memory_order_release);
        }
      }
    });
    Pin(_cores[0]);
  }
  ~CorePair() {
    if (!Valid()) return;
    _stop.store(true, std::memory_order_relaxed);
    _partner.join();
    pthread_setaffinity_np(pthread_self(), sizeof(_allowed), &_allowed);
  }
  CorePair(const CorePair&) = delete;
  CorePair& operator=(const CorePair&) = delete;

  bool Valid() const { return _cores[1] >= 0; }
  int Core(int k) const { return _cores[k]; }

  // One round trip: the line goes to the partner's core and comes back.
  void RoundTrip() {
    _line.Value.store(_next, std::memory_order_release);
    while (_line.Value.load(std::memory_order_acquire) != _next + 1) {
    }
    _next += 2;
  }

  // The mean of `rounds` round trips, ns. [rounds >= 1]
  double MeanRoundTripNanos(int rounds) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) RoundTrip();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began)
               .count() /
           rounds;
  }

 private:
  static void Pin(int core) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
  }

  struct alignas(64) Line {
    std::atomic<uint64_t> Value{0};
  };
  Line _line;
  alignas(64) std::atomic<bool> _stop{false};
  cpu_set_t _allowed;
  int _cores[2] = {-1, -1};
  uint64_t _next = 1;
  std::thread _partner;
};

}  // namespace Bench
