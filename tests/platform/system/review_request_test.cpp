#include "platform/system/review_request.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "tests/platform/core/temp_dir.h"

namespace sys {
namespace {

using core::testing::ScopedEnv;
using core::testing::TempDir;

class ReviewRequestTest : public ::testing::Test {
 protected:
  ReviewRequestTest() {
    ReviewRequest::resetForTesting();
    ReviewRequest::setPresenter([this](const ReviewPrompt& prompt, std::function<void()> done) {
      titles.push_back(prompt.title);
      leave.push_back(std::move(done));
    });
  }
  ~ReviewRequestTest() override {
    ReviewRequest::resetForTesting();
    core::RunLoop::main().discardPending();
  }

  TempDir dir;
  ScopedEnv env{"TAVRILLON_HOME", dir.path().c_str()};
  core::VirtualClockScope clock;
  std::vector<std::string> titles;
  std::vector<std::function<void()>> leave;
};

TEST_F(ReviewRequestTest, TheSheetAppearsOnTheMainQueueNotDuringTheCall) {
  ReviewRequest::requestReview();
  EXPECT_TRUE(titles.empty());
  clock.advance(0);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(ReviewRequest::presentedCount(), 1);
}

TEST_F(ReviewRequestTest, RequestsWhileTheSheetIsUpShowNothingMore) {
  ReviewRequest::requestReview();
  clock.advance(0);
  ReviewRequest::requestReview();
  clock.advance(0);
  EXPECT_EQ(titles.size(), 1u);
  EXPECT_EQ(ReviewRequest::requestCount(), 2);
  leave.front()();
  ReviewRequest::requestReview();
  clock.advance(0);
  EXPECT_EQ(titles.size(), 2u);
}

TEST_F(ReviewRequestTest, AtMostThreeShowingsInAYearThenAgainAfterIt) {
  for (int i = 0; i < 5; ++i) {
    ReviewRequest::requestReview();
    clock.advance(0);
    if (!leave.empty()) leave.back()();
  }
  EXPECT_EQ(ReviewRequest::presentedCount(), 3);
  EXPECT_EQ(ReviewRequest::requestCount(), 5);
  clock.clock().setDate(
      core::Date{core::VirtualClock::kDefaultStartDate.secondsSince1970 + 366.0 * 24 * 3600});
  ReviewRequest::requestReview();
  clock.advance(0);
  EXPECT_EQ(ReviewRequest::presentedCount(), 4);
}

TEST_F(ReviewRequestTest, WithoutAPresenterNothingIsShownAndTheNextRequestIsNotBlocked) {
  ReviewRequest::setPresenter(nullptr);
  ReviewRequest::requestReview();
  clock.advance(0);
  EXPECT_EQ(ReviewRequest::presentedCount(), 0);
  ReviewRequest::setPresenter(
      [this](const ReviewPrompt& p, std::function<void()>) { titles.push_back(p.title); });
  ReviewRequest::requestReview();
  clock.advance(0);
  EXPECT_EQ(titles.size(), 1u);
}

}  // namespace
}  // namespace sys
