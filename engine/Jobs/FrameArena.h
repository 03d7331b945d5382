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
  static constexpr size_t kDefaultChunkBytes = 64 * 1024;

  explicit FrameArena(Scene& scene);
  ~FrameArena() override;

  // `count` zero-filled elements of T, aligned for T. An empty span for a count of 0.
  // [Limits: count * sizeof(T) must fit in size_t; throws std::length_error otherwise]
  template <typename T>
  std::span<T> Allocate(size_t count) {
    static_assert(
        std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
        "frame buffers hold plain data: nothing is constructed or destroyed");
    if (count == 0) return {};
    void* memory = AllocateBytes(count, sizeof(T), alignof(T));
    return std::span<T>(static_cast<T*>(memory), count);
  }

  // Storage for `count` elements of T, aligned for T and not filled: for a caller that builds
  // every element in place at once, where zero-filling first would only write it twice.
  template <typename T>
  std::span<T> AllocateUninitialized(size_t count) {
    static_assert(
        std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
        "frame buffers hold plain data: nothing is constructed or destroyed");
    if (count == 0) return {};
    void* memory = AllocateBytes(count, sizeof(T), alignof(T), false);
    return std::span<T>(static_cast<T*>(memory), count);
  }

  // A point in this frame's allocations to return to.
  struct Marker {
    size_t Chunk = 0;
    size_t Offset = 0;
    size_t BytesInUse = 0;
  };
  Marker Mark() const { return Marker{_current, _offset, _bytesInUse}; }
  // Gives back everything taken since `marker`, whose spans become invalid: a step that frees
  // its buffers when it is done leaves their memory, still in cache, to the next one. Markers
  // are undone innermost first and within the frame they were taken in; one that lies past
  // the present position (taken before a Reset, or already undone) is ignored.
  void Rewind(const Marker& marker);

  // Makes every span taken so far invalid. The scene calls it at FrameEnd.
  void Reset();

  size_t BytesInUse() const { return _bytesInUse; }
  size_t Capacity() const;
  size_t ChunkCount() const { return _chunks.size(); }

  void OnFramePhase(FramePhase phase) override;

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> Memory;
    size_t Size = 0;
  };

  void* AllocateBytes(size_t count, size_t elementSize, size_t align, bool zero = true);

  std::vector<Chunk> _chunks;
  size_t _current = 0;  // chunk being filled
  size_t _offset = 0;   // bytes used in the current chunk
  size_t _bytesInUse = 0;
};

}  // namespace Engine
