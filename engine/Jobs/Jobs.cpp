#include "engine/Jobs/Jobs.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Jobs/JobState.h"

namespace Engine {
namespace detail {
namespace {

// States are never handed back to the heap: a worker can still be looking at a state for a
// moment after the job is done, and reuse of a pooled state is harmless then while freeing it
// would not be. The pool itself is deliberately never destroyed for the same reason.
struct StatePool {
  std::mutex mutex;
  std::vector<JobState*> free;
};

// Enough states up front that a worker preempted while still holding a finished job's state
// (a loaded machine) does not make the next frame grow the pool.
constexpr int kInitialStates = 64;

StatePool& Pool() {
  static StatePool* pool = [] {
    auto* p = new StatePool;
    p->free.reserve(kInitialStates * 2);
    for (int i = 0; i < kInitialStates; ++i) p->free.push_back(new JobState);
    return p;
  }();
  return *pool;
}

// The cores this process may run on (its affinity mask, as taskset or a container sets it).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

struct Runtime {
  std::mutex mutex;
  std::atomic<int> workers{1};

  Runtime() { Configure(0); }

  void Configure(int requested) {
    const int hardware = UsableCores();
    workers.store(requested <= 0 ? hardware : requested, std::memory_order_release);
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
  // A completer that found nothing left to claim sleeps on the status.
  s->status.notify_all();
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

// One batch; exceptions stop at the batch so that no worker thread sees them.
void RunBatch(JobState* s, size_t b) {
  const size_t begin = b * s->batchSize;
  const size_t end = std::min(s->count, begin + s->batchSize);
  try {
    s->batch(s->functor, begin, end);
  } catch (...) {
    std::lock_guard lock(s->mutex);
    if (!s->error) s->error = std::current_exception();
  }
}

inline void CpuRelax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// How long a worker woken by Jobs::Herald looks for the job before sleeping again.
constexpr std::chrono::microseconds kWatchFor{60};

// How long a worker that ran out of work keeps looking for the next job, when jobs have lately
// come that soon after a worker ran out (a run of raycast batches completed one after another):
// each would otherwise wait for a sleeping thread to wake. Jobs a frame apart never qualify.
constexpr std::chrono::microseconds kLingerFor{40};

// The least a worker's share of a job must have taken for lingering after it to pay.
constexpr std::chrono::microseconds kShareWorthLingering{2};

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs batches of the job until none is left to claim; returns how many it ran.
size_t RunBatches(JobState* s);

// The worker threads. A job's batches are claimed one at a time from its counter by whoever
// comes first: workers, and the thread completing the job. A worker that runs out of work sleeps
// at once: a short job is mostly done by the completer itself before a sleeping thread could
// start, and a worker spinning for the next one would burn a core for every one it saves. The
// exception is a run of jobs handed over back to back, where each would pay a wake-up: then the
// worker lingers a little first (see Linger).
// Everything is synchronised through the standard library, so ThreadSanitizer sees it all.
struct Workers {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<JobState*> ready;  // jobs with batches left to claim; each holds itself alive
  std::atomic<int> sleepers{0};
  // ready's size, read by a worker watching for a job without taking the lock.
  std::atomic<size_t> readyCount{0};
  std::vector<std::thread> threads;
  bool stopping = false;
  bool heralded = false;  // a job was announced; the worker that wakes for it clears this
  // When a worker last ran out of work (steady clock, ns), and for the last 8 jobs handed over,
  // one bit each: whether it came within kLingerFor of that. Written racily on purpose: a lost
  // update only shifts a guess.
  std::atomic<int64_t> idleSince{0};
  std::atomic<uint32_t> soonAfterIdle{0};
  std::atomic<int> lingering{0};  // workers looking for the next job in Linger or Watch

  Workers() {
    ready.reserve(64);
    Start(GetRuntime().workers.load(std::memory_order_acquire));
  }

  void Start(int workers) {
    Stop();
    {
      std::lock_guard lock(mutex);
      stopping = false;
    }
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
    const bool soon = NowNanos() - idleSince.load(std::memory_order_relaxed) <=
                      std::chrono::nanoseconds(kLingerFor).count();
    soonAfterIdle.store(
        ((soonAfterIdle.load(std::memory_order_relaxed) << 1) | (soon ? 1u : 0u)) & 0xFFu,
        std::memory_order_relaxed);
    bool someoneLingers;
    {
      std::lock_guard lock(mutex);
      ready.push_back(s);
      readyCount.store(ready.size(), std::memory_order_release);
      someoneLingers = lingering.load(std::memory_order_acquire) > 0;
    }
    // A sleeper registers under the lock before it waits, so it cannot be missed here. Only one
    // is woken: it wakes the next itself if batches are still left when it starts (see Loop), so
    // threads join as long as there is work for them, and waking them all at once would put
    // them on the busy cores, the completer's among them. Nobody may be completing the job (its
    // handles can all be gone), so a lone batch still wakes one, unless a lingering worker is
    // there to take it (and wake the next in turn).
    if (!someoneLingers && sleepers.load(std::memory_order_acquire) > 0) wake.notify_one();
  }

  void Remove(JobState* s) {
    std::lock_guard lock(mutex);
    std::erase(ready, s);
    readyCount.store(ready.size(), std::memory_order_release);
  }

  void Herald() {
    // Someone is up already: looking for a job, or all of them busy.
    if (lingering.load(std::memory_order_acquire) > 0 ||
        sleepers.load(std::memory_order_acquire) == 0)
      return;
    {
      std::lock_guard lock(mutex);
      heralded = true;
    }
    wake.notify_one();
  }

  // Woken for an announced job: looks for it for a while, then goes back to sleep. Bounded, so
  // an announcement that comes to nothing costs at most this much of one core.
  // Counted among the lingering from before the lock is let go (see Loop), so that a Push
  // meanwhile wakes no other worker for the job this one is watching for.
  void Watch() {
    const auto until = std::chrono::steady_clock::now() + kWatchFor;
    for (int i = 0; readyCount.load(std::memory_order_acquire) == 0; ++i) {
      if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
        std::lock_guard lock(mutex);  // as in Linger
        lingering.fetch_sub(1, std::memory_order_acq_rel);
        return;
      }
      CpuRelax();
    }
    lingering.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Called by a worker that has just run out of work. Lingering pays only if jobs keep coming
  // back to back: at least half of the last 8 came within the linger of a worker running out;
  // and only if the worker's share of the last job it helped with was worth a thread: with jobs
  // of a few tiny items a lingering worker only contends with the thread completing them, which
  // would have run them faster alone. Returns whether a job showed up meanwhile.
  bool Linger(int64_t lastShareNanos) {
    const int64_t now = NowNanos();
    idleSince.store(now, std::memory_order_relaxed);
    if (lastShareNanos < std::chrono::nanoseconds(kShareWorthLingering).count()) return false;
    if (std::popcount(soonAfterIdle.load(std::memory_order_relaxed)) < 4) return false;
    const int64_t until = now + std::chrono::nanoseconds(kLingerFor).count();
    lingering.fetch_add(1, std::memory_order_acq_rel);
    for (int i = 0; readyCount.load(std::memory_order_acquire) == 0; ++i) {
      if ((i & 63) == 63 && NowNanos() > until) {
        // Under the lock: a Push that saw this worker lingering and woke nobody has its job in
        // the ready list by now, and the sleep that follows finds it.
        std::lock_guard lock(mutex);
        lingering.fetch_sub(1, std::memory_order_acq_rel);
        return false;
      }
      CpuRelax();
    }
    lingering.fetch_sub(1, std::memory_order_acq_rel);
    return true;
  }

  // A job to help with, referenced for the caller; null when there is none.
  JobState* Take() {
    std::lock_guard lock(mutex);
    if (ready.empty()) return nullptr;
    JobState* s = ready.back();
    AddRef(s);
    return s;
  }

  void Loop() {
    bool worked = false;
    // How long this worker's batches of the last job it ran some of took, in ns.
    int64_t lastShare = 0;
    for (;;) {
      if (JobState* s = Take()) {
        if (s->nextBatch.load(std::memory_order_acquire) + 1 < s->batchCount &&
            sleepers.load(std::memory_order_acquire) > 0)
          wake.notify_one();
        const int64_t began = NowNanos();
        if (RunBatches(s) > 0) lastShare = NowNanos() - began;
        Release(s);
        worked = true;
        continue;
      }
      if (std::exchange(worked, false) && Linger(lastShare)) continue;
      std::unique_lock lock(mutex);
      sleepers.fetch_add(1, std::memory_order_acq_rel);
      wake.wait(lock, [this] { return stopping || heralded || !ready.empty(); });
      sleepers.fetch_sub(1, std::memory_order_acq_rel);
      if (stopping) return;
      const bool watch = heralded && ready.empty();
      heralded = false;
      if (watch) {
        lingering.fetch_add(1, std::memory_order_acq_rel);
        lock.unlock();
        Watch();
      } else {
        // Woken for a job: should others have claimed it all already, this worker has run out
        // of work as much as one that ran it.
        worked = true;
      }
    }
  }

  ~Workers() { Stop(); }
};

Workers& Threads() {
  static Workers threads;
  return threads;
}

size_t RunBatches(JobState* s) {
  for (size_t ran = 0;; ++ran) {
    const size_t b = s->nextBatch.fetch_add(1, std::memory_order_acq_rel);
    if (b >= s->batchCount) return ran;
    if (b + 1 == s->batchCount) Threads().Remove(s);  // nothing left to claim
    RunBatch(s, b);
    if (s->batchesRun.fetch_add(1, std::memory_order_acq_rel) + 1 == s->batchCount) Finish(s);
  }
}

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
  if (s->serial) {
    s->status.store(JobStatus::Launched, std::memory_order_release);
    for (size_t b = 0; b < s->batchCount; ++b) RunBatch(s, b);
    Finish(s);
    return;
  }
  // A completer helps with the batches once it sees Launched, so the job must be in the ready
  // list by then; the extra reference keeps the state from being recycled (and reused) should
  // the job finish before the status is set.
  AddRef(s);
  Threads().Push(s);
  JobStatus expected = JobStatus::Waiting;
  if (s->status.compare_exchange_strong(expected, JobStatus::Launched, std::memory_order_acq_rel))
    s->status.notify_all();  // a completer asleep on a pending dependency helps now
  Release(s);
}

}  // namespace

void AddRef(JobState* state) {
  state->refs.fetch_add(1, std::memory_order_relaxed);
}

void Release(JobState* state) {
  if (state->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Recycle(state);
}

// How long a completer with nothing left to claim keeps looking before it sleeps on the job.
constexpr std::chrono::microseconds kCompleterPatience{100};

void Wait(JobState* s) {
  if (s->status.load(std::memory_order_acquire) == JobStatus::Done) return;
  // Completing the dependencies first is what launches this job when nobody else did.
  for (JobState* dependency : s->dependencies) Wait(dependency);
  for (;;) {
    JobStatus status = s->status.load(std::memory_order_acquire);
    if (status == JobStatus::Done) return;
    if (status == JobStatus::Launched) {
      RunBatches(s);
      // The last batches run elsewhere and mostly take microseconds: keep looking for a while
      // before sleeping. The completer is the frame's critical path, and on a busy machine a
      // sleeping thread can wait a whole time slice to run again.
      const auto patience = std::chrono::steady_clock::now() + kCompleterPatience;
      for (int i = 0; s->status.load(std::memory_order_acquire) != JobStatus::Done; ++i) {
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > patience) break;
        CpuRelax();
      }
      status = s->status.load(std::memory_order_acquire);
      if (status == JobStatus::Done) return;
    }
    // Waiting (a dependency still runs elsewhere) or Launched with every batch claimed: sleep
    // until the status moves on. Finish notifies after Done; Launch after Launched.
    s->status.wait(status, std::memory_order_acquire);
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
  if (size <= kJobInlineFunctorBytes && align <= 64) {
    s->functor = s->inlineFunctor;
    return s->functor;
  }
  if (!s->heapFunctor || s->heapFunctorSize < size || s->heapFunctorAlign < align) {
    if (s->heapFunctor) ::operator delete (s->heapFunctor, std::align_val_t{s->heapFunctorAlign});
    s->heapFunctor = nullptr;
    s->heapFunctor = ::operator new (size, std::align_val_t{align});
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
  detail::Threads().Start(runtime.workers.load(std::memory_order_acquire));
}

void Jobs::Herald() {
  if (detail::GetRuntime().workers.load(std::memory_order_acquire) > 1) detail::Threads().Herald();
}

int Jobs::WorkerCount() {
  return detail::GetRuntime().workers.load(std::memory_order_acquire);
}

}  // namespace Engine
