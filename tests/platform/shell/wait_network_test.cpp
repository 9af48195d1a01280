#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <variant>

#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/net/url_session.h"
#include "platform/shell/host.h"
#include "platform/shell/runner.h"
#include "platform/shell/script.h"
#include "tests/platform/net/loopback_server.h"

namespace shell {
namespace {

using net::testing::LoopbackServer;

// A session whose turns only run the main queue, where the answers are taken in.
class MainQueueSession final : public detail::Session {
 public:
  using Session::Session;
  void advance(double) override { core::RunLoop::main().runPending(); }
  void setNetworkAvailable(bool) override {}
};

class WaitNetworkTest : public ::testing::Test {
 protected:
  WaitNetworkTest() {
    // Answers only once the test lets it, so that the transfer is in flight for as long as the
    // test wants.
    server.handle("/slow", [this](const auto&) {
      while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return LoopbackServer::Reply{200, "late", "text/plain"};
    });
  }
  ~WaitNetworkTest() override {
    release->store(true);
    core::RunLoop::main().discardPending();
  }

  // Sends the request; `answered` is set by its completion on the main queue.
  std::shared_ptr<net::URLSessionDataTask> send(
      const std::shared_ptr<std::atomic<bool>>& answered) {
    auto task = net::URLSession::shared()->dataTask(
        net::URLRequest(server.baseURL() + "/slow"), core::DispatchQueue::main(),
        [answered](net::URLResult result) { answered->store(result.data == "late"); });
    task->resume();
    return task;
  }

  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  LoopbackServer server;
  Host host{Host::Mode::headless, {"wait_network_test"}};
  MainQueueSession session{host};
};

// The wait ends once the answer has been taken in on the main queue, not merely received; a
// transfer that outlasts the limit fails the wait.
TEST_F(WaitNetworkTest, WaitsUntilTheAnswerIsTakenInAndGivesUpAtTheLimit) {
  EXPECT_TRUE(session.waitNetwork(0));

  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto task = send(answered);
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_FALSE(session.waitNetwork(0.2));
  EXPECT_FALSE(answered->load());

  release->store(true);
  EXPECT_TRUE(session.waitNetwork(10));
  EXPECT_TRUE(answered->load());
  EXPECT_EQ(net::URLSession::tasksInProgress(), 0u);
}

TEST_F(WaitNetworkTest, TheScriptLineGoesOnOnceTheTransfersHaveFinished) {
  auto parsed = parseScript("wait-network\n", host);
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptLine>>(parsed));
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto task = send(answered);
  ASSERT_TRUE(server.waitForRequests(1));
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release->store(true);
  });
  const auto failure = runScript(std::get<std::vector<ScriptLine>>(parsed), session);
  releaser.join();
  EXPECT_FALSE(failure) << failure->message;
  EXPECT_TRUE(answered->load());
}

}  // namespace
}  // namespace shell
