#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/shell/host.h"
#include "platform/shell/runner.h"

namespace shell {
namespace {

// A session with nothing of its own to move: only settle is asked of it.
class StillSession final : public detail::Session {
 public:
  using Session::Session;
  void advance(double) override {}
  void setNetworkAvailable(bool) override {}
};

// Work that passes from the pool to a serial queue to the main queue is waited for whole; work
// that keeps making more is given up on at the limit.
TEST(SettleTest, WaitsForWorkHandedOnAndGivesUpOnWorkThatNeverEnds) {
  Host host(Host::Mode::headless, {"settle_test"});
  StillSession session(host);
  auto serial = core::DispatchQueue::make("settle.test");
  auto reached = std::make_shared<std::atomic<int>>(0);
  core::DispatchQueue::global()->async([serial, reached] {
    serial->async(
        [reached] { core::DispatchQueue::main()->async([reached] { reached->store(1); }); });
  });
  EXPECT_TRUE(session.settle(10));
  EXPECT_EQ(reached->load(), 1);

  auto running = std::make_shared<std::atomic<bool>>(true);
  auto again = std::make_shared<std::function<void()>>();
  *again = [running, weak = std::weak_ptr<std::function<void()>>(again)] {
    if (!running->load()) return;
    if (auto next = weak.lock()) core::DispatchQueue::global()->async(*next);
  };
  core::DispatchQueue::global()->async(*again);
  EXPECT_FALSE(session.settle(0.2));
  running->store(false);
  EXPECT_TRUE(session.settle(10));
}

}  // namespace
}  // namespace shell
