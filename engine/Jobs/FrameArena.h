#pragma once
// Frame-temporary buffers for jobs: zero-filled typed spans that stay valid until the end of the
// frame they were taken in (the scene's FrameEnd phase resets the arena). Memory comes from
// chunks the arena keeps; when a frame needed more than one chunk, the next reset merges them
// into one, so a frame that asks for the same sizes as the last allocates nothing.
//
// Threads: Allocate and Reset belong to the main thread; the spans may be handed to jobs, which
// must be completed before the frame ends.
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/Core/SceneSystem.h"

namespace Engine {

class FrameArena : public SceneSystem {
 public:
  // Size of the first chunk and of every chunk grown for small requests, in bytes.
  static constexpr size_t DefaultChunkBytes = 64 * 1024;

  explicit FrameArena(Scene& scene);
  ~FrameArena() override;

  // `count` zero-filled elements of T, aligned for T. An empty span for a count of 0.
  // [Limits: count * sizeof(T) must fit in size_t; throws std::length_error otherwise]
  template <typename T>
  std::span<T> Allocate(size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                      std::is_trivially_destructible_v<T>,
                  "frame buffers hold plain data: nothing is constructed or destroyed");
    if (count == 0) return {};
    void* memory = AllocateBytes(count, sizeof(T), alignof(T));
    return std::span<T>(static_cast<T*>(memory), count);
  }

  // Makes every span taken so far invalid. The scene calls it at FrameEnd.
  void Reset();

  size_t BytesInUse() const { return _bytesInUse; }
  size_t Capacity() const;
  size_t ChunkCount() const { return _chunks.size(); }

  void OnFramePhase(FramePhase phase) override;

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    size_t size = 0;
  };

  void* AllocateBytes(size_t count, size_t elementSize, size_t align);

  std::vector<Chunk> _chunks;
  size_t _current = 0;  // chunk being filled
  size_t _offset = 0;   // bytes used in the current chunk
  size_t _bytesInUse = 0;
};

}  // namespace Engine
