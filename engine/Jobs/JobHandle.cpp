/*
 * Keeps the job state's reference count in step with the handles that point at it: copies add a
 * reference, moves transfer one, and destruction or overwriting releases one.
 */
#include "engine/Jobs/JobHandle.h"

#include <utility>

#include "engine/Jobs/JobState.h"

namespace Engine {

JobHandle::JobHandle(const JobHandle& other) : _state(other._state) {
  if (_state) detail::AddRef(_state);
}

JobHandle::JobHandle(JobHandle&& other) noexcept : _state(std::exchange(other._state, nullptr)) {}

JobHandle& JobHandle::operator=(const JobHandle& other) {
  // Adding before releasing keeps the state alive on self-assignment, when this handle may hold
  // the last reference.
  if (other._state) detail::AddRef(other._state);
  if (_state) detail::Release(_state);
  _state = other._state;
  return *this;
}

JobHandle& JobHandle::operator=(JobHandle&& other) noexcept {
  if (this != &other) {
    if (_state) detail::Release(_state);
    _state = std::exchange(other._state, nullptr);
  }
  return *this;
}

JobHandle::~JobHandle() {
  if (_state) detail::Release(_state);
}

void JobHandle::Complete() const {
  if (!_state) return;
  detail::Wait(_state);
  std::exception_ptr error;
  {
    std::lock_guard lock(_state->Mutex);
    // Copied out so that the rethrow happens after the mutex is released.
    error = _state->Error;
  }
  if (error) std::rethrow_exception(error);
}

bool JobHandle::IsCompleted() const {
  return !_state || _state->Status.load(std::memory_order_acquire) == detail::JobStatus::Done;
}

}  // namespace Engine
