#pragma once
// Parallel jobs on the engine's worker threads. A job is a parallel-for over an index range; it
// may depend on other jobs, which then finish before any of its work items start. Scheduling
// copies the work functor into pooled job storage, so after warm-up scheduling and completing
// allocate nothing as long as the functor fits in JobInlineFunctorBytes (a lambda capturing a
// few pointers and sizes does).
//
// Idle workers sleep; a job handed over wakes one, which wakes the next while batches are left.
// A worker that runs out of work sleeps at once unless jobs have lately been handed over back to
// back (within some tens of microseconds of a worker running out) and its share of the last one
// took some microseconds: then it looks for the next one for that long first, so a run of short
// jobs does not pay a thread's wake-up each. Jobs a frame apart never keep a worker up, nor do
// jobs so tiny that the completing thread runs them faster alone. The thread completing a job
// claims its batches too, so work handed over in one job (the view fields' batch after every frame)
// starts at once on that thread, and a job whose work all fits one batch mostly runs there.
//
// Work items run on worker threads and on the completing thread: they must touch only the data
// the job was given, must not use the scene and must not schedule or complete jobs. The main
// thread schedules and completes.
#include <cstddef>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "engine/Jobs/JobHandle.h"

namespace Engine {

// Functors up to this size (and alignment up to 64) are stored without a heap allocation.
inline constexpr size_t kJobInlineFunctorBytes = 192;

namespace detail {

using JobBatchFn = void (*)(void* functor, size_t begin, size_t end);
using JobDestroyFn = void (*)(void* functor);

// Fills one pooled job and submits it; gives the job back to the pool if the functor's copy
// throws before submission.
class JobBuilder {
 public:
  JobBuilder();
  ~JobBuilder();
  JobBuilder(const JobBuilder&) = delete;
  JobBuilder& operator=(const JobBuilder&) = delete;

  void* FunctorStorage(size_t size, size_t align);
  void SetFunctor(JobBatchFn batch, JobDestroyFn destroy);
  JobHandle Submit(size_t count, size_t minBatch, std::span<const JobHandle> dependsOn);

 private:
  JobState* _state;
};

}  // namespace detail

class Jobs {
 public:
  // Calls work(i) for every i in [0, count), after every valid handle in `dependsOn` has completed.
  // Indices are handed out in batches of `minBatch` consecutive indices (the last batch may be
  // shorter); each batch runs on one thread, in increasing order. A count of 0 schedules a job
  // that completes as soon as its dependency does.
  // [Limits: count >= 0; minBatch >= 1 (0 is taken as 1)]
  // `work` is copied (or moved) into the job and destroyed once the job's work has run.
  template <typename F>
  static JobHandle ScheduleParallelFor(size_t count, size_t minBatch, F&& work,
                                       JobHandle dependsOn = {}) {
    return ScheduleParallelFor(count, minBatch, std::forward<F>(work),
                               std::span<const JobHandle>(&dependsOn, 1));
  }
  template <typename F>
  static JobHandle ScheduleParallelFor(size_t count, size_t minBatch, F&& work,
                                       std::span<const JobHandle> dependsOn) {
    using Fn = std::decay_t<F>;
    static_assert(std::is_invocable_v<Fn&, size_t>, "job work is called as work(size_t index)");
    detail::JobBuilder builder;
    void* storage = builder.FunctorStorage(sizeof(Fn), alignof(Fn));
    ::new (storage) Fn(std::forward<F>(work));
    builder.SetFunctor(
        [](void* fn, size_t begin, size_t end) {
          Fn& f = *static_cast<Fn*>(fn);
          for (size_t i = begin; i < end; ++i) f(i);
        },
        [](void* fn) { static_cast<Fn*>(fn)->~Fn(); });
    return builder.Submit(count, minBatch, dependsOn);
  }

  // A job with no work that completes once all the given jobs have.
  static JobHandle CombineDependencies(std::span<const JobHandle> jobs);
  static JobHandle CombineDependencies(std::initializer_list<JobHandle> jobs) {
    return CombineDependencies(std::span<const JobHandle>(jobs.begin(), jobs.size()));
  }

  // The number of threads that run work, the completing thread included. With 1, no worker
  // thread is used: a job runs on the scheduling thread as soon as its dependencies are done
  // (inside ScheduleParallelFor when they already are), batches in index order, so runs are
  // reproducible (determinism tests use it). 0 or less means the machine's hardware
  // concurrency. Call from the main thread while no job is pending.
  static void SetWorkerCount(int workers);
  static int WorkerCount();

  // Says a job is about to be handed over (within some tens of microseconds): one sleeping
  // worker wakes now and watches for it a short while before it sleeps again, so the job does
  // not wait on a thread's wake-up. Costs nothing with one worker or when a worker is up.
  static void Herald();
};

}  // namespace Engine
