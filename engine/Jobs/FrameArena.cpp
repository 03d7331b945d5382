/*
 * Hands out memory by moving an offset forward through a list of chunks, and grows a new chunk
 * when none from the current one onwards has room. Rewind moves that position back and Reset
 * returns it to the start, so buffers are given back as a group.
 */
#include "engine/Jobs/FrameArena.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Engine {

namespace {

// new[] of std::byte only guarantees the default new alignment; a chunk grown for one request
// has this much extra so the request fits whatever the address.
constexpr size_t kMaxAlign = alignof(std::max_align_t) > 64 ? alignof(std::max_align_t) : 64;

size_t AlignUp(uintptr_t address, size_t align) {
  const uintptr_t a = align;
  // The bytes to skip, not the aligned address; align must be a power of two. Address 70 with
  // align 16 gives 80 - 70 = 10.
  return static_cast<size_t>(((address + a - 1) & ~(a - 1)) - address);
}

}  // namespace

FrameArena::FrameArena(Scene& scene) : SceneSystem(scene) {}

FrameArena::~FrameArena() = default;

size_t FrameArena::Capacity() const {
  size_t total = 0;
  for (const Chunk& c : _chunks) total += c.Size;
  return total;
}

void FrameArena::OnFramePhase(FramePhase phase) {
  if (phase == FramePhase::FrameEnd) Reset();
}

void FrameArena::Rewind(const Marker& marker) {
  const bool behind =
      marker.Chunk < _current || (marker.Chunk == _current && marker.Offset <= _offset);
  if (!behind || marker.Chunk >= _chunks.size() || marker.BytesInUse > _bytesInUse) return;
  _current = marker.Chunk;
  _offset = marker.Offset;
  _bytesInUse = marker.BytesInUse;
}

void FrameArena::Reset() {
  if (_chunks.size() > 1) {
    // Summed before the chunks are dropped: two of 65536 bytes become one of 131072.
    const size_t total = Capacity();
    _chunks.clear();
    Chunk merged;
    merged.Memory = std::make_unique<std::byte[]>(total);
    merged.Size = total;
    _chunks.push_back(std::move(merged));
  }
  _current = 0;
  _offset = 0;
  _bytesInUse = 0;
}

void* FrameArena::AllocateBytes(size_t count, size_t elementSize, size_t align, bool zero) {
  // Dividing keeps the check itself from overflowing, and the limit of half the range leaves room
  // to add kMaxAlign below.
  if (count > std::numeric_limits<size_t>::max() / elementSize ||
      count * elementSize > std::numeric_limits<size_t>::max() / 2)
    throw std::length_error("FrameArena: requested buffer is too large");
  if (align > kMaxAlign) throw std::length_error("FrameArena: alignment above 64 bytes");
  const size_t bytes = count * elementSize;

  auto tryChunk = [&](size_t index) -> void* {
    Chunk& c = _chunks[index];
    std::byte* base = c.Memory.get();
    // Chunks past the current one hold no live spans, even after a Rewind, so they fill from 0.
    const size_t start = index == _current ? _offset : 0;
    const size_t pad = AlignUp(reinterpret_cast<uintptr_t>(base + start), align);
    if (start + pad > c.Size || bytes > c.Size - start - pad) return nullptr;
    _current = index;
    _offset = start + pad + bytes;
    // Padding and the unused tails of skipped chunks are not counted.
    _bytesInUse += bytes;
    return base + start + pad;
  };

  for (size_t i = _current; i < _chunks.size(); ++i) {
    if (void* p = tryChunk(i)) {
      if (zero) std::memset(p, 0, bytes);
      return p;
    }
  }
  Chunk grown;
  // The extra kMaxAlign covers the largest possible padding, so the retry below finds room.
  grown.Size = std::max(kDefaultChunkBytes, bytes + kMaxAlign);
  grown.Memory = std::make_unique<std::byte[]>(grown.Size);
  _chunks.push_back(std::move(grown));
  void* p = tryChunk(_chunks.size() - 1);
  if (zero) std::memset(p, 0, bytes);
  return p;
}

}  // namespace Engine
