#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/clock.h"

namespace core {

// A timer on the main run loop, timed by the current clock. The returned handle owns it: when
// the last shared_ptr goes the timer is invalidated. A repeating timer keeps its schedule (the
// n-th firing is due at start + n * interval); firings missed while the loop was busy are
// skipped, not bunched up. Intervals below 0.1 ms are raised to it for repeating timers.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  [[nodiscard]] static std::shared_ptr<Timer> scheduled(double interval, bool repeats,
                                                        std::function<void(Timer&)> block);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Stops all future firings, withdraws the next one from its clock and releases the block;
  // safe from inside the block and from any thread.
  void invalidate();
  bool isValid() const { return valid_.load(); }
  double interval() const { return interval_; }
  bool repeats() const { return repeats_; }

 private:
  struct PassKey {};

 public:
  Timer(PassKey, double interval, bool repeats, std::function<void(Timer&)> block);

 private:
  // With mutex_ held.
  void arm(double due, bool onVirtualClock);
  void fire(double due, bool onVirtualClock);

  const double interval_;
  const bool repeats_;
  std::atomic<bool> valid_{true};
  mutable std::mutex mutex_;
  std::shared_ptr<std::function<void(Timer&)>> block_;
  detail::ScheduledItem next_;
};

}  // namespace core
