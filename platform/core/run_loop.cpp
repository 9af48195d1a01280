#include "platform/core/run_loop.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/core/clock.h"
#include "platform/core/never_destroyed.h"

namespace core {

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr double kPredicatePoll = 0.002;

}  // namespace

// Never destroyed: other threads may post to it while the process exits.
RunLoop& RunLoop::main() {
  static RunLoop& loop = []() -> RunLoop& {
    static NeverDestroyed<RunLoop> made;
    detail::setMainLoopDrain([] { main().runPending(); });
    return *made;
  }();
  return loop;
}

void RunLoop::perform(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool RunLoop::runOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

void RunLoop::waitForTask(double realDeadline) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return !tasks_.empty() || stopRequests_ > 0; };
  if (realDeadline == kForever) {
    wake_.wait(lock, ready);
    return;
  }
  const auto at = std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(realDeadline)));
  wake_.wait_until(lock, at, ready);
}

bool RunLoop::waitForWork(double realSeconds) {
  const double deadline =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() +
      std::max(0.0, realSeconds);
  waitForTask(deadline);
  return pendingCount() > 0;
}

std::size_t RunLoop::runPending() {
  std::size_t count = 0;
  while (runOne()) ++count;
  return count;
}

std::size_t RunLoop::runPendingFor(double realSeconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(realSeconds));
  std::size_t count = 0;
  while (runOne()) {
    ++count;
    if (std::chrono::steady_clock::now() >= until) break;
  }
  return count;
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void RunLoop::discardPending() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(tasks_);
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    if (running_ == 0) return;
    ++stopRequests_;
  }
  wake_.notify_all();
}

namespace {

// Counts a run in progress and consumes a stop request meant for it.
class RunScope {
 public:
  RunScope(std::mutex& mutex, int& running, int& stops)
      : mutex_(mutex), running_(running), stops_(stops) {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  ~RunScope() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) stops_ = 0;
  }
  bool takeStop() {
    std::lock_guard lock(mutex_);
    if (stops_ == 0) return false;
    --stops_;
    return true;
  }

 private:
  std::mutex& mutex_;
  int& running_;
  int& stops_;
};

}  // namespace

void RunLoop::run() {
  RunScope scope(mutex_, running_, stopRequests_);
  for (;;) {
    if (scope.takeStop()) return;
    if (!runOne()) waitForTask(kForever);
  }
}

void RunLoop::runUntil(double deadline) {
  RunScope scope(mutex_, running_, stopRequests_);
  for (;;) {
    if (scope.takeStop()) return;
    Clock& clock = Clock::current();
    if (VirtualClock* vc = clock.asVirtual()) {
      // Event by event, so a stop() from inside a task or timer ends the run at that point.
      auto next = vc->nextDueTime();
      if (!next || *next > deadline) {
        vc->advance(deadline - vc->now());
        return;
      }
      vc->advanceToNextEvent();
      continue;
    }
    if (runOne()) continue;
    if (clock.now() >= deadline) return;
    waitForTask(deadline);
  }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
  RunScope scope(mutex_, running_, stopRequests_);
  const double realDeadline = Clock::real().now() + std::max(0.0, timeoutSeconds);
  VirtualClock* vc = Clock::current().asVirtual();
  const double virtualDeadline = vc ? vc->now() + std::max(0.0, timeoutSeconds) : 0;
  for (;;) {
    if (predicate()) return true;
    if (scope.takeStop()) return predicate();
    if (runOne()) continue;
    if (vc) {
      auto next = vc->nextDueTime();
      if (next && *next <= virtualDeadline) {
        vc->advance(*next - vc->now());
        continue;
      }
    }
    const double now = Clock::real().now();
    if (now >= realDeadline) return predicate();
    // The predicate may also change on other threads without posting here, so look again soon.
    waitForTask(std::min(realDeadline, now + kPredicatePoll));
  }
}

}  // namespace core
