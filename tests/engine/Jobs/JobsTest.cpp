#include <gtest/gtest.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/Jobs/Jobs.h"
#include "tests/support/AllocationCounter.h"

namespace Engine {
namespace {

// Restores the default worker count whatever a test sets.
class JobsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { Jobs::SetWorkerCount(GetParam()); }
  void TearDown() override { Jobs::SetWorkerCount(0); }
};

INSTANTIATE_TEST_SUITE_P(Workers, JobsTest, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& p) {
                           std::string name = "w";
                           return name.append(std::to_string(p.param));
                         });

struct Chain {
  std::vector<int> A, B, C;
  explicit Chain(size_t n) : A(n), B(n), C(n) {}

  JobHandle Schedule(size_t minBatch) {
    JobHandle first = Jobs::ScheduleParallelFor(A.size(), minBatch,
                                                [this](size_t i) { A[i] = static_cast<int>(i); });
    JobHandle second = Jobs::ScheduleParallelFor(
        B.size(), minBatch, [this](size_t i) { B[i] = A[i] * 2; }, first);
    return Jobs::ScheduleParallelFor(
        C.size(), minBatch, [this](size_t i) { C[i] = B[i] + 1; }, second);
  }

  void Check() const {
    for (size_t i = 0; i < C.size(); ++i) {
      ASSERT_EQ(A[i], static_cast<int>(i)) << i;
      ASSERT_EQ(B[i], 2 * static_cast<int>(i)) << i;
      ASSERT_EQ(C[i], 2 * static_cast<int>(i) + 1) << i;
    }
  }
};

TEST_P(JobsTest, ChainOfThreeSeesWhatEachPreviousJobWroteWhenOnlyTheLastIsCompleted) {
  for (size_t minBatch : {size_t{0}, size_t{1}, size_t{16}, size_t{10000}}) {
    Chain chain(6480);
    JobHandle last = chain.Schedule(minBatch);
    last.Complete();
    EXPECT_TRUE(last.IsCompleted());
    chain.Check();
  }
}

TEST_P(JobsTest, EveryIndexRunsExactlyOnceInBatchesOfConsecutiveIndicesOnOneThread) {
  constexpr size_t kCount = 1003;  // not a multiple of the batch: the last batch is short
  constexpr size_t kBatch = 8;
  std::vector<int> visits(kCount);
  std::vector<std::thread::id> threads(kCount);
  Jobs::ScheduleParallelFor(kCount, kBatch, [&](size_t i) {
    ++visits[i];
    threads[i] = std::this_thread::get_id();
  }).Complete();
  for (size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(visits[i], 1) << i;
    ASSERT_EQ(threads[i], threads[i / kBatch * kBatch]) << i;
  }
}

TEST_P(JobsTest, ZeroCountCompletesWithoutCallingWorkAndStillOrdersItsDependents) {
  int calls = 0;
  std::vector<int> data(64);
  JobHandle fill = Jobs::ScheduleParallelFor(data.size(), 4, [&](size_t i) { data[i] = 7; });
  JobHandle empty = Jobs::ScheduleParallelFor(
      0, 0, [&](size_t) { ++calls; }, fill);
  std::vector<int> copy(64);
  JobHandle read = Jobs::ScheduleParallelFor(
      copy.size(), 4, [&](size_t i) { copy[i] = data[i]; }, empty);
  read.Complete();
  EXPECT_TRUE(empty.IsCompleted());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(copy, std::vector<int>(64, 7));
}

TEST_P(JobsTest, CombinedDependenciesAllFinishBeforeTheDependentStarts) {
  std::vector<int> left(500), right(500), sum(500);
  JobHandle l = Jobs::ScheduleParallelFor(left.size(), 16, [&](size_t i) { left[i] = 1; });
  JobHandle r = Jobs::ScheduleParallelFor(right.size(), 16, [&](size_t i) { right[i] = 2; });
  JobHandle s = Jobs::ScheduleParallelFor(
      sum.size(), 16, [&](size_t i) { sum[i] = left[i] + right[i]; },
      Jobs::CombineDependencies({l, r, JobHandle{}}));
  s.Complete();
  EXPECT_EQ(sum, std::vector<int>(500, 3));
}

TEST_P(JobsTest, WorkThrowingIsRethrownByCompleteAndSkipsDependentWork) {
  std::atomic<int> dependentCalls{0};
  JobHandle failing = Jobs::ScheduleParallelFor(100, 10, [](size_t i) {
    if (i == 42) throw std::runtime_error("bad item");
  });
  JobHandle dependent = Jobs::ScheduleParallelFor(
      100, 10, [&](size_t) { dependentCalls.fetch_add(1); }, failing);
  EXPECT_THROW(dependent.Complete(), std::runtime_error);
  EXPECT_TRUE(dependent.IsCompleted());
  EXPECT_THROW(failing.Complete(), std::runtime_error);
  EXPECT_EQ(dependentCalls.load(), 0);

  // A failed job leaves nothing behind for the jobs that come after.
  Chain chain(300);
  chain.Schedule(7).Complete();
  chain.Check();
}

TEST_P(JobsTest, WorkIsCopiedIntoTheJobAndDestroyedOnceItHasRun) {
  auto token = std::make_shared<int>(5);
  std::vector<int> out(32);
  JobHandle job;
  {
    // The lambda is a temporary that dies before the job is completed.
    job = Jobs::ScheduleParallelFor(out.size(), 4, [token, &out](size_t i) { out[i] = *token; });
  }
  job.Complete();
  EXPECT_EQ(out, std::vector<int>(32, 5));
  EXPECT_EQ(token.use_count(), 1);
}

TEST_P(JobsTest, LargeFunctorsAreStoredOutOfLine) {
  struct Big {
    std::array<int, 200> Values{};
  } big;
  big.Values.fill(3);
  std::vector<int> out(50);
  Jobs::ScheduleParallelFor(out.size(), 5, [big, &out](size_t i) {
    out[i] = big.Values[i];
  }).Complete();
  EXPECT_EQ(out, std::vector<int>(50, 3));
}

TEST_P(JobsTest, SchedulingAndCompletingAllocateNothingAfterWarmUp) {
  Chain chain(2048);
  for (int warm = 0; warm < 10; ++warm) chain.Schedule(32).Complete();
  EngineTest::AllocationCounter counter;
  for (int round = 0; round < 10; ++round) chain.Schedule(32).Complete();
  EXPECT_EQ(counter.Count(), 0u);
  chain.Check();
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// A herald wakes a worker ahead of the job; the job must still run whole, and a herald that
// no job follows must not leave a worker burning a core.
TEST_P(JobsTest, HeraldedJobsRunWholeAndAHeraldWithNoJobLeavesTheWorkersAsleep) {
  for (int round = 0; round < 50; ++round) {
    Jobs::Herald();
    if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
    Chain chain(500);
    chain.Schedule(7).Complete();
    chain.Check();
  }
  Jobs::Herald();
  const auto before = ProcessCpuTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A worker left spinning would take most of these 200 ms; asleep they take next to nothing.
  EXPECT_LT(ProcessCpuTime() - before, std::chrono::milliseconds(40));
}

// Jobs handed over back to back keep a worker looking for the next one a while. Jobs that no
// one completes must still run whatever moment they come at, lingering workers timing out
// around them included, and once the jobs stop the workers must go to sleep.
TEST_P(JobsTest, BackToBackJobsAllRunAndTheWorkersSleepOnceTheyStop) {
  std::atomic<int> done{0};
  int expected = 0;
  for (int round = 0; round < 400; ++round) {
    // Gaps from none to twice the linger, so jobs also come as a worker gives up looking.
    const auto gap = std::chrono::microseconds(round % 81);
    const auto resume = std::chrono::steady_clock::now() + gap;
    while (std::chrono::steady_clock::now() < resume) {
    }
    // Not completed here: only the workers (or, with one, the scheduling thread) run it. Each
    // item takes a few microseconds, as a worker lingers only after a share worth a thread.
    Jobs::ScheduleParallelFor(3, 1, [&done](size_t) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
      while (std::chrono::steady_clock::now() < until) {
      }
      done.fetch_add(1);
    });
    expected += 3;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.load() < expected && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_EQ(done.load(), expected) << "round " << round;
  }
  const auto before = ProcessCpuTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(ProcessCpuTime() - before, std::chrono::milliseconds(40));
}

TEST(JobsSerial, OneWorkerRunsEveryBatchOnTheSchedulingThreadInIndexOrder) {
  Jobs::SetWorkerCount(1);
  EXPECT_EQ(Jobs::WorkerCount(), 1);
  std::vector<size_t> order;
  bool otherThread = false;
  const auto self = std::this_thread::get_id();
  JobHandle first = Jobs::ScheduleParallelFor(100, 3, [&](size_t i) {
    order.push_back(i);
    otherThread |= std::this_thread::get_id() != self;
  });
  JobHandle second = Jobs::ScheduleParallelFor(
      50, 0, [&](size_t i) { order.push_back(1000 + i); }, first);
  second.Complete();
  Jobs::SetWorkerCount(0);

  std::vector<size_t> expected(100);
  std::iota(expected.begin(), expected.end(), size_t{0});
  for (size_t i = 0; i < 50; ++i) expected.push_back(1000 + i);
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(otherThread);
}

TEST(JobsHandle, EmptyHandleIsCompleteAndCompletingItDoesNothing) {
  JobHandle none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_TRUE(none.IsCompleted());
  none.Complete();
}

TEST(JobsHandle, JobRunsToTheEndWhenEveryHandleIsDropped) {
  Jobs::SetWorkerCount(4);
  std::atomic<int> done{0};
  Jobs::ScheduleParallelFor(400, 8, [&](size_t) { done.fetch_add(1); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done.load() < 400 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done.load(), 400);
  Jobs::SetWorkerCount(0);
}

TEST(JobsHandle, CopiesShareOneJobAndCompletingAnyCompletesAll) {
  std::vector<int> out(100);
  JobHandle original = Jobs::ScheduleParallelFor(out.size(), 10, [&](size_t i) { out[i] = 1; });
  JobHandle copy = original;
  JobHandle moved = std::move(copy);
  EXPECT_FALSE(copy.IsValid());  // NOLINT(bugprone-use-after-move): moved-from handles are empty
  moved.Complete();
  EXPECT_TRUE(original.IsCompleted());
  EXPECT_EQ(out, std::vector<int>(100, 1));
}

}  // namespace
}  // namespace Engine

namespace Engine {
namespace {

// A worker count of 0 takes the cores the process may run on, not the machine's: held to two
// cores (as taskset or a container holds it), the game runs two threads.
TEST(JobsWorkers, DefaultFollowsTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &original)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
  Jobs::SetWorkerCount(0);
  EXPECT_EQ(Jobs::WorkerCount(), taken);
  ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
  Jobs::SetWorkerCount(0);
  EXPECT_EQ(Jobs::WorkerCount(), CPU_COUNT(&original));
}

}  // namespace
}  // namespace Engine
