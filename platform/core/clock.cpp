#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"

namespace core {

namespace {

struct Scheduled {
  std::shared_ptr<DispatchQueue> target;
  std::function<void()> fn;
};

// Keyed by (due, sequence): time order, ties first-scheduled first.
using Schedule = std::map<std::pair<double, std::uint64_t>, Scheduled>;

// Takes the item out of `items` under `mutex`; the caller lets it go after the lock, since its
// block may own queues or timers.
Schedule::node_type takeOut(std::mutex& mutex, Schedule& items, double due, std::uint64_t number) {
  std::lock_guard lock(mutex);
  return items.extract(std::make_pair(due, number));
}

class RealClock final : public Clock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  Date date() const override {
    return Date{
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()};
  }
};

// Hands delayed work to its queue when the real clock reaches its due time.
class RealScheduler {
 public:
  // Never destroyed: delayed work may be scheduled from any thread until the process ends.
  static RealScheduler& shared() {
    static NeverDestroyed<RealScheduler> scheduler;
    return *scheduler;
  }

  // The item's number; none once stopped.
  std::optional<std::uint64_t> schedule(double due, std::shared_ptr<DispatchQueue> target,
                                        std::function<void()> fn) {
    std::uint64_t number;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return std::nullopt;  // `fn` goes with this call, outside the lock
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
      number = nextSeq_++;
      items_.emplace(std::make_pair(due, number), Scheduled{std::move(target), std::move(fn)});
    }
    wake_.notify_all();
    return number;
  }

  void withdraw(double due, std::uint64_t number) { takeOut(mutex_, items_, due, number); }

  void stop() {
    std::thread joining;
    Schedule dropped;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      joining.swap(thread_);
      dropped.swap(items_);
    }
    wake_.notify_all();
    if (joining.joinable()) joining.join();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (items_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const double due = items_.begin()->first.first;
      if (Clock::real().now() < due) {
        const auto at = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(due)));
        wake_.wait_until(lock, at);
        continue;
      }
      Scheduled item = std::move(items_.begin()->second);
      items_.erase(items_.begin());
      lock.unlock();
      item.target->async(std::move(item.fn));
      item = {};
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Schedule items_;
  std::uint64_t nextSeq_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

std::atomic<Clock*> gCurrent{nullptr};
std::atomic<void (*)()> gMainLoopDrain{nullptr};

void drainMainLoop() {
  if (void (*drain)() = gMainLoopDrain.load(std::memory_order_acquire)) drain();
}

// Never destroyed, like the queues its scheduled work names.
VirtualClock& sharedVirtual() {
  static NeverDestroyed<VirtualClock> clock;
  return *clock;
}

std::mutex& scopeMutex() {
  static std::mutex m;
  return m;
}
int gScopeDepth = 0;  // guarded by scopeMutex()

}  // namespace

Date Date::now() {
  return Clock::current().date();
}

// Never destroyed: threads still running at exit read the time.
Clock& Clock::real() {
  static NeverDestroyed<RealClock> clock;
  return *clock;
}

Clock& Clock::current() {
  Clock* c = gCurrent.load(std::memory_order_acquire);
  return c ? *c : real();
}

struct VirtualClock::State {
  mutable std::mutex mutex;
  double now = kStartNow;
  // date() = dateBase + now
  double dateBase = kDefaultStartDate.secondsSince1970 - kStartNow;
  Schedule items;
  std::uint64_t nextSeq = 0;
};

VirtualClock::VirtualClock() : state_(std::make_unique<State>()) {}

VirtualClock::~VirtualClock() = default;

double VirtualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

Date VirtualClock::date() const {
  std::lock_guard lock(state_->mutex);
  return Date{state_->dateBase + state_->now};
}

void VirtualClock::setDate(Date date) {
  std::lock_guard lock(state_->mutex);
  state_->dateBase = date.secondsSince1970 - state_->now;
}

std::uint64_t VirtualClock::schedule(double due, std::shared_ptr<DispatchQueue> target,
                                     std::function<void()> fn) {
  std::lock_guard lock(state_->mutex);
  const std::uint64_t number = state_->nextSeq++;
  state_->items.emplace(std::make_pair(due, number), Scheduled{std::move(target), std::move(fn)});
  return number;
}

void VirtualClock::withdraw(double due, std::uint64_t number) {
  takeOut(state_->mutex, state_->items, due, number);
}

std::optional<double> VirtualClock::nextDueTime() const {
  std::lock_guard lock(state_->mutex);
  if (state_->items.empty()) return std::nullopt;
  return state_->items.begin()->first.first;
}

std::size_t VirtualClock::scheduledCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->items.size();
}

void VirtualClock::advance(double seconds) {
  double target;
  {
    std::lock_guard lock(state_->mutex);
    target = state_->now + std::max(0.0, seconds);
  }
  drainMainLoop();
  for (;;) {
    Scheduled item;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->items.empty() || state_->items.begin()->first.first > target) {
        state_->now = std::max(state_->now, target);
        break;
      }
      state_->now = std::max(state_->now, state_->items.begin()->first.first);
      item = std::move(state_->items.begin()->second);
      state_->items.erase(state_->items.begin());
    }
    if (item.target->kind() == DispatchQueue::Kind::kMain) {
      item.fn();
    } else {
      item.target->async(std::move(item.fn));
    }
    drainMainLoop();
  }
  drainMainLoop();
}

bool VirtualClock::advanceToNextEvent() {
  auto next = nextDueTime();
  if (!next) return false;
  advance(*next - now());
  return true;
}

void VirtualClock::reset(Date startDate) {
  Schedule dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->items);
    state_->now = kStartNow;
    state_->dateBase = startDate.secondsSince1970 - kStartNow;
  }
  // `dropped` is destroyed here, outside the lock: its blocks may own queues or timers.
}

VirtualClockScope::VirtualClockScope(Date startDate) {
  std::lock_guard lock(scopeMutex());
  if (gScopeDepth++ == 0) {
    sharedVirtual().reset(startDate);
    gCurrent.store(&sharedVirtual(), std::memory_order_release);
  }
}

VirtualClockScope::~VirtualClockScope() {
  std::lock_guard lock(scopeMutex());
  if (--gScopeDepth == 0) {
    gCurrent.store(nullptr, std::memory_order_release);
    sharedVirtual().reset(VirtualClock::kDefaultStartDate);
  }
}

VirtualClock& VirtualClockScope::clock() {
  return sharedVirtual();
}

namespace detail {

ScheduledItem scheduleAt(double due, bool onVirtualClock, std::shared_ptr<DispatchQueue> target,
                         std::function<void()> fn) {
  if (onVirtualClock) {
    return {due, sharedVirtual().schedule(due, std::move(target), std::move(fn)), true, true};
  }
  auto number = RealScheduler::shared().schedule(due, std::move(target), std::move(fn));
  if (!number) return {};
  return {due, *number, false, true};
}

void withdraw(const ScheduledItem& item) {
  if (!item.scheduled) return;
  if (item.onVirtualClock) {
    sharedVirtual().withdraw(item.due, item.number);
  } else {
    RealScheduler::shared().withdraw(item.due, item.number);
  }
}

void setMainLoopDrain(void (*drain)()) {
  gMainLoopDrain.store(drain, std::memory_order_release);
}

void stopRealScheduler() {
  RealScheduler::shared().stop();
}

void scheduleAfter(double seconds, std::shared_ptr<DispatchQueue> target,
                   std::function<void()> fn) {
  Clock& clock = Clock::current();
  const double due = clock.now() + std::max(0.0, seconds);
  scheduleAt(due, clock.asVirtual() != nullptr, std::move(target), std::move(fn));
}

}  // namespace detail

}  // namespace core
