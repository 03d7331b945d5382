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
    dependents.reserve(4);
    dependencies.reserve(4);
  }

  std::atomic<int> refs{0};
  std::atomic<JobStatus> status{JobStatus::Done};
  // Unfinished dependencies, plus one while the job is being submitted.
  std::atomic<int> pendingDependencies{0};
  // Batches are claimed from nextBatch by workers and the completer alike; the one that brings
  // batchesRun to batchCount finishes the job.
  std::atomic<size_t> batchesRun{0};
  std::atomic<size_t> nextBatch{0};

  std::mutex mutex;                     // guards dependents, error and the move to Done
  std::vector<JobState*> dependents;    // not owned; each holds itself alive until Done
  std::vector<JobState*> dependencies;  // owned references, released when the state is recycled
  std::exception_ptr error;

  JobBatchFn batch = nullptr;
  JobDestroyFn destroy = nullptr;
  void* functor = nullptr;
  void* heapFunctor = nullptr;
  size_t heapFunctorSize = 0;
  size_t heapFunctorAlign = 0;
  alignas(64) std::byte inlineFunctor[kJobInlineFunctorBytes];

  size_t count = 0;
  size_t batchSize = 1;
  size_t batchCount = 0;
  bool serial = false;
};

void AddRef(JobState* state);
void Release(JobState* state);
// Runs or waits for the job (and, first, its dependencies); never throws.
void Wait(JobState* state);

}  // namespace Engine::detail
