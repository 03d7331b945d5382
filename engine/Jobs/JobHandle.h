#pragma once
// A reference to a scheduled job. Handles are cheap to copy (a reference count, no allocation) and
// keep the job's bookkeeping alive; the job itself runs whether or not any handle is kept.
//
// Threads: handles may be copied and dropped on any thread; Complete() belongs to the thread that
// schedules jobs (the main thread) and must not be called from inside a job's work.
#include <cstddef>

namespace Engine {

namespace detail {
struct JobState;
class JobBuilder;
}  // namespace detail

class JobHandle {
 public:
  JobHandle() = default;  // an empty handle is complete
  JobHandle(const JobHandle& other);
  JobHandle(JobHandle&& other) noexcept;
  JobHandle& operator=(const JobHandle& other);
  JobHandle& operator=(JobHandle&& other) noexcept;
  ~JobHandle();

  // Blocks until this job and everything it depends on have run, helping with the work meanwhile.
  // Dependencies that nobody completed are run first, so completing only the last job of a chain
  // is enough. Rethrows the first exception thrown by the work of this job or of a job it
  // depends on (the work of jobs downstream of a failure is skipped). Returns at once when done.
  void Complete() const;
  // True once the work has run (and at once for an empty handle). Does not block.
  bool IsCompleted() const;
  bool IsValid() const { return _state != nullptr; }

 private:
  friend class Jobs;
  friend class detail::JobBuilder;
  explicit JobHandle(detail::JobState* adoptedState) : _state(adoptedState) {}
  detail::JobState* _state = nullptr;
};

}  // namespace Engine
