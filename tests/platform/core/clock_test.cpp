/*
 * Runs delayed work, timers and the run loop on a clock that moves only when told to, so that the
 * times at which things fire can be compared exactly. The fixture installs the virtual clock for
 * the length of a test, and record() logs a tag with the virtual second at which it ran. Advancing
 * the clock runs main queue work on the calling thread, while work for a serial queue goes to that
 * queue's own thread and has to be waited for. The last two tests use the real clock.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/core/timer.h"

namespace core {
namespace {

using Events = std::vector<std::string>;

class VirtualClockTest : public ::testing::Test {
 protected:
  // Tasks left in the main loop may hold pointers into the fixture, so they are dropped while its
  // members still exist.
  void TearDown() override { RunLoop::main().discardPending(); }

  // "<tag>@<seconds since the clock's start>"
  std::function<void()> record(const std::string& tag) {
    return [this, tag] {
      std::lock_guard lock(mutex_);
      events_.push_back(tag + "@" + std::to_string(int(clock().now() - VirtualClock::kStartNow)));
    };
  }
  Events events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  VirtualClock& clock() { return scope_.clock(); }

  VirtualClockScope scope_;
  std::mutex mutex_;
  Events events_;
};

TEST_F(VirtualClockTest, TimeMovesOnlyWhenAdvancedAndTheDateFollows) {
  EXPECT_EQ(&Clock::current(), &clock());
  const double start = clock().now();
  EXPECT_EQ(Date::now(), VirtualClock::kDefaultStartDate);
  clock().advance(2.5);
  EXPECT_EQ(clock().now(), start + 2.5);
  EXPECT_EQ(Date::now(), VirtualClock::kDefaultStartDate.addingTimeInterval(2.5));
  clock().setDate(Date{100});
  EXPECT_EQ(clock().now(), start + 2.5) << "setting the date leaves monotonic time alone";
  clock().advance(1);
  EXPECT_EQ(Date::now(), Date{101});
  // A negative step is ignored: the clock stays at 2.5 + 1 = 3.5 seconds after the start.
  clock().advance(-5);
  EXPECT_EQ(clock().now(), start + 3.5);
}

TEST_F(VirtualClockTest, DelayedWorkAndTimersRunInTimeOrder) {
  auto main = DispatchQueue::main();
  main->asyncAfter(3, record("main3"));
  main->asyncAfter(1, record("main1"));
  // Due at the same moment as main2 but scheduled before it, so it has to fire first: ties go by
  // the order of scheduling.
  auto oneShot = Timer::scheduled(2, false, [this](Timer&) { record("timer2")(); });
  main->asyncAfter(2, record("main2"));
  main->async(record("now"));
  main->asyncAfter(5, record("main5"));
  clock().advance(4);
  EXPECT_EQ(events(), (Events{"now@0", "main1@1", "timer2@2", "main2@2", "main3@3"}));
  EXPECT_FALSE(oneShot->isValid());
  EXPECT_EQ(clock().now(), VirtualClock::kStartNow + 4);
  clock().advance(1);
  EXPECT_EQ(events().back(), "main5@5");
}

TEST_F(VirtualClockTest, WorkScheduledWhileAdvancingRunsWithinTheSameAdvance) {
  auto main = DispatchQueue::main();
  main->asyncAfter(1, [this, main] {
    record("first")();
    main->async(record("chained"));
    // Its delay counts from the virtual time at which this task runs, so it is due at 1 + 1 = 2,
    // inside the advance to 3. The one below is due at 6 and stays behind.
    main->asyncAfter(1, record("second"));
    main->asyncAfter(5, record("beyond"));
  });
  clock().advance(3);
  EXPECT_EQ(events(), (Events{"first@1", "chained@1", "second@2"}));
}

TEST_F(VirtualClockTest, SerialQueueWorkIsHandedOverAtItsDueTime) {
  auto queue = DispatchQueue::make("virtual.serial");
  std::atomic<bool> ran{false};
  double ranAt = 0;
  queue->asyncAfter(2, [&] {
    ranAt = Clock::current().now();
    ran = true;
  });
  clock().advance(1.5);
  // An empty sync returns only after the work queued before it, so a task handed over too early
  // would have run by now and the check below would catch it.
  queue->sync([] {});
  EXPECT_FALSE(ran);
  clock().advance(1);
  queue->sync([] {});
  EXPECT_TRUE(ran);
  // A lower bound only: the queue's thread may read the clock after the advance has gone on to
  // 2.5.
  EXPECT_GE(ranAt, VirtualClock::kStartNow + 2);
}

TEST_F(VirtualClockTest, RepeatingTimerKeepsItsScheduleUntilInvalidatedFromInside) {
  int fired = 0;
  std::vector<double> at;
  auto timer = Timer::scheduled(0.5, true, [&](Timer& t) {
    at.push_back(clock().now() - VirtualClock::kStartNow);
    if (++fired == 3) t.invalidate();
  });
  clock().advance(0.4);
  EXPECT_EQ(fired, 0);
  // Ticks stay on multiples of the interval from the timer's creation, however the advances are
  // cut: the first comes at 0.5, not at 0.4 + 0.5. The third invalidates the timer from its own
  // callback, and no fourth may be left scheduled.
  clock().advance(10);
  EXPECT_EQ(at, (std::vector<double>{0.5, 1.0, 1.5}));
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(clock().scheduledCount(), 0u);
}

TEST_F(VirtualClockTest, TimerStopsWhenInvalidatedOrWhenItsHandleGoes) {
  int a = 0, b = 0;
  auto invalidated = Timer::scheduled(1, true, [&](Timer&) { ++a; });
  auto dropped = Timer::scheduled(1, true, [&](Timer&) { ++b; });
  clock().advance(2);
  invalidated->invalidate();
  // The handle owns the timer, so letting go of it stops the ticks just as invalidate() does.
  dropped.reset();
  // Their next ticks are withdrawn, not left to reach the main queue as empty tasks.
  EXPECT_EQ(clock().scheduledCount(), 0u);
  clock().advance(5);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
}

TEST_F(VirtualClockTest, RunLoopRunsUntilADeadlineOrACondition) {
  int ticks = 0;
  auto timer = Timer::scheduled(1, true, [&](Timer&) { ++ticks; });
  // Nobody advances the clock here: the loop itself moves virtual time from one due item to the
  // next until the deadline.
  RunLoop::main().runUntil(clock().now() + 3);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return ticks == 5; }));
  EXPECT_EQ(clock().now(), VirtualClock::kStartNow + 5);
  timer->invalidate();
  EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0));
}

TEST_F(VirtualClockTest, StopEndsRunFromInsideATimer) {
  int ticks = 0;
  auto timer = Timer::scheduled(1, true, [&](Timer&) {
    if (++ticks == 2) RunLoop::main().stop();
  });
  RunLoop::main().runUntil(clock().now() + 100);
  EXPECT_EQ(ticks, 2);
  // Stopping leaves the clock at the second tick instead of carrying it on to the deadline at 100.
  EXPECT_EQ(clock().now(), VirtualClock::kStartNow + 2);
}

TEST(VirtualClockScope, EndingTheScopeRestoresTheRealClockAndDropsVirtualWork) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    VirtualClockScope scope(Date{1000});
    EXPECT_EQ(Clock::current().date(), Date{1000});
    DispatchQueue::main()->asyncAfter(1, [alive] { ++*alive; });
    // From here the queued closure is the only owner, so the weak pointer expires exactly when the
    // closure is destroyed.
    alive.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_EQ(Clock::current().asVirtual(), nullptr);
  EXPECT_EQ(&Clock::current(), &Clock::real());
  EXPECT_TRUE(watch.expired());
}

TEST(RunLoop, RunPendingRunsChainedTasksAndStopEndsRun) {
  std::vector<int> order;
  auto main = DispatchQueue::main();
  main->async([&] {
    order.push_back(1);
    main->async([&] { order.push_back(3); });
  });
  main->async([&] { order.push_back(2); });
  // The task posted by the first one goes behind the second, and is still run and counted in the
  // same call.
  EXPECT_EQ(RunLoop::main().runPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  main->async([] { RunLoop::main().stop(); });
  RunLoop::main().run();
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST(Timer, RepeatsOnTheRealClock) {
  int ticks = 0;
  auto timer = Timer::scheduled(0.002, true, [&](Timer&) { ++ticks; });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return ticks >= 3; }));
  timer->invalidate();
}

}  // namespace
}  // namespace core
