#include "ui/evaluate_alert_view.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "platform/core/run_loop.h"
#include "platform/system/review_request.h"
#include "platform/views/testing/view_tree.h"
#include "services/network.h"
#include "tests/basics/app_home.h"
#include "tests/ui/rating_conditions.h"

namespace {

class RatingPromptTest : public ::testing::Test {
 protected:
  RatingPromptTest() {
    Tavrillon_Network_QX::resetShared();
    sys::ReviewRequest::resetForTesting();
    sys::ReviewRequest::setPresenter([this](const sys::ReviewPrompt&, std::function<void()> leave) {
      ++reviewSheets;
      leave();
    });
    window = views::View::make(tree.root()->bounds());
    tree.add(window);
    setRatingPromptRoutes({[this] { return window; }, [this] { ++feedbackPushes; }});
  }
  ~RatingPromptTest() override {
    setRatingPromptRoutes({});
    sys::ReviewRequest::resetForTesting();
    Tavrillon_Network_QX::resetShared();
    core::RunLoop::main().discardPending();
  }

  std::shared_ptr<Tavrillon_Evaluate_AlertView> prompt() const {
    auto found = tree.findAll<Tavrillon_Evaluate_AlertView>();
    return found.empty() ? nullptr : found.front();
  }
  std::shared_ptr<Tavrillon_Evaluate_AlertView> show() {
    showRatingPrompt();
    tree.advance(0.5);  // past the sheet's entry slide
    return prompt();
  }
  std::vector<bool> selectedStars(const Tavrillon_Evaluate_AlertView& p) const {
    std::vector<bool> out;
    for (const auto& star : p.qxs_star_buttons) out.push_back(star->isSelected());
    return out;
  }

  app_testing::AppHome home;
  views::testing::ViewTree tree;
  std::shared_ptr<views::View> window;
  int feedbackPushes = 0;
  int reviewSheets = 0;
};

TEST_F(RatingPromptTest, ShownWithoutServerConfigurationAndNeverWhenItsSwitchIsOff) {
  struct Case {
    const char* name;
    std::optional<bool> rateSwitch;  // nullopt: no configuration loaded yet
    bool rated;
    bool shown;
  };
  const Case cases[] = {
      {"no configuration", std::nullopt, false, true},
      {"switch on", true, false, true},
      {"switch off", false, false, false},
      {"already rated", std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto p = prompt()) p->removeFromSuperview();
    rating_testing::setRatingConditions(c.rateSwitch, c.rated);
    EXPECT_EQ(show() != nullptr, c.shown);
  }
}

TEST_F(RatingPromptTest, NoWindowShowsNothing) {
  setRatingPromptRoutes({[] { return std::shared_ptr<views::View>(); }, nullptr});
  EXPECT_EQ(show(), nullptr);
}

TEST_F(RatingPromptTest, SheetLayoutAtDesignWidth) {
  auto p = show();
  ASSERT_TRUE(p);
  tree.layout();
  const auto sheet = tree.frameInRoot(*p->qxs_alertContentView);
  EXPECT_DOUBLE_EQ(sheet.width(), 402);
  EXPECT_DOUBLE_EQ(sheet.height(), 394);
  EXPECT_DOUBLE_EQ(sheet.maxY(), tree.screenSize().height + 24);
  ASSERT_EQ(p->qxs_star_buttons.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const auto star = tree.frameInRoot(*p->qxs_star_buttons[static_cast<std::size_t>(i)]);
    EXPECT_DOUBLE_EQ(star.x(), 34 + 70 * i);
    EXPECT_DOUBLE_EQ(star.width(), 54);
    EXPECT_EQ(p->qxs_star_buttons[static_cast<std::size_t>(i)]->tag(), 10 + i);
  }
  EXPECT_FALSE(p->qxs_mainBtn->isEnabled());
  EXPECT_DOUBLE_EQ(tree.frameInRoot(*p->qxs_mainBtn).width(), 354);
}

TEST_F(RatingPromptTest, StarTapsSelectUpToTheTappedStarAndStoreIt) {
  auto p = show();
  ASSERT_TRUE(p);
  tree.tap(*p->qxs_star_buttons[4]);
  EXPECT_EQ(selectedStars(*p), (std::vector<bool>{true, true, true, true, true}));
  tree.tap(*p->qxs_star_buttons[0]);
  EXPECT_EQ(selectedStars(*p), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(Tavrillon_Key_QX::starIndex(), 0);
  EXPECT_TRUE(Tavrillon_Key_QX::isAppScore());
  EXPECT_TRUE(p->qxs_mainBtn->isEnabled());
}

TEST_F(RatingPromptTest, LowRatingOpensFeedbackAfterThePromptHasGoneHighRatingAsksForReview) {
  struct Case {
    int star;  // 0-based
    int feedback;
    int reviews;
  };
  for (const Case c : {Case{2, 1, 0}, Case{3, 0, 1}, Case{4, 0, 1}}) {
    SCOPED_TRACE(c.star);
    Tavrillon_Key_QX::isAppScoreKey.set(false);
    feedbackPushes = reviewSheets = 0;
    auto p = show();
    ASSERT_TRUE(p);
    tree.tap(*p->qxs_star_buttons[static_cast<std::size_t>(c.star)]);
    EXPECT_EQ(Tavrillon_Key_QX::starIndex(), c.star);
    tree.tap(*p->qxs_mainBtn);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(feedbackPushes, 0);  // not before 0.1 s
    tree.advance(0.1);
    EXPECT_EQ(feedbackPushes, c.feedback);
    EXPECT_EQ(reviewSheets, c.reviews);
    EXPECT_TRUE(Tavrillon_Key_QX::isAppScore());
  }
}

TEST_F(RatingPromptTest, TapAboveTheSheetClosesWithoutStoringTapOnTheSheetDoesNothing) {
  auto p = show();
  ASSERT_TRUE(p);
  int completed = -1;
  p->complete = [&completed](int code) { completed = code; };
  const auto sheet = tree.frameInRoot(*p->qxs_alertContentView);
  tree.tap(views::Point{sheet.x() + 12, sheet.y() + 12});  // bare sheet, above the title
  EXPECT_NE(prompt(), nullptr);
  tree.tap(views::Point{201, 100});
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(Tavrillon_Key_QX::isAppScoreKey.value().has_value());
  EXPECT_EQ(Tavrillon_Key_QX::starIndex(), -1);
  EXPECT_NE(show(), nullptr);  // offered again
}

TEST_F(RatingPromptTest, AfterAnyStarTapTheHelperShowsNothingEvenIfClosedOutside) {
  auto p = show();
  ASSERT_TRUE(p);
  tree.tap(*p->qxs_star_buttons[1]);
  tree.tap(views::Point{201, 100});
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(show(), nullptr);
}

TEST_F(RatingPromptTest, AReopenedPromptShowsTheStoredStarsWithOKEnabled) {
  Tavrillon_Key_QX::starIndexKey.set(2);
  auto p = Tavrillon_Evaluate_AlertView::make(tree.root()->bounds());
  EXPECT_EQ(selectedStars(*p), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_TRUE(p->qxs_mainBtn->isEnabled());
}

}  // namespace
