/*
 * Checks the order, threads and shutdown of the dispatch queues, and the time budget of the run
 * loop. Serial queues run tasks one by one on their own thread, the global queue runs them on a
 * pool, and the main queue runs them only while the main loop is being run, so tests that need it
 * pump the loop from the main thread. Tasks capture locals by reference, so a test has to see them
 * finished or discarded before it returns. Tests of the final stop run in child processes and
 * report through stderr, which the parent matches.
 */
#include "platform/core/dispatch_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace core {
namespace {

TEST(DispatchQueue, SerialQueueRunsTasksInOrderOnItsOwnThread) {
  auto queue = DispatchQueue::make("com.example.serial");
  EXPECT_EQ(queue->label(), "com.example.serial");
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 200; ++i) {
    queue->async([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
      EXPECT_TRUE(queue->isCurrent());
      EXPECT_FALSE(DispatchQueue::isMainThread());
    });
  }
  // The vectors have no lock: only the queue's thread writes to them, and this empty sync makes
  // sure that all 200 tasks are done before this thread reads them.
  queue->sync([] {});
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
  for (auto id : threads) EXPECT_EQ(id, threads.front());
  EXPECT_NE(threads.front(), std::this_thread::get_id());
  EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, SyncWaitsForEarlierTasksAndRunsInlineWhereWaitingWouldDeadlock) {
  auto queue = DispatchQueue::make("q");
  std::atomic<int> done{0};
  queue->async([&] { ++done; });
  int seen = -1;
  queue->sync([&] { seen = done; });
  EXPECT_EQ(seen, 1);

  bool nested = false;
  // The inner sync is called on the queue's own thread. Waiting there would wait for the task that
  // is doing the waiting, so it has to run in place.
  queue->sync([&] { queue->sync([&] { nested = queue->isCurrent(); }); });
  EXPECT_TRUE(nested);

  bool onMain = false;
  ASSERT_TRUE(DispatchQueue::isMainThread());
  DispatchQueue::main()->sync([&] { onMain = DispatchQueue::isMainThread(); });
  EXPECT_TRUE(onMain);

  std::thread::id ran;
  // The global queue's sync borrows the caller's thread instead of handing the task to the pool.
  DispatchQueue::global()->sync([&] { ran = std::this_thread::get_id(); });
  EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(DispatchQueue, MainSyncFromAnotherThreadRunsOnTheMainLoop) {
  std::atomic<bool> done{false};
  bool ranOnMain = false;
  std::thread worker([&] {
    DispatchQueue::main()->sync([&] { ranOnMain = DispatchQueue::isMainThread(); });
    done = true;
  });
  // The worker is blocked until the main loop runs its task, so the loop has to be pumped before
  // the join; joining first would hang.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueue, GlobalQueueRunsTasksConcurrently) {
  // Each task waits for the other: only a pool with two threads at once gets through.
  std::latch both(2);
  std::atomic<int> finished{0};
  for (int i = 0; i < 2; ++i) {
    DispatchQueue::global()->async([&] {
      both.arrive_and_wait();
      ++finished;
    });
  }
  // The latch opens before the tasks have counted themselves, so the loop below also waits for
  // both counts. Returning earlier would leave them using locals that are gone.
  both.wait();
  while (finished < 2) std::this_thread::yield();
  EXPECT_EQ(DispatchQueue::global()->label(), "global");
  EXPECT_EQ(DispatchQueue::main()->label(), "main");
}

TEST(DispatchQueue, DestroyingAQueueFinishesItsTasksFirst) {
  std::atomic<int> count{0};
  {
    auto queue = DispatchQueue::make("drain");
    // The handle goes at the end of this block, most likely with tasks still queued, and its
    // destructor has to wait for them. The counter is declared outside so that it outlives the
    // queue.
    for (int i = 0; i < 100; ++i) queue->async([&] { ++count; });
  }
  EXPECT_EQ(count, 100);
}

TEST(DispatchQueue, TheLastOwnerMayLetGoFromInsideTheQueue) {
  std::atomic<bool> ran{false};
  std::latch released(1);
  {
    auto queue = DispatchQueue::make("self-owned");
    // Either this task or the block may drop the last reference. If it is the task, the queue is
    // destroyed on its own thread, which cannot join itself, and the task queued behind it still
    // has to run. The lambda is mutable because the captured pointer is reset.
    queue->async([keep = queue, &ran]() mutable {
      ran = true;
      keep.reset();
    });
    queue->async([&released] { released.count_down(); });
  }
  released.wait();
  EXPECT_TRUE(ran);
}

TEST(DispatchQueue, AsyncAfterOnTheRealClockArrives) {
  // Only arrival is checked: on a loaded machine the real clock gives no ordering guarantee.
  auto queue = DispatchQueue::make("later");
  std::atomic<bool> onMain{false}, onQueue{false};
  DispatchQueue::main()->asyncAfter(0.02, [&] { onMain = true; });
  queue->asyncAfter(0.001, [&] { onQueue = true; });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return onMain.load(); }));
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return onQueue.load(); }));
  // Waits for the queue to be done with its task before the locals it refers to go away.
  queue->sync([] {});
}

// The stop for the end of a program cannot be undone, so each case runs in a process of its own.
class FinishBeforeExitTest : public ::testing::Test {
 protected:
  // In this style the child starts the test program afresh instead of only forking, so it does not
  // inherit a process in which earlier tests have already started queue and pool threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FinishBeforeExitTest, QueuedWorkRunsFirstAndNothingRunsAfterwards) {
  // The total of 70 is the 50 serial tasks plus the 20 on the global queue. Work posted after the
  // stop must not run, whether the queue was made before or after it, yet a sync still runs its
  // task and returns, so late callers do not hang.
  EXPECT_EXIT(
      {
        auto serial = DispatchQueue::make("serial");
        std::atomic<int> ran{0};
        std::atomic<bool> onMain{false};
        for (int i = 0; i < 50; ++i) {
          serial->async([&] {
            // The pauses make the serial work last at least 50 ms, so that the stop finds a
            // backlog to wait for.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ran;
          });
        }
        // Finishing needs the main loop, which runs while the program waits.
        serial->async(
            [&] { DispatchQueue::main()->sync([&] { onMain = DispatchQueue::isMainThread(); }); });
        for (int i = 0; i < 20; ++i) DispatchQueue::global()->async([&] { ++ran; });
        const bool finished = DispatchQueue::finishAllBeforeExit(30);
        std::atomic<bool> late{false};
        serial->async([&] { late = true; });
        auto madeLater = DispatchQueue::make("made later");
        madeLater->async([&] { late = true; });
        DispatchQueue::global()->async([&] { late = true; });
        bool inlineSync = false;
        madeLater->sync([&] { inlineSync = true; });
        std::fprintf(stderr, "finished=%d ran=%d onMain=%d late=%d inlineSync=%d\n", finished,
                     ran.load(), onMain.load(), late.load(), inlineSync);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "finished=1 ran=70 onMain=1 late=0 inlineSync=1");
}

TEST_F(FinishBeforeExitTest, AQueueStillBusyAtTheLimitIsNamed) {
  EXPECT_EXIT(
      {
        auto stuck = DispatchQueue::make("stuck");
        stuck->async([] {
          // Never returns, so the stop can only end by reaching its limit. The child then leaves
          // through _Exit while the handle is still in scope, because destroying the queue would
          // wait for this task for ever.
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        });
        const bool finished = DispatchQueue::finishAllBeforeExit(0.2);
        std::fprintf(stderr, "finished=%d\n", finished);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "dispatch queue \"stuck\" still busy at exit\nfinished=0");
}

// The pool keeps every thread it has started, so a pool that has only ever needed one is seen in
// a process of its own.
TEST_F(FinishBeforeExitTest, APoolTaskQueuedBehindABusyThreadStillRuns) {
  // The first task cannot end until the second has run, so the pool has to start another thread
  // for the second. If it counted the busy thread as available, the child would hang instead of
  // printing its line.
  EXPECT_EXIT(
      {
        std::latch holding(1);
        std::latch secondRan(1);
        DispatchQueue::global()->async([&] {
          // Tells the main thread that this pool thread is now taken; without it the second task
          // might be posted before the first had started.
          holding.count_down();
          secondRan.wait();
        });
        // The first task now holds the pool's only thread, and nothing else is queued.
        holding.wait();
        DispatchQueue::global()->async([&] { secondRan.count_down(); });
        secondRan.wait();
        std::fprintf(stderr, "the second task ran\n");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "the second task ran");
}

// A chain of posted work runs to its end; work that posts itself for ever gives the loop back.
TEST(RunLoopBudget, PendingWorkRunsToItsEndOrUntilTheBudgetIsSpent) {
  auto& loop = RunLoop::main();
  int chain = 0;
  // The function posts itself again through a reference to this local, which therefore has to
  // outlive the whole chain.
  std::function<void()> link = [&] {
    if (++chain < 50) DispatchQueue::main()->async(link);
  };
  DispatchQueue::main()->async(link);
  // The budget is far more than the chain needs, so the call ends because the queue is empty,
  // having run all 50 links.
  EXPECT_EQ(loop.runPendingFor(10), 50u);
  EXPECT_EQ(loop.pendingCount(), 0u);

  int endless = 0;
  std::function<void()> again = [&] {
    ++endless;
    DispatchQueue::main()->async(again);
  };
  DispatchQueue::main()->async(again);
  EXPECT_GT(loop.runPendingFor(0.01), 0u);
  // Each run posts exactly one successor, so when the budget ends the loop one task is waiting.
  EXPECT_EQ(loop.pendingCount(), 1u);
  // The waiting task refers to locals of this test and would otherwise run in a later test, after
  // they are gone.
  loop.discardPending();
}

}  // namespace
}  // namespace core
