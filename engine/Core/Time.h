#pragma once
// Frame timing of a scene. Game time is scaled by TimeScale; real time is not. While the scene
// runs its fixed steps, DeltaTime() and Now() report the fixed step instead of the frame.
#include <cstdint>

namespace Engine {

class Time {
 public:
  // Seconds of the current frame (or of the fixed step inside FixedUpdate/physics), scaled.
  float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
  // Length of one physics step in game seconds. [Limits: > 0] Default 0.02.
  float FixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float seconds);

  // 0 pauses game time and physics; routines waiting for the next frame still resume.
  // [Limits: >= 0; negative or NaN is taken as 0]
  float TimeScale() const { return _timeScale; }
  void SetTimeScale(float scale);

  // Game seconds since the scene was (re)loaded; the fixed-step clock inside fixed steps.
  double Now() const { return _inFixedStep ? _fixedTime : _time; }
  double RealNow() const { return _realTime; }

  uint64_t FrameCount() const { return _frameCount; }
  uint64_t FixedStepCount() const { return _fixedStepCount; }
  bool InFixedStep() const { return _inFixedStep; }

  // A frame longer than this is treated as this long for game time (coming back from the
  // background must not fling everything forward). Default 1/3 s.
  float MaximumDeltaTime() const { return _maximumDeltaTime; }
  void SetMaximumDeltaTime(float seconds);
  // At most this many fixed steps run in one frame; time beyond them is dropped. Default 8.
  int MaxFixedStepsPerFrame() const { return _maxFixedSteps; }
  void SetMaxFixedStepsPerFrame(int steps) { _maxFixedSteps = steps < 1 ? 1 : steps; }

 private:
  friend class Scene;
  void Reset();

  float _deltaTime = 0.0f;
  float _unscaledDeltaTime = 0.0f;
  float _fixedDeltaTime = 0.02f;
  float _timeScale = 1.0f;
  float _maximumDeltaTime = 1.0f / 3.0f;
  int _maxFixedSteps = 8;
  double _time = 0.0;
  double _fixedTime = 0.0;
  double _realTime = 0.0;
  double _accumulator = 0.0;
  uint64_t _frameCount = 0;
  uint64_t _fixedStepCount = 0;
  bool _inFixedStep = false;
};

}  // namespace Engine
