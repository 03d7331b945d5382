/*
 * Value type whose operations on a layer number go through Bit, so a number outside 0..31 becomes
 * an empty mask and changes nothing. With, Without, | and & return a new set and leave their
 * operands alone.
 */
#pragma once
// 32-bit mask of physics layers 0..31.
#include <cstdint>
#include <initializer_list>

namespace Engine {

class LayerSet {
 public:
  constexpr LayerSet() = default;
  // Takes a mask, not a layer: LayerSet(3) holds layers 0 and 1, while LayerSet{3} and Of(3) hold
  // layer 3.
  constexpr explicit LayerSet(uint32_t mask) : _mask(mask) {}
  constexpr LayerSet(std::initializer_list<int> layers) {
    for (int l : layers) _mask |= Bit(l);
  }
  static constexpr LayerSet All() { return LayerSet(0xFFFFFFFFu); }
  static constexpr LayerSet None() { return LayerSet(0u); }
  static constexpr LayerSet Of(int layer) { return LayerSet(Bit(layer)); }

  // Layers outside 0..31 are never contained.
  constexpr bool Contains(int layer) const { return (_mask & Bit(layer)) != 0; }
  constexpr LayerSet With(int layer) const { return LayerSet(_mask | Bit(layer)); }
  constexpr LayerSet Without(int layer) const { return LayerSet(_mask & ~Bit(layer)); }
  constexpr uint32_t Mask() const { return _mask; }
  constexpr bool Empty() const { return _mask == 0; }

  friend constexpr LayerSet operator|(LayerSet a, LayerSet b) {
    return LayerSet(a._mask | b._mask);
  }
  friend constexpr LayerSet operator&(LayerSet a, LayerSet b) {
    return LayerSet(a._mask & b._mask);
  }
  friend constexpr bool operator==(LayerSet a, LayerSet b) = default;

 private:
  // The range test guards the shift, which is undefined for negative counts and for 32 or more.
  static constexpr uint32_t Bit(int layer) {
    return (layer >= 0 && layer < 32) ? (1u << unsigned(layer)) : 0u;
  }
  uint32_t _mask = 0;
};

}  // namespace Engine
