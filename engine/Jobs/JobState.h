#pragma once
// Bookkeeping of one job; private to the jobs module. States are pooled and never freed, so a
// worker that took a job just as it finished may still look at its counters afterwards.
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/Jobs/Jobs.h"

namespace Engine::detail {

enum class JobStatus : int { Waiting, Launched, Done };

struct JobState {
  JobState() {
    Dependents.reserve(4);
    Dependencies.reserve(4);
  }

  std::atomic<int> Refs{0};
  std::atomic<JobStatus> Status{JobStatus::Done};
  // Unfinished dependencies, plus one while the job is being submitted.
  std::atomic<int> PendingDependencies{0};
  // Batches are claimed from nextBatch by workers and the completer alike; the one that brings
  // batchesRun to batchCount finishes the job.
  std::atomic<size_t> BatchesRun{0};
  std::atomic<size_t> NextBatch{0};

  std::mutex Mutex;                     // guards dependents, error and the move to Done
  std::vector<JobState*> Dependents;    // not owned; each holds itself alive until Done
  std::vector<JobState*> Dependencies;  // owned references, released when the state is recycled
  std::exception_ptr Error;

  JobBatchFn Batch = nullptr;
  JobDestroyFn Destroy = nullptr;
  void* Functor = nullptr;
  void* HeapFunctor = nullptr;
  size_t HeapFunctorSize = 0;
  size_t HeapFunctorAlign = 0;
  alignas(64) std::byte InlineFunctor[kJobInlineFunctorBytes];

  size_t Count = 0;
  size_t BatchSize = 1;
  size_t BatchCount = 0;
  bool Serial = false;
};

void AddRef(JobState* state);
void Release(JobState* state);
// Runs or waits for the job (and, first, its dependencies); never throws.
void Wait(JobState* state);

}  // namespace Engine::detail
