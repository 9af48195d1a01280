#include "platform/core/timer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"

namespace core {

namespace {

constexpr double kMinimumRepeatInterval = 0.0001;

}  // namespace

Timer::Timer(PassKey, double interval, bool repeats, std::function<void(Timer&)> block)
    : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      block_(std::make_shared<std::function<void(Timer&)>>(std::move(block))) {}

Timer::~Timer() {
  valid_ = false;
  detail::withdraw(next_);
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats,
                                        std::function<void(Timer&)> block) {
  auto timer = std::make_shared<Timer>(PassKey{}, interval, repeats, std::move(block));
  Clock& clock = Clock::current();
  std::lock_guard lock(timer->mutex_);
  timer->arm(clock.now() + timer->interval_, clock.asVirtual() != nullptr);
  return timer;
}

void Timer::invalidate() {
  std::shared_ptr<std::function<void(Timer&)>> released;
  detail::ScheduledItem next;
  {
    std::lock_guard lock(mutex_);
    valid_ = false;
    released.swap(block_);
    std::swap(next, next_);
  }
  // A tick already handed to the main queue finds the timer invalid and does nothing.
  detail::withdraw(next);
}

void Timer::arm(double due, bool onVirtualClock) {
  std::weak_ptr<Timer> weak = weak_from_this();
  next_ =
      detail::scheduleAt(due, onVirtualClock, DispatchQueue::main(), [weak, due, onVirtualClock] {
        if (auto timer = weak.lock()) timer->fire(due, onVirtualClock);
      });
}

void Timer::fire(double due, bool onVirtualClock) {
  std::shared_ptr<std::function<void(Timer&)>> block;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    block = block_;
  }
  if (block && *block) (*block)(*this);
  if (!repeats_) {
    invalidate();
    return;
  }
  double next = due + interval_;
  const double now = onVirtualClock ? Clock::current().now() : Clock::real().now();
  if (next <= now) next = due + (std::floor((now - due) / interval_) + 1) * interval_;
  // Under the lock that invalidate() takes, so that a tick is either withdrawn or never armed.
  std::lock_guard lock(mutex_);
  if (!valid_) return;
  arm(next, onVirtualClock);
}

}  // namespace core
