#pragma once
// Owns every running routine of a scene and resumes them at the points of the frame where their
// waits end (see Scene::Frame). Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Core/Routine.h"

namespace Engine {

class Time;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the first pass at once. `owner` may be null for routines that belong to nobody.
  RoutineHandle Start(Component* owner, Routine routine);
  // Ends the routine; its frame is destroyed now, or when its current pass returns if it is the
  // one running. Stopping a finished or stopped routine does nothing.
  void Stop(RoutineHandle handle);
  void StopAllOwnedBy(const Component* owner);
  void StopAll();
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return _live; }

  // Called by the scene: after each physics simulation, and once per frame in the routine pass.
  void OnPhysicsStep(uint64_t simulationIndex);
  void OnFramePass(uint64_t frameIndex);

  // Frame and simulation counters the scene keeps current before resuming anything.
  void SetClock(uint64_t frameIndex, uint64_t simulationIndex) {
    _frameIndex = frameIndex;
    _simulationIndex = simulationIndex;
  }

 private:
  struct Slot {
    Routine::Handle Handle;
    Component* Owner = nullptr;
    uint32_t Generation = 1;
    bool Live = false;
    bool Running = false;
    bool StopRequested = false;
    uint64_t Stamp = 0;     // frame or simulation index when the wait began
    double Deadline = 0.0;  // for time waits
  };
  struct Waiting {
    uint32_t Slot;
    uint32_t Generation;
  };

  void Resume(uint32_t slot);
  void Enqueue(uint32_t slot);
  void Free(uint32_t slot);
  bool Ready(Slot& s);
  bool Valid(const Waiting& w) const;

  const Time& _time;
  std::vector<Slot> _slots;
  std::vector<uint32_t> _freeSlots;
  std::vector<Waiting> _frameWaits;
  std::vector<Waiting> _frameWaitsNext;
  std::vector<Waiting> _physicsWaits;
  std::vector<Waiting> _physicsWaitsNext;
  uint64_t _frameIndex = 0;
  uint64_t _simulationIndex = 0;
  size_t _live = 0;
};

}  // namespace Engine
