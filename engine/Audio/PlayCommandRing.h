#pragma once
// The hand-off from the game thread to the audio thread: a fixed ring of play commands with one
// writer and one reader and no lock. Push never blocks (a full ring refuses the command), Pop
// never blocks (an empty ring gives nothing), and neither allocates.
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "engine/Audio/SoundId.h"

namespace Engine {

struct PlayCommand {
  SoundId Id = 0;
  float Gain = 1.0f;
};

template <size_t Capacity>
class PlayCommandRing {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

 public:
  // Writer thread only.
  bool Push(const PlayCommand& command) {
    const size_t head = _head.load(std::memory_order_relaxed);
    if (head - _tail.load(std::memory_order_acquire) == Capacity) return false;
    _slots[head & (Capacity - 1)] = command;
    _head.store(head + 1, std::memory_order_release);
    return true;
  }
  // Reader thread only.
  std::optional<PlayCommand> Pop() {
    const size_t tail = _tail.load(std::memory_order_relaxed);
    if (tail == _head.load(std::memory_order_acquire)) return std::nullopt;
    const PlayCommand command = _slots[tail & (Capacity - 1)];
    _tail.store(tail + 1, std::memory_order_release);
    return command;
  }

 private:
  std::array<PlayCommand, Capacity> _slots{};
  alignas(64) std::atomic<size_t> _head{0};
  alignas(64) std::atomic<size_t> _tail{0};
};

}  // namespace Engine
