#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/core/time_limit.h"

namespace core {

// The main thread's loop: runs the main queue's tasks and, through them, timers and delayed work.
// perform() may be called from any thread; the run functions belong on the main thread.
// Under the virtual clock nothing waits for time: the run functions move the clock instead.
class RunLoop {
 public:
  static RunLoop& main();

  RunLoop() = default;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  void perform(std::function<void()> task);

  // Until stop().
  void run();
  // Until Clock::current().now() reaches `deadline`, or stop(). Under the virtual clock the clock
  // is advanced to the deadline.
  void runUntil(double deadline);
  // Until `predicate` holds (checked after every task, and every few milliseconds while idle, so
  // it may watch state other threads change), stop(), or `timeoutSeconds` pass (by default no
  // limit). Under the virtual clock it advances event by event, and when nothing is scheduled it
  // waits (in real time, up to the timeout) for work posted by other threads. Returns the
  // predicate's last value.
  bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = kNoTimeLimit);
  // Makes the innermost run()/runUntil() in progress return; ignored when none runs.
  void stop();

  // Runs every task pending now and those they post in turn, until none is left; never waits.
  // Returns how many ran.
  std::size_t runPending();
  // The same, but returns once `realSeconds` of real time have passed even while work keeps
  // coming, so that a host gets back to its own events and frames when timers take longer to
  // run than their interval (animations drawing on a loaded machine). Returns how many ran.
  std::size_t runPendingFor(double realSeconds);
  std::size_t pendingCount() const;
  // Blocks until a task is pending (or stop() is called), up to `realSeconds` of real time (by
  // default as long as that takes); answers whether one is. Never moves the clock.
  bool waitForWork(double realSeconds = kNoTimeLimit);
  // Drops pending tasks without running them (for tests).
  void discardPending();

 private:
  bool runOne();
  // Waits until a task is pending, stop() is called or the real-time deadline passes.
  void waitForTask(double realDeadline);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  int running_ = 0;
  int stopRequests_ = 0;
};

}  // namespace core
