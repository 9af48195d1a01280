#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/date.h"

namespace core {

class DispatchQueue;
class VirtualClock;

// The time source for the run loop, timers and delayed work. now() is monotonic seconds (a
// double, arbitrary origin); date() is the wall clock.
class Clock {
 public:
  virtual ~Clock() = default;

  // The real clock, unless a VirtualClockScope is alive.
  static Clock& current();
  static Clock& real();

  virtual double now() const = 0;
  virtual Date date() const = 0;
  virtual VirtualClock* asVirtual() { return nullptr; }
};

// Time that moves only when a test advances it. advance() runs every task and timer that falls
// due, in time order (ties in the order they were scheduled), setting now() to each one's due time
// as it runs. Main-queue work and timers run inline on the thread calling advance() (the main
// thread); delayed work for serial or global queues is handed to its queue when virtual time
// reaches its due time, and runs there asynchronously (wait for it with queue->sync).
class VirtualClock final : public Clock {
 public:
  // The monotonic origin is not zero, so code that treats 0 as "never" keeps working.
  static constexpr double kStartNow = 1000.0;
  // 2024-01-01 00:00:00 UTC.
  static constexpr Date kDefaultStartDate{1704067200.0};

  VirtualClock();
  ~VirtualClock() override;

  double now() const override;
  Date date() const override;
  VirtualClock* asVirtual() override { return this; }

  // Moves the wall clock only (as when the user sets the time); monotonic time is unaffected.
  void setDate(Date date);

  void advance(double seconds);
  // Advances to the earliest scheduled item and runs it (and whatever main-queue work follows).
  // False when nothing is scheduled.
  bool advanceToNextEvent();
  std::optional<double> nextDueTime() const;
  std::size_t scheduledCount() const;

  // Resets time and drops everything scheduled.
  void reset(Date startDate);

  // Used by DispatchQueue and Timer. schedule() answers the item's number, by which withdraw()
  // drops it while it is still scheduled.
  std::uint64_t schedule(double due, std::shared_ptr<DispatchQueue> target,
                         std::function<void()> fn);
  void withdraw(double due, std::uint64_t number);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Switches Clock::current() to the process's virtual clock for its lifetime, starting it at
// `startDate`. Scopes nest (an inner scope shares the clock and does not reset it). When the
// outermost scope ends, work still scheduled on the virtual clock is discarded.
class VirtualClockScope {
 public:
  explicit VirtualClockScope(Date startDate = VirtualClock::kDefaultStartDate);
  ~VirtualClockScope();
  VirtualClockScope(const VirtualClockScope&) = delete;
  VirtualClockScope& operator=(const VirtualClockScope&) = delete;

  VirtualClock& clock();
  void advance(double seconds) { clock().advance(seconds); }
};

namespace detail {
// One item of delayed work, as scheduleAt() answers it.
struct ScheduledItem {
  double due = 0;
  std::uint64_t number = 0;
  bool onVirtualClock = false;
  bool scheduled = false;
};
// Runs `fn` on `target` once `seconds` have passed on the current clock.
void scheduleAfter(double seconds, std::shared_ptr<DispatchQueue> target, std::function<void()> fn);
// Runs `fn` on `target` at `due` on the real or the virtual clock (a repeating timer stays on the
// clock it started on).
ScheduledItem scheduleAt(double due, bool onVirtualClock, std::shared_ptr<DispatchQueue> target,
                         std::function<void()> fn);
// Drops the item unless it has already been handed to its queue (or dropped); what it held is
// released on the calling thread.
void withdraw(const ScheduledItem& item);
// The main thread's loop hands the clock the function that runs its pending tasks, which
// VirtualClock::advance runs between the items it reaches; until then there are none to run.
void setMainLoopDrain(void (*drain)());
// Ends the real clock's scheduling thread and drops what it holds; later delayed work on the real
// clock is dropped (DispatchQueue::finishAllBeforeExit).
void stopRealScheduler();
}  // namespace detail

}  // namespace core
