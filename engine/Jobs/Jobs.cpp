#include "engine/Jobs/Jobs.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define SHARD_JOBS_OWN_THREADS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SHARD_JOBS_OWN_THREADS 1
#endif
#endif
#ifndef SHARD_JOBS_OWN_THREADS
#define SHARD_JOBS_OWN_THREADS 0
#endif

#include "engine/Jobs/JobState.h"

namespace Engine {
namespace detail {
namespace {

// States are never handed back to the heap: a worker can still be inside a state's task group
// for a moment after the job is done, and reuse of a pooled state is harmless then while freeing
// it would not be. The pool itself is deliberately never destroyed for the same reason.
struct StatePool {
  std::mutex mutex;
  std::vector<JobState*> free;
};

StatePool& Pool() {
  static StatePool* pool = new StatePool;
  return *pool;
}

struct Runtime {
  std::mutex mutex;
  std::atomic<int> workers{1};
  std::unique_ptr<tbb::global_control> control;
  std::unique_ptr<tbb::task_arena> arena;

  Runtime() { Configure(0); }

  void Configure(int requested) {
    const int hardware = std::max(1, tbb::info::default_concurrency());
    const int n = requested <= 0 ? hardware : requested;
    // Tests ask for more threads than small machines have; the global limit must allow them.
    control = std::make_unique<tbb::global_control>(
        tbb::global_control::max_allowed_parallelism, static_cast<size_t>(std::max(n, hardware)));
    arena = std::make_unique<tbb::task_arena>(std::max(n, 2));
    arena->initialize();

    workers.store(n, std::memory_order_release);
  }
};

Runtime& GetRuntime() {
  static Runtime runtime;
  return runtime;
}

JobState* AcquireState() {
  StatePool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  if (pool.free.empty()) {
    // Grow by several at once: the number of jobs in flight settles within a few frames.
    for (int i = 0; i < 8; ++i) pool.free.push_back(new JobState);
  }
  JobState* s = pool.free.back();
  pool.free.pop_back();
  return s;
}

void Recycle(JobState* s) {
  for (JobState* dependency : s->dependencies) Release(dependency);
  s->dependencies.clear();
  s->dependents.clear();
  s->error = nullptr;
  s->batch = nullptr;
  s->functor = nullptr;
  StatePool& pool = Pool();
  std::lock_guard lock(pool.mutex);
  pool.free.push_back(s);
}

void Launch(JobState* s);

void Finish(JobState* s) {
  if (s->destroy) {
    s->destroy(s->functor);
    s->destroy = nullptr;
  }
  std::exception_ptr error;
  {
    std::lock_guard lock(s->mutex);
    s->status.store(JobStatus::Done, std::memory_order_release);
    error = s->error;
  }
  // Once Done is set nobody adds dependents, so the list is ours to walk without the lock. Locks
  // of two jobs are never held together: pooled states swap roles between uses.
  for (JobState* d : s->dependents) {
    if (error) {
      std::lock_guard dependentLock(d->mutex);
      if (!d->error) d->error = error;
    }
    if (d->pendingDependencies.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(d);
  }
  s->dependents.clear();
  Release(s);  // the reference the job held on itself while pending
}

// One batch; exceptions stop at the batch so that neither TBB nor a worker thread sees them.
void RunBatch(JobState* s, size_t b) {
  (void)s->launched.load(std::memory_order_acquire);
  const size_t begin = b * s->batchSize;
  const size_t end = std::min(s->count, begin + s->batchSize);
  try {
    s->batch(s->functor, begin, end);
  } catch (...) {
    std::lock_guard lock(s->mutex);
    if (!s->error) s->error = std::current_exception();
  }
}

#if SHARD_JOBS_OWN_THREADS
// ThreadSanitizer cannot see the synchronisation inside the (uninstrumented) TBB library and
// reports TBB's own task hand-offs as races, which would bury real races in job work. Sanitizer
// builds therefore run batches on plain threads synchronised through the standard library; the
// dependency, handle and completion logic above and below is the same code in both builds.
void RunBatches(JobState* s);

struct OwnThreads {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<JobState*> ready;  // jobs with batches left to claim; each holds itself alive
  std::vector<std::thread> threads;
  bool stopping = false;

  OwnThreads() {
    ready.reserve(64);
    Start(GetRuntime().workers.load(std::memory_order_acquire)); }

  void Start(int workers) {
    Stop();
    stopping = false;
    for (int i = 1; i < workers; ++i) threads.emplace_back([this] { Loop(); });
  }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  void Push(JobState* s) {
    {
      std::lock_guard lock(mutex);
      ready.push_back(s);
    }
    wake.notify_all();
  }

  void Remove(JobState* s) {
    std::lock_guard lock(mutex);
    std::erase(ready, s);
  }

  void Loop() {
    for (;;) {
      JobState* s = nullptr;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !ready.empty(); });
        if (stopping) return;
        s = ready.back();
        AddRef(s);
      }
      RunBatches(s);
      Release(s);
    }
  }

  ~OwnThreads() { Stop(); }
};

OwnThreads& Threads() {
  static OwnThreads threads;
  return threads;
}

void RunBatches(JobState* s) {
  for (;;) {
    const size_t b = s->nextBatch.fetch_add(1, std::memory_order_acq_rel);
    if (b >= s->batchCount) {
      Threads().Remove(s);
      return;
    }
    RunBatch(s, b);
    if (s->batchesRun.fetch_add(1, std::memory_order_acq_rel) + 1 == s->batchCount) {
      Threads().Remove(s);
      Finish(s);
    }
  }
}
#else
// The functor TBB runs for a job; named so that profiles show which job a thread is in.
struct JobTask {
  JobState* state;
  void operator()() const {
    JobState* s = state;
    if (s->batchCount == 1) {
      RunBatch(s, 0);
    } else {
      tbb::parallel_for(size_t{0}, s->batchCount, [s](size_t b) {
        RunBatch(s, b);
        s->batchesRun.fetch_add(1, std::memory_order_acq_rel);
      });
      (void)s->batchesRun.load(std::memory_order_acquire);
    }
    Finish(s);
  }
};
#endif

void Launch(JobState* s) {
  bool failed;
  {
    std::lock_guard lock(s->mutex);
    failed = s->error != nullptr;
  }
  if (s->count == 0 || failed) {
    Finish(s);
    return;
  }
  s->batchCount = s->count / s->batchSize + (s->count % s->batchSize != 0 ? 1 : 0);
  s->launched.store(1, std::memory_order_release);
  if (s->serial) {
    s->status.store(JobStatus::Launched, std::memory_order_release);
    for (size_t b = 0; b < s->batchCount; ++b) RunBatch(s, b);
    Finish(s);
    return;
  }
#if SHARD_JOBS_OWN_THREADS
  // A completer helps with the batches once it sees Launched, so the job must be in the ready
  // list by then; the extra reference keeps the state from being recycled (and reused) should
  // the job finish before the status is set.
  AddRef(s);
  Threads().Push(s);
  JobStatus expected = JobStatus::Waiting;
  s->status.compare_exchange_strong(expected, JobStatus::Launched, std::memory_order_acq_rel);
  Release(s);
#else
  // Waiting on the task group before the task is in it returns early and the completer retries,
  // so the status can go first.
  s->status.store(JobStatus::Launched, std::memory_order_release);
  GetRuntime().arena->execute([s] { s->group.run(JobTask{s}); });
#endif
}

}  // namespace

void AddRef(JobState* state) { state->refs.fetch_add(1, std::memory_order_relaxed); }

void Release(JobState* state) {
  if (state->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Recycle(state);
}

void Wait(JobState* s) {
  if (s->status.load(std::memory_order_acquire) == JobStatus::Done) return;
  // Completing the dependencies first is what launches this job when nobody else did.
  for (JobState* dependency : s->dependencies) Wait(dependency);
  while (s->status.load(std::memory_order_acquire) != JobStatus::Done) {
    if (s->status.load(std::memory_order_acquire) == JobStatus::Launched) {
#if SHARD_JOBS_OWN_THREADS
      RunBatches(s);
      std::this_thread::yield();
#else
      // The launching thread may not have handed the task to the group yet, in which case wait
      // returns early and the loop comes round again.
      try {
        GetRuntime().arena->execute([s] { s->group.wait(); });
      } catch (...) {
        // Work exceptions are caught inside the batches; nothing else is expected here.
      }
#endif
    } else {
      std::this_thread::yield();
    }
  }
}

JobBuilder::JobBuilder() : _state(AcquireState()) {}

JobBuilder::~JobBuilder() {
  if (!_state) return;
  if (_state->destroy) {
    _state->destroy(_state->functor);
    _state->destroy = nullptr;
  }
  Recycle(_state);
}

void* JobBuilder::FunctorStorage(size_t size, size_t align) {
  JobState* s = _state;
  if (size <= JobInlineFunctorBytes && align <= 64) {
    s->functor = s->inlineFunctor;
    return s->functor;
  }
  if (!s->heapFunctor || s->heapFunctorSize < size || s->heapFunctorAlign < align) {
    if (s->heapFunctor) ::operator delete(s->heapFunctor, std::align_val_t{s->heapFunctorAlign});
    s->heapFunctor = nullptr;
    s->heapFunctor = ::operator new(size, std::align_val_t{align});
    s->heapFunctorSize = size;
    s->heapFunctorAlign = align;
  }
  s->functor = s->heapFunctor;
  return s->functor;
}

void JobBuilder::SetFunctor(JobBatchFn batch, JobDestroyFn destroy) {
  _state->batch = batch;
  _state->destroy = destroy;
}

JobHandle JobBuilder::Submit(size_t count, size_t minBatch, std::span<const JobHandle> dependsOn) {
  JobState* s = _state;
  s->count = count;
  s->batchSize = std::max<size_t>(minBatch, 1);
  s->serial = GetRuntime().workers.load(std::memory_order_acquire) == 1;
  s->launched.store(0, std::memory_order_relaxed);
  s->batchesRun.store(0, std::memory_order_relaxed);
  s->nextBatch.store(0, std::memory_order_relaxed);
  s->status.store(JobStatus::Waiting, std::memory_order_relaxed);
  s->pendingDependencies.store(1, std::memory_order_relaxed);
  s->refs.store(2, std::memory_order_relaxed);  // the returned handle and the job itself
  JobHandle handle(s);
  _state = nullptr;

  for (const JobHandle& dependency : dependsOn) {
    JobState* d = dependency._state;
    if (!d || d == s) continue;
    std::exception_ptr error;
    {
      std::lock_guard lock(d->mutex);
      if (d->status.load(std::memory_order_acquire) != JobStatus::Done) {
        d->dependents.push_back(s);
        s->pendingDependencies.fetch_add(1, std::memory_order_relaxed);
        AddRef(d);
        s->dependencies.push_back(d);
      } else {
        error = d->error;
      }
    }
    if (error) {
      std::lock_guard selfLock(s->mutex);
      if (!s->error) s->error = error;
    }
  }
  if (s->pendingDependencies.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(s);
  return handle;
}

}  // namespace detail

JobHandle Jobs::CombineDependencies(std::span<const JobHandle> jobs) {
  detail::JobBuilder builder;
  return builder.Submit(0, 1, jobs);
}

void Jobs::SetWorkerCount(int workers) {
  detail::Runtime& runtime = detail::GetRuntime();
  std::lock_guard lock(runtime.mutex);
  runtime.Configure(workers);
#if SHARD_JOBS_OWN_THREADS
  detail::Threads().Start(runtime.workers.load(std::memory_order_acquire));
#endif
}

int Jobs::WorkerCount() {
  return detail::GetRuntime().workers.load(std::memory_order_acquire);
}

}  // namespace Engine
