#include "platform/camera/frame_source.h"

#include <chrono>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/timer.h"

namespace camera {

struct Pacer::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  bool stopped = false;
  // A tick running on the main thread (virtual clock only); stop() waits for it to end.
  int ticking = 0;
  std::thread::id tickThread;
  std::shared_ptr<Tick> tick;
  std::shared_ptr<core::Timer> timer;  // virtual clock only
};

namespace {

// Schedules the next tick on the virtual clock. Called with `shared->mutex` held, so that stop()
// always sees the timer it has to cancel.
template <typename SharedState>
void armOnVirtualClock(const std::shared_ptr<SharedState>& shared, double due) {
  std::weak_ptr<SharedState> weak = shared;
  shared->timer =
      core::Timer::scheduled(due - core::Clock::current().now(), false, [weak, due](core::Timer&) {
        auto state = weak.lock();
        if (!state) return;
        std::shared_ptr<Pacer::Tick> tick;
        {
          std::lock_guard lock(state->mutex);
          if (state->stopped) return;
          tick = state->tick;
          ++state->ticking;
          state->tickThread = std::this_thread::get_id();
        }
        const std::optional<double> next = (*tick)(due);
        std::lock_guard lock(state->mutex);
        --state->ticking;
        state->wake.notify_all();
        if (next && !state->stopped) armOnVirtualClock(state, *next);
      });
}

}  // namespace

Pacer::~Pacer() {
  stop();
}

void Pacer::start(double firstDue, Tick tick) {
  stop();
  shared_ = std::make_shared<Shared>();
  shared_->tick = std::make_shared<Tick>(std::move(tick));
  if (core::Clock::current().asVirtual()) {
    std::lock_guard lock(shared_->mutex);
    armOnVirtualClock(shared_, firstDue);
    return;
  }
  thread_ = std::thread([shared = shared_, firstDue] {
    std::optional<double> due = firstDue;
    std::unique_lock lock(shared->mutex);
    while (due && !shared->stopped) {
      const auto at = std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(*due)));
      if (shared->wake.wait_until(lock, at, [&] { return shared->stopped; })) break;
      const std::shared_ptr<Tick> tick = shared->tick;
      lock.unlock();
      due = (*tick)(*due);
      lock.lock();
    }
  });
}

void Pacer::stop() {
  if (!shared_) return;
  {
    std::unique_lock lock(shared_->mutex);
    shared_->stopped = true;
    if (shared_->timer) shared_->timer->invalidate();
    shared_->timer.reset();
    // A tick that stops its own pacer cannot wait for itself.
    const auto self = std::this_thread::get_id();
    shared_->wake.wait(lock, [&] { return shared_->ticking == 0 || shared_->tickThread == self; });
  }
  shared_->wake.notify_all();
  if (thread_.joinable()) {
    // The last owner of the stream may let go from inside a tick, on the pacer's own thread,
    // which cannot join itself; it leaves the loop on its own once the tick returns.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  shared_.reset();
}

}  // namespace camera

namespace camera {

bool PacedSource::startStreaming(const StreamSettings& settings, FrameSink sink,
                                 std::string& error) {
  (void)error;
  std::lock_guard streamLock(streamMutex_);
  pacer_.stop();
  double first;
  {
    std::lock_guard lock(stepMutex_);
    first = beginStream(core::Clock::current().now(), settings);
  }
  pacer_.start(first, [this, sink = std::move(sink)](double due) -> std::optional<double> {
    Step step;
    {
      std::lock_guard lock(stepMutex_);
      step = frameDue(due, core::Clock::current().now());
    }
    if (step.frame) sink(std::move(*step.frame));
    return step.next;
  });
  return true;
}

void PacedSource::stopStreaming() {
  std::lock_guard streamLock(streamMutex_);
  pacer_.stop();
}

}  // namespace camera
