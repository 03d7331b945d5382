#pragma once
// Engine::Random is the one engine generator: the game seeds it once per level, so one seed gives
// one sequence of draws. Engine::SystemRandom is a private generator; by default each is seeded
// from the clock, but a scene can hand out reproducible seeds (see Scene::SetSystemRandomSeed).
#include <cstdint>

namespace Engine {

class Random {
 public:
  struct State {
    uint32_t S[4];
  };

  Random();
  explicit Random(int32_t seed);

  void InitState(int32_t seed);
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive]; both ends can come out.
  float Range(float minInclusive, float maxInclusive);
  // Uniform float in [0, 1].
  float Value();

  State GetState() const { return _state; }
  void SetState(const State& state) { _state = state; }

 private:
  uint32_t Next();
  State _state{};
};

class SystemRandom {
 public:
  SystemRandom();  // seeded from the clock
  explicit SystemRandom(uint64_t seed);

  int Next();                  // [0, INT32_MAX)
  int Next(int maxExclusive);  // [0, max); 0 when max <= 0
  int Next(int minInclusive, int maxExclusive);
  double NextDouble();  // [0, 1)
  float NextFloat(float minInclusive, float maxInclusive);

  static uint64_t ClockSeed();

 private:
  uint64_t NextU64();
  uint64_t _s[2];
};

}  // namespace Engine
