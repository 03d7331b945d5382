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
  std::mutex Mutex;
  std::vector<JobState*> Free;
};

// Enough states up front that a worker preempted while still holding a finished job's state
// (a loaded machine) does not make the next frame grow the pool.
constexpr int kInitialStates = 64;

StatePool& Pool() {
  static StatePool* pool = [] {
    auto* p = new StatePool;
    p->Free.reserve(kInitialStates * 2);
    for (int i = 0; i < kInitialStates; ++i) p->Free.push_back(new JobState);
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
  std::mutex Mutex;
  std::atomic<int> Workers{1};

  Runtime() { Configure(0); }

  void Configure(int requested) {
    const int hardware = UsableCores();
    Workers.store(requested <= 0 ? hardware : requested, std::memory_order_release);
  }
};

Runtime& GetRuntime() {
  static Runtime runtime;
  return runtime;
}

JobState* AcquireState() {
  StatePool& pool = Pool();
  std::lock_guard lock(pool.Mutex);
  if (pool.Free.empty()) {
    // Grow by several at once: the number of jobs in flight settles within a few frames.
    for (int i = 0; i < 8; ++i) pool.Free.push_back(new JobState);
  }
  JobState* s = pool.Free.back();
  pool.Free.pop_back();
  return s;
}

void Recycle(JobState* s) {
  for (JobState* dependency : s->Dependencies) Release(dependency);
  s->Dependencies.clear();
  s->Dependents.clear();
  s->Error = nullptr;
  s->Batch = nullptr;
  s->Functor = nullptr;
  StatePool& pool = Pool();
  std::lock_guard lock(pool.Mutex);
  pool.Free.push_back(s);
}

void Launch(JobState* s);

void Finish(JobState* s) {
  if (s->Destroy) {
    s->Destroy(s->Functor);
    s->Destroy = nullptr;
  }
  std::exception_ptr error;
  {
    std::lock_guard lock(s->Mutex);
    s->Status.store(JobStatus::Done, std::memory_order_release);
    error = s->Error;
  }
  // A completer that found nothing left to claim sleeps on the status.
  s->Status.notify_all();
  // Once Done is set nobody adds dependents, so the list is ours to walk without the lock. Locks
  // of two jobs are never held together: pooled states swap roles between uses.
  for (JobState* d : s->Dependents) {
    if (error) {
      std::lock_guard dependentLock(d->Mutex);
      if (!d->Error) d->Error = error;
    }
    if (d->PendingDependencies.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(d);
  }
  s->Dependents.clear();
  Release(s);  // the reference the job held on itself while pending
}

// One batch; exceptions stop at the batch so that no worker thread sees them.
void RunBatch(JobState* s, size_t b) {
  const size_t begin = b * s->BatchSize;
  const size_t end = std::min(s->Count, begin + s->BatchSize);
  try {
    s->Batch(s->Functor, begin, end);
  } catch (...) {
    std::lock_guard lock(s->Mutex);
    if (!s->Error) s->Error = std::current_exception();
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
  std::mutex Mutex;
  std::condition_variable Wake;
  std::vector<JobState*> Ready;  // jobs with batches left to claim; each holds itself alive
  std::atomic<int> Sleepers{0};
  // ready's size, read by a worker watching for a job without taking the lock.
  std::atomic<size_t> ReadyCount{0};
  std::vector<std::thread> Threads;
  bool Stopping = false;
  bool Heralded = false;  // a job was announced; the worker that wakes for it clears this
  // When a worker last ran out of work (steady clock, ns), and for the last 8 jobs handed over,
  // one bit each: whether it came within kLingerFor of that. Written racily on purpose: a lost
  // update only shifts a guess.
  std::atomic<int64_t> IdleSince{0};
  std::atomic<uint32_t> SoonAfterIdle{0};
  std::atomic<int> Lingering{0};  // workers looking for the next job in Linger or Watch

  Workers() {
    Ready.reserve(64);
    Start(GetRuntime().Workers.load(std::memory_order_acquire));
  }

  void Start(int workers) {
    Stop();
    {
      std::lock_guard lock(Mutex);
      Stopping = false;
    }
    for (int i = 1; i < workers; ++i) Threads.emplace_back([this] { Loop(); });
  }

  void Stop() {
    {
      std::lock_guard lock(Mutex);
      Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& t : Threads) t.join();
    Threads.clear();
  }

  void Push(JobState* s) {
    const bool soon = NowNanos() - IdleSince.load(std::memory_order_relaxed) <=
                      std::chrono::nanoseconds(kLingerFor).count();
    SoonAfterIdle.store(
        ((SoonAfterIdle.load(std::memory_order_relaxed) << 1) | (soon ? 1u : 0u)) & 0xFFu,
        std::memory_order_relaxed);
    bool someoneLingers;
    {
      std::lock_guard lock(Mutex);
      Ready.push_back(s);
      ReadyCount.store(Ready.size(), std::memory_order_release);
      someoneLingers = Lingering.load(std::memory_order_acquire) > 0;
    }
    // A sleeper registers under the lock before it waits, so it cannot be missed here. Only one
    // is woken: it wakes the next itself if batches are still left when it starts (see Loop), so
    // threads join as long as there is work for them, and waking them all at once would put
    // them on the busy cores, the completer's among them. Nobody may be completing the job (its
    // handles can all be gone), so a lone batch still wakes one, unless a lingering worker is
    // there to take it (and wake the next in turn).
    if (!someoneLingers && Sleepers.load(std::memory_order_acquire) > 0) Wake.notify_one();
  }

  void Remove(JobState* s) {
    std::lock_guard lock(Mutex);
    std::erase(Ready, s);
    ReadyCount.store(Ready.size(), std::memory_order_release);
  }

  void Herald() {
    // Someone is up already: looking for a job, or all of them busy.
    if (Lingering.load(std::memory_order_acquire) > 0 ||
        Sleepers.load(std::memory_order_acquire) == 0)
      return;
    {
      std::lock_guard lock(Mutex);
      Heralded = true;
    }
    Wake.notify_one();
  }

  // Woken for an announced job: looks for it for a while, then goes back to sleep. Bounded, so
  // an announcement that comes to nothing costs at most this much of one core.
  // Counted among the lingering from before the lock is let go (see Loop), so that a Push
  // meanwhile wakes no other worker for the job this one is watching for.
  void Watch() {
    const auto until = std::chrono::steady_clock::now() + kWatchFor;
    for (int i = 0; ReadyCount.load(std::memory_order_acquire) == 0; ++i) {
      if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
        std::lock_guard lock(Mutex);  // as in Linger
        Lingering.fetch_sub(1, std::memory_order_acq_rel);
        return;
      }
      CpuRelax();
    }
    Lingering.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Called by a worker that has just run out of work. Lingering pays only if jobs keep coming
  // back to back: at least half of the last 8 came within the linger of a worker running out;
  // and only if the worker's share of the last job it helped with was worth a thread: with jobs
  // of a few tiny items a lingering worker only contends with the thread completing them, which
  // would have run them faster alone. Returns whether a job showed up meanwhile.
  bool Linger(int64_t lastShareNanos) {
    const int64_t now = NowNanos();
    IdleSince.store(now, std::memory_order_relaxed);
    if (lastShareNanos < std::chrono::nanoseconds(kShareWorthLingering).count()) return false;
    if (std::popcount(SoonAfterIdle.load(std::memory_order_relaxed)) < 4) return false;
    const int64_t until = now + std::chrono::nanoseconds(kLingerFor).count();
    Lingering.fetch_add(1, std::memory_order_acq_rel);
    for (int i = 0; ReadyCount.load(std::memory_order_acquire) == 0; ++i) {
      if ((i & 63) == 63 && NowNanos() > until) {
        // Under the lock: a Push that saw this worker lingering and woke nobody has its job in
        // the ready list by now, and the sleep that follows finds it.
        std::lock_guard lock(Mutex);
        Lingering.fetch_sub(1, std::memory_order_acq_rel);
        return false;
      }
      CpuRelax();
    }
    Lingering.fetch_sub(1, std::memory_order_acq_rel);
    return true;
  }

  // A job to help with, referenced for the caller; null when there is none.
  JobState* Take() {
    std::lock_guard lock(Mutex);
    if (Ready.empty()) return nullptr;
    JobState* s = Ready.back();
    AddRef(s);
    return s;
  }

  void Loop() {
    bool worked = false;
    // How long this worker's batches of the last job it ran some of took, in ns.
    int64_t lastShare = 0;
    for (;;) {
      if (JobState* s = Take()) {
        if (s->NextBatch.load(std::memory_order_acquire) + 1 < s->BatchCount &&
            Sleepers.load(std::memory_order_acquire) > 0)
          Wake.notify_one();
        const int64_t began = NowNanos();
        if (RunBatches(s) > 0) lastShare = NowNanos() - began;
        Release(s);
        worked = true;
        continue;
      }
      if (std::exchange(worked, false) && Linger(lastShare)) continue;
      std::unique_lock lock(Mutex);
      Sleepers.fetch_add(1, std::memory_order_acq_rel);
      Wake.wait(lock, [this] { return Stopping || Heralded || !Ready.empty(); });
      Sleepers.fetch_sub(1, std::memory_order_acq_rel);
      if (Stopping) return;
      const bool watch = Heralded && Ready.empty();
      Heralded = false;
      if (watch) {
        Lingering.fetch_add(1, std::memory_order_acq_rel);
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
    const size_t b = s->NextBatch.fetch_add(1, std::memory_order_acq_rel);
    if (b >= s->BatchCount) return ran;
    if (b + 1 == s->BatchCount) Threads().Remove(s);  // nothing left to claim
    RunBatch(s, b);
    if (s->BatchesRun.fetch_add(1, std::memory_order_acq_rel) + 1 == s->BatchCount) Finish(s);
  }
}

void Launch(JobState* s) {
  bool failed;
  {
    std::lock_guard lock(s->Mutex);
    failed = s->Error != nullptr;
  }
  if (s->Count == 0 || failed) {
    Finish(s);
    return;
  }
  s->BatchCount = s->Count / s->BatchSize + (s->Count % s->BatchSize != 0 ? 1 : 0);
  if (s->Serial) {
    s->Status.store(JobStatus::Launched, std::memory_order_release);
    for (size_t b = 0; b < s->BatchCount; ++b) RunBatch(s, b);
    Finish(s);
    return;
  }
  // A completer helps with the batches once it sees Launched, so the job must be in the ready
  // list by then; the extra reference keeps the state from being recycled (and reused) should
  // the job finish before the status is set.
  AddRef(s);
  Threads().Push(s);
  JobStatus expected = JobStatus::Waiting;
  if (s->Status.compare_exchange_strong(expected, JobStatus::Launched, std::memory_order_acq_rel))
    s->Status.notify_all();  // a completer asleep on a pending dependency helps now
  Release(s);
}

}  // namespace

void AddRef(JobState* state) {
  state->Refs.fetch_add(1, std::memory_order_relaxed);
}

void Release(JobState* state) {
  if (state->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Recycle(state);
}

// How long a completer with nothing left to claim keeps looking before it sleeps on the job.
constexpr std::chrono::microseconds kCompleterPatience{100};

void Wait(JobState* s) {
  if (s->Status.load(std::memory_order_acquire) == JobStatus::Done) return;
  // Completing the dependencies first is what launches this job when nobody else did.
  for (JobState* dependency : s->Dependencies) Wait(dependency);
  for (;;) {
    JobStatus status = s->Status.load(std::memory_order_acquire);
    if (status == JobStatus::Done) return;
    if (status == JobStatus::Launched) {
      RunBatches(s);
      // The last batches run elsewhere and mostly take microseconds: keep looking for a while
      // before sleeping. The completer is the frame's critical path, and on a busy machine a
      // sleeping thread can wait a whole time slice to run again.
      const auto patience = std::chrono::steady_clock::now() + kCompleterPatience;
      for (int i = 0; s->Status.load(std::memory_order_acquire) != JobStatus::Done; ++i) {
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > patience) break;
        CpuRelax();
      }
      status = s->Status.load(std::memory_order_acquire);
      if (status == JobStatus::Done) return;
    }
    // Waiting (a dependency still runs elsewhere) or Launched with every batch claimed: sleep
    // until the status moves on. Finish notifies after Done; Launch after Launched.
    s->Status.wait(status, std::memory_order_acquire);
  }
}

JobBuilder::JobBuilder() : _state(AcquireState()) {}

JobBuilder::~JobBuilder() {
  if (!_state) return;
  if (_state->Destroy) {
    _state->Destroy(_state->Functor);
    _state->Destroy = nullptr;
  }
  Recycle(_state);
}

void* JobBuilder::FunctorStorage(size_t size, size_t align) {
  JobState* s = _state;
  if (size <= kJobInlineFunctorBytes && align <= 64) {
    s->Functor = s->InlineFunctor;
    return s->Functor;
  }
  if (!s->HeapFunctor || s->HeapFunctorSize < size || s->HeapFunctorAlign < align) {
    if (s->HeapFunctor) ::operator delete (s->HeapFunctor, std::align_val_t{s->HeapFunctorAlign});
    s->HeapFunctor = nullptr;
    s->HeapFunctor = ::operator new (size, std::align_val_t{align});
    s->HeapFunctorSize = size;
    s->HeapFunctorAlign = align;
  }
  s->Functor = s->HeapFunctor;
  return s->Functor;
}

void JobBuilder::SetFunctor(JobBatchFn batch, JobDestroyFn destroy) {
  _state->Batch = batch;
  _state->Destroy = destroy;
}

JobHandle JobBuilder::Submit(size_t count, size_t minBatch, std::span<const JobHandle> dependsOn) {
  JobState* s = _state;
  s->Count = count;
  s->BatchSize = std::max<size_t>(minBatch, 1);
  s->Serial = GetRuntime().Workers.load(std::memory_order_acquire) == 1;
  s->BatchesRun.store(0, std::memory_order_relaxed);
  s->NextBatch.store(0, std::memory_order_relaxed);
  s->Status.store(JobStatus::Waiting, std::memory_order_relaxed);
  s->PendingDependencies.store(1, std::memory_order_relaxed);
  s->Refs.store(2, std::memory_order_relaxed);  // the returned handle and the job itself
  JobHandle handle(s);
  _state = nullptr;

  for (const JobHandle& dependency : dependsOn) {
    JobState* d = dependency._state;
    if (!d || d == s) continue;
    std::exception_ptr error;
    {
      std::lock_guard lock(d->Mutex);
      if (d->Status.load(std::memory_order_acquire) != JobStatus::Done) {
        d->Dependents.push_back(s);
        s->PendingDependencies.fetch_add(1, std::memory_order_relaxed);
        AddRef(d);
        s->Dependencies.push_back(d);
      } else {
        error = d->Error;
      }
    }
    if (error) {
      std::lock_guard selfLock(s->Mutex);
      if (!s->Error) s->Error = error;
    }
  }
  if (s->PendingDependencies.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(s);
  return handle;
}

}  // namespace detail

JobHandle Jobs::CombineDependencies(std::span<const JobHandle> jobs) {
  detail::JobBuilder builder;
  return builder.Submit(0, 1, jobs);
}

void Jobs::SetWorkerCount(int workers) {
  detail::Runtime& runtime = detail::GetRuntime();
  std::lock_guard lock(runtime.Mutex);
  runtime.Configure(workers);
  detail::Threads().Start(runtime.Workers.load(std::memory_order_acquire));
}

void Jobs::Herald() {
  if (detail::GetRuntime().Workers.load(std::memory_order_acquire) > 1) detail::Threads().Herald();
}

int Jobs::WorkerCount() {
  return detail::GetRuntime().Workers.load(std::memory_order_acquire);
}

}  // namespace Engine
