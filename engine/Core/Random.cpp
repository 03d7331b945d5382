/*
 * Implements two independent generators, both filled from a seed through SplitMix64 so that close
 * seeds still give unlike states. Random turns 32-bit draws into ints and floats, one draw per
 * value, and its state can be saved and restored. SystemRandom does the same from 64-bit draws,
 * going through a double for its ints.
 */
#include "engine/Core/Random.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace Engine {
namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) {
  // k must stay within 1..31, since a shift by 32 is undefined.
  return (x << k) | (x >> (32 - k));
}

}  // namespace

Random::Random() {
  InitState(0);
}
Random::Random(int32_t seed) {
  InitState(seed);
}

void Random::InitState(int32_t seed) {
  uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(seed));
  for (int i = 0; i < 4; i += 2) {
    const uint64_t v = SplitMix64(x);
    _state.S[i] = static_cast<uint32_t>(v);
    _state.S[i + 1] = static_cast<uint32_t>(v >> 32);
  }
  // An all-zero state would produce zeros forever, so one bit is forced on.
  if ((_state.S[0] | _state.S[1] | _state.S[2] | _state.S[3]) == 0) _state.S[0] = 1;
}

uint32_t Random::Next() {
  // xoshiro128**
  uint32_t* s = _state.S;
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  // Taken before s[1] changes below; the order of these updates defines the sequence.
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, because the span of two ints can exceed an int. Range(1, 7) has span 6, so a
  // draw of 0x80000000 scales to 3 and returns 4.
  const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
  // Lemire's multiply-shift keeps one draw per call, so sequences stay aligned across callers.
  const uint64_t scaled = (uint64_t(Next()) * span) >> 32;
  return int(int64_t(minInclusive) + int64_t(scaled));
}

float Random::Value() {
  // Keeps 24 bits, which a float holds exactly; the largest, 16777215, maps to 1.
  return float(Next() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

SystemRandom::SystemRandom() : SystemRandom(ClockSeed()) {}

SystemRandom::SystemRandom(uint64_t seed) {
  uint64_t x = seed;
  _s[0] = SplitMix64(x);
  _s[1] = SplitMix64(x);
  if ((_s[0] | _s[1]) == 0) _s[0] = 1;
}

uint64_t SystemRandom::ClockSeed() {
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  // The counter makes seeds differ even when two calls read the same clock values.
  return uint64_t(now) ^ (uint64_t(wall) << 1) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

uint64_t SystemRandom::NextU64() {
  // xoroshiro128+
  const uint64_t s0 = _s[0];
  uint64_t s1 = _s[1];
  const uint64_t result = s0 + s1;
  s1 ^= s0;
  _s[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
  _s[1] = (s1 << 37) | (s1 >> 27);
  return result;
}

double SystemRandom::NextDouble() {
  // Keeps 53 bits and divides by 2^53, so the result stays below 1.
  return double(NextU64() >> 11) * (1.0 / 9007199254740992.0);
}

int SystemRandom::Next() {
  return int(NextDouble() * double(std::numeric_limits<int>::max()));
}

int SystemRandom::Next(int maxExclusive) {
  return Next(0, maxExclusive);
}

int SystemRandom::Next(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const double span = double(int64_t(maxExclusive) - int64_t(minInclusive));
  // Next(-2, 3) has span 5; a draw of 0.5 gives 2.5, cut to 2, and returns 0.
  int64_t v = int64_t(minInclusive) + int64_t(NextDouble() * span);
  if (v >= maxExclusive) v = maxExclusive - 1;
  return int(v);
}

float SystemRandom::NextFloat(float minInclusive, float maxInclusive) {
  // Divides 24 bits by their largest value, so unlike NextDouble this can reach 1 and maxInclusive
  // can come out.
  const float u = float(NextU64() >> 40) * (1.0f / 16777215.0f);
  return minInclusive + (maxInclusive - minInclusive) * u;
}

}  // namespace Engine
