#include "platform/system/tracking_authorization.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/system/advertising_identifier.h"
#include "platform/system/uuid.h"
#include "tests/platform/core/temp_dir.h"

namespace sys {
namespace {

using core::testing::ScopedEnv;
using core::testing::TempDir;

struct Answer {
  TrackingAuthorizationStatus status;
  bool onMainThread;
};

// A request whose answer can be waited for.
std::future<Answer> ask() {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  TrackingAuthorization::request([promise](TrackingAuthorizationStatus status) {
    promise->set_value({status, core::DispatchQueue::isMainThread()});
  });
  return future;
}

Answer wait(std::future<Answer>& future) {
  return future.get();
}

class TrackingAuthorizationTest : public ::testing::Test {
 protected:
  TrackingAuthorizationTest() { TrackingAuthorization::resetForTesting(); }
  ~TrackingAuthorizationTest() override {
    TrackingAuthorization::resetForTesting();
    core::RunLoop::main().discardPending();
  }

  TempDir dir;
  ScopedEnv env{"TAVRILLON_HOME", dir.path().c_str()};
};

TEST_F(TrackingAuthorizationTest, WithoutAPresenterTheAnswerIsNotDeterminedAndNothingIsKept) {
  auto future = ask();
  const Answer answer = wait(future);
  EXPECT_EQ(answer.status, TrackingAuthorizationStatus::notDetermined);
  EXPECT_FALSE(answer.onMainThread);
  EXPECT_EQ(TrackingAuthorization::status(), TrackingAuthorizationStatus::notDetermined);
  EXPECT_EQ(advertisingIdentifier(), kZeroAdvertisingIdentifier);
}

TEST_F(TrackingAuthorizationTest, TheUserIsAskedOnceAndTheAnswerIsKept) {
  struct Case {
    bool allow;
    TrackingAuthorizationStatus status;
  };
  for (const Case c : {Case{true, TrackingAuthorizationStatus::authorized},
                       Case{false, TrackingAuthorizationStatus::denied}}) {
    SCOPED_TRACE(c.allow);
    TrackingAuthorization::resetForTesting();
    int shown = 0;
    bool shownOnMain = false;
    std::function<void(bool)> decide;
    TrackingAuthorization::setPresenter(
        [&](const TrackingPrompt& prompt, std::function<void(bool)> d) {
          ++shown;
          shownOnMain = core::DispatchQueue::isMainThread();
          EXPECT_EQ(prompt.allowButton, "Allow");
          EXPECT_EQ(prompt.denyButton, "Ask App Not to Track");
          decide = std::move(d);
        });

    auto first = ask();
    auto second = ask();  // while the alert is up
    core::RunLoop::main().runPending();
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(shownOnMain);
    decide(c.allow);
    decide(!c.allow);  // a second tap changes nothing

    for (auto* f : {&first, &second}) {
      const Answer answer = wait(*f);
      EXPECT_EQ(answer.status, c.status);
      EXPECT_FALSE(answer.onMainThread);
    }
    EXPECT_EQ(TrackingAuthorization::status(), c.status);

    auto later = ask();
    EXPECT_EQ(wait(later).status, c.status);
    core::RunLoop::main().runPending();
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(TrackingAuthorizationTest, TheAdvertisingIdentifierExistsOnlyWhileAuthorised) {
  TrackingAuthorization::setPresenter(
      [](const TrackingPrompt&, std::function<void(bool)> decide) { decide(true); });
  auto future = ask();
  core::RunLoop::main().runPending();
  wait(future);
  const std::string id = advertisingIdentifier();
  EXPECT_TRUE(isUUIDString(id)) << id;
  EXPECT_NE(id, kZeroAdvertisingIdentifier);
  EXPECT_EQ(advertisingIdentifier(), id);

  TrackingAuthorization::resetForTesting();
  EXPECT_EQ(advertisingIdentifier(), kZeroAdvertisingIdentifier);
}

}  // namespace
}  // namespace sys
