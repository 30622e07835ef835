/*
 * Tests WorkerRegistry, which runs named jobs on threads and hands each a std::stop_token, and
 * RunSideBySide, which spreads numbered parts over a bounded set of reader threads. WaitFor polls
 * a condition every millisecond up to a bound, so the tests wait on threads without fixed sleeps.
 * The registry tests cover one worker per name, stopping and waiting per name and for all, the
 * Closing refusal after stopping and joining until Restart, the bound past which JoinAll lets a
 * worker go, and standing workers. The side-by-side tests use hooks in side_by_side_testing to
 * inject a failure or refuse reader starts.
 */
#include "platform/worker_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "platform/side_by_side.h"

using namespace std::chrono_literals;

namespace {

// Returns true as soon as done() holds, and false once the bound has passed with done() still
// false.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(WorkerRegistry, OneWorkerPerNameAndANewOneAfterItEnded) {
  WorkerRegistry registry;
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  // The job counts its runs and holds its thread until released, ignoring the stop token.
  auto job = [&](std::stop_token) {
    ++runs;
    while (!release) std::this_thread::sleep_for(1ms);
  };
  EXPECT_EQ(registry.Start("scan", job), WorkerRegistry::StartResult::Started);
  EXPECT_TRUE(registry.IsRunning("scan"));
  // A second Start under a running name starts no thread, so runs stays at 1 until the first job
  // ends.
  EXPECT_EQ(registry.Start("scan", job), WorkerRegistry::StartResult::AlreadyRunning);
  EXPECT_EQ(registry.Start("other", [](std::stop_token) {}), WorkerRegistry::StartResult::Started);
  release = true;
  // Once the job has returned, its name is free for a new Start.
  ASSERT_TRUE(WaitFor([&] { return !registry.IsRunning("scan"); }));
  EXPECT_EQ(registry.Start("scan", job), WorkerRegistry::StartResult::Started);
  ASSERT_TRUE(registry.JoinAll(5s));
  // Two runs: the first one and the restart after release. The refused Start never ran the job.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(registry.RunningCount(), 0);
}

TEST(WorkerRegistry, OneWorkerCanBeStoppedAndAwaitedAlone) {
  WorkerRegistry registry;
  std::atomic<bool> release{false};
  registry.Start("other", [&](std::stop_token) {
    while (!release) std::this_thread::sleep_for(1ms);
  });
  registry.Start("loop", [](std::stop_token token) {
    while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
  });
  // The loop runs until its token is stopped, so a 30 ms wait times out and returns false.
  EXPECT_FALSE(registry.WaitFor("loop", 30ms));
  registry.RequestStop("loop");
  EXPECT_TRUE(registry.WaitFor("loop", 5s));
  EXPECT_FALSE(registry.IsRunning("loop"));
  EXPECT_TRUE(registry.IsRunning("other"));  // untouched
  // A name that was never started counts as finished, so waiting on it succeeds at once.
  EXPECT_TRUE(registry.WaitFor("never-started", 0ms));
  release = true;
  EXPECT_TRUE(registry.JoinAll(5s));
}

TEST(WorkerRegistry, StopRequestReachesTheWorkerAndJoinWaitsForIt) {
  WorkerRegistry registry;
  std::atomic<bool> sawStop{false};
  ASSERT_EQ(registry.Start("loop",
                           [&](std::stop_token token) {
                             while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
                             std::this_thread::sleep_for(20ms);  // finishing its last step
                             sawStop = true;
                           }),
            WorkerRegistry::StartResult::Started);
  registry.RequestStopAll();
  EXPECT_TRUE(registry.JoinAll(5s));
  EXPECT_TRUE(sawStop);  // JoinAll returned only after the worker's last line
  // After RequestStopAll and JoinAll the registry refuses new work with Closing until Restart is
  // called.
  EXPECT_EQ(registry.Start("late", [](std::stop_token) {}), WorkerRegistry::StartResult::Closing);
  registry.Restart();
  EXPECT_EQ(registry.Start("late", [](std::stop_token) {}), WorkerRegistry::StartResult::Started);
  EXPECT_TRUE(registry.JoinAll(5s));
}

TEST(WorkerRegistry, AWorkerIgnoringItsStopIsLetGoAfterTheBound) {
  // This uses the process-wide instance, so it calls Restart first and again at the end to leave
  // the instance accepting work.
  WorkerRegistry& registry = WorkerRegistry::Instance();
  registry.Restart();
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  ASSERT_EQ(registry.Start("stubborn",
                           [&](std::stop_token) {
                             while (!release) std::this_thread::sleep_for(1ms);
                             ended = true;
                           }),
            WorkerRegistry::StartResult::Started);
  registry.RequestStopAll();
  const auto start = std::chrono::steady_clock::now();
  // The worker ignores its token, so JoinAll gives up after about 200 ms and returns false; the
  // 190 ms lower bound allows for timer granularity.
  EXPECT_FALSE(registry.JoinAll(200ms));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 190ms);
  EXPECT_LT(waited, 2s);
  EXPECT_EQ(registry.RunningCount(), 0);  // no longer held
  release = true;                         // let the thread end before the test does
  ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
  registry.Restart();
}

TEST(WorkerRegistry, AStandingWorkerIsJoinedOnlyOnceStoppingHasBegun) {
  WorkerRegistry registry;
  ASSERT_EQ(registry.StartStanding("reader", [](std::stop_token token) {
    while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
  }), WorkerRegistry::StartResult::Started);
  // A standing worker is not counted by RunningCount, though IsRunning still reports it.
  EXPECT_EQ(registry.RunningCount(), 0);
  EXPECT_TRUE(registry.JoinAll(50ms));  // not waited for, not let go
  EXPECT_TRUE(registry.IsRunning("reader"));
  registry.RequestStopAll();
  EXPECT_TRUE(registry.JoinAll(5s));
  EXPECT_FALSE(registry.IsRunning("reader"));
}

// The parts of RunSideBySide, on the program's readers.

TEST(SideBySide, MorePartsThanReadersAllRunButNeverMoreThanTheLimitAtOnce) {
  // most keeps the highest number of parts seen running at once.
  std::atomic<int> running{0}, most{0}, ran{0};
  // 3 * kMaxSideBySide + 1 parts is more than the readers can take in one round.
  RunSideBySide(3 * kMaxSideBySide + 1, [&](unsigned) {
    const int now = ++running;
    int seen = most;
    // compare_exchange_weak reloads seen when it fails, so the loop ends once this part has stored
    // its count or another part holds a higher one.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(5ms);
    --running;
    ++ran;
  });
  EXPECT_EQ(ran, static_cast<int>(3 * kMaxSideBySide + 1));
  EXPECT_LE(most, static_cast<int>(kMaxSideBySide));
  // A peak above 1 shows the parts really overlapped.
  EXPECT_GT(most, 1);
}

TEST(SideBySide, APartsExceptionReachesTheCallerAndThePartsNotBegunAreLeftOut) {
  std::atomic<int> ran{0};
  std::atomic<bool> thrown{false};
  // The hook runs before each part. Part 1 sets thrown before throwing, so the other parts can see
  // the failure.
  side_by_side_testing::SetBeforePart([&thrown](unsigned part) {
    if (part != 1) return;
    thrown = true;
    throw std::bad_alloc();
  });
  constexpr unsigned kParts = 40;
  // The parts begun wait until the failing one has thrown, however late its reader
  // came to it, and then as long again as a part took before.
  EXPECT_THROW(RunSideBySide(kParts,
                             [&](unsigned) {
                               for (int i = 0; i < 500 && !thrown; ++i) std::this_thread::sleep_for(1ms);
                               std::this_thread::sleep_for(10ms);
                               ++ran;
                             }),
               std::bad_alloc);
  // Clears the hook, so later calls run their parts normally.
  side_by_side_testing::SetBeforePart({});
  // Fewer than the other 39 parts ran, so parts not yet begun when the exception arrived were left
  // out.
  EXPECT_LT(ran, static_cast<int>(kParts) - 1);
  // The readers are still there for the next call.
  RunSideBySide(2, [&](unsigned) { ++ran; });
}

TEST(SideBySide, WithoutAReaderThreadTheCallerRunsEveryPart) {
  // Stops the readers and refuses every restart up to kMaxSideBySide, so no reader thread is
  // available.
  side_by_side_testing::StopReaders();
  side_by_side_testing::RefuseReaderStarts(static_cast<int>(kMaxSideBySide));
  std::vector<std::thread::id> ranOn(6);
  RunSideBySide(6, [&](unsigned k) { ranOn[k] = std::this_thread::get_id(); });
  // Refusing zero starts lets readers start again for later calls.
  side_by_side_testing::RefuseReaderStarts(0);
  EXPECT_EQ(side_by_side_testing::ReadersRunning(), 0u);
  for (const std::thread::id id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}
