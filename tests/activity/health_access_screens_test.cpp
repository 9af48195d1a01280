/*
 * Drives the two Apple Health access screens by tapping their buttons and feeding them prepared
 * answers, then checks tracked events, the navigation stack and the manager's connected state. The
 * authorisation screen is put over an opener, so that closing too much shows up as well as not
 * closing. An answer has to be prepared before the tap, and queued work has to run before the
 * result is read. Where the moment of the answer matters, the store's authorise replies are held
 * and released later.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/apple_health_authorization_view_controller.h"
#include "activity/apple_health_settings_guide_view_controller.h"
#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/core/journal.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/database.h"
#include "platform/views/application.h"
#include "tests/activity/health_screen_fixture.h"

namespace health_access_test {

using Authorization = Tavrillon_AppleHealthAuthorizationViewController;
using Guide = Tavrillon_AppleHealthSettingsGuideViewController;
using health_screen_testing::OpenerScreen;

class HealthAccessTest : public health_screen_testing::HealthScreenFixture {
 protected:
  // The authorisation screen over an opener, as the settings screen opens it.
  std::shared_ptr<Authorization> openOverOpener() {
    // Opened first so that it lies under the authorisation screen, and kept in the fixture so that
    // a test can compare it with top() afterwards.
    opener = open<OpenerScreen>();
    return open<Authorization>();
  }
  std::shared_ptr<OpenerScreen> opener;
};

TEST_F(HealthAccessTest, AuthorizationScreenShowsItsExplainerAndLoopingAnimation) {
  auto screen = openOverOpener();
  EXPECT_EQ(tracked("apple_health_guide_show"), 1u);
  ASSERT_TRUE(screen->qxs_myNav);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Apple Health Sync");
  for (const char* text :
       {"Your Health, In One View",
        "Import your health data and keep your daily insights up to date.", "Continue"})
    EXPECT_TRUE(findText(text)) << text;
  const auto& animation = screen->qxs_app_guideAnimationView;
  ASSERT_TRUE(animation);
  ASSERT_TRUE(animation->animation()) << "the animation file is missing";
  EXPECT_EQ(animation->loopMode(), views::LottieLoopMode::loop);
  EXPECT_EQ(animation->backgroundBehavior(), views::LottieBackgroundBehavior::pauseAndRestore);
  EXPECT_TRUE(animation->isAnimationPlaying());
  // It keeps looping past its end.
  advance(animation->animation()->duration() * 2.5);
  // At 2.5 durations a looping animation is halfway through its third pass, while one that plays
  // once would have stopped at 1.
  EXPECT_TRUE(animation->isAnimationPlaying());
  EXPECT_EQ(tracked("click_continue"), 0u);
}

TEST_F(HealthAccessTest, EveryAnswerClosesTheScreenAndOnlyFullAccessCounts) {
  // share is the prepared answer: nullopt is a sheet that is not completed, an empty set one that
  // completes with nothing granted. successes is how much the success event grows in the row.
  // Partial and empty answers still connect, since connectedAfter follows the completed request
  // and not what was granted.
  struct Case {
    const char* what;
    std::optional<std::set<std::string>> share;
    bool device;
    std::size_t successes;
    bool connectedAfter;
  };
  const Case cases[] = {
      {"full", allWritten(), true, 1, true},
      {"partial", std::set<std::string>{healthstore::kHeartRate}, true, 0, true},
      {"none", std::set<std::string>{}, true, 0, true},
      {"not completed", std::nullopt, true, 0, false},
      {"no health data on the device", allWritten(), false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one fixture, so the connection, the device state and the four access
    // decisions are put back first; otherwise a row could pass on what the row before left behind.
    setConnected(false);
    ASSERT_TRUE(healthstore::Control().setDeviceAvailable(c.device));
    for (const char* type : {healthstore::kHeartRate, healthstore::kBloodPressureSystolic,
                             healthstore::kBloodPressureDiastolic, healthstore::kBloodGlucose})
      ASSERT_TRUE(healthstore::Control().setAccess(
          Tavrillon_HealthKitManager_QX::shared()->healthStore().application().bundleIdentifier,
          type, healthstore::AccessStatus::notDetermined, std::nullopt));
    // Events add up over the rows, so successes are counted as a difference, while the click total
    // below is 1 plus the row index: the third row expects 3.
    const std::size_t before = tracked("apple_health_access_success");
    auto screen = openOverOpener();
    answerNextSheet(c.share);
    tap(*screen->continueButton);
    settle();
    EXPECT_EQ(tracked("click_continue"), 1u + static_cast<std::size_t>(&c - cases));
    EXPECT_EQ(tracked("apple_health_access_success") - before, c.successes);
    EXPECT_EQ(top(), opener) << "the screen closes, and only itself";
    EXPECT_EQ(connected(), c.connectedAfter);
    // Removes this row's opener too, so the next row starts from the root again.
    navigation->popToRootViewController(false);
    advance(1);
  }
}

TEST_F(HealthAccessTest, AnswerAfterTheScreenLeftDoesNothing) {
  auto screen = openOverOpener();
  // Holding the reply keeps the request unanswered while the screen is closed and released.
  healthstore::testing::holdReplies(healthstore::Operation::authorize);
  answerNextSheet(allWritten());
  tap(*screen->continueButton);
  health_testing::waitForQueues();
  screen->backAction();
  advance(1);
  ASSERT_EQ(top(), opener);
  // The test's own reference must go before the weak one is checked; expiry while the reply is
  // still held shows that the waiting request does not keep the screen alive.
  std::weak_ptr<Authorization> gone = screen;
  screen.reset();
  EXPECT_TRUE(gone.expired());
  healthstore::testing::stopHoldingReplies(healthstore::Operation::authorize);
  settle();
  EXPECT_EQ(top(), opener);
  EXPECT_EQ(tracked("apple_health_access_success"), 0u);
  EXPECT_TRUE(connected()) << "the manager still completes the request";
}

// A double tap on "Continue": the second tap comes while the first one's request is still being
// answered, and asks nothing (no second sheet, no second request); the one answer closes the
// screen, and only this screen.
TEST_F(HealthAccessTest, ASecondContinueWhileAccessIsAskedAsksNothing) {
  auto screen = openOverOpener();
  // Keeps the answer callback of each sheet, so the test decides when a sheet is answered and can
  // count the sheets shown.
  std::vector<std::function<void(std::optional<healthstore::AccessAnswer>)>> sheets;
  healthstore::setSheetPresenter(
      [&sheets](const healthstore::AccessRequest&,
                std::function<void(std::optional<healthstore::AccessAnswer>)> answer) {
        sheets.push_back(std::move(answer));
      });
  // Held from before the first tap until after the sheet is answered, so that the number of held
  // replies gives the number of requests made.
  healthstore::testing::holdReplies(healthstore::Operation::authorize);
  tap(*screen->continueButton);
  settle();
  ASSERT_EQ(sheets.size(), 1u);
  tap(*screen->continueButton);
  settle();
  EXPECT_EQ(tracked("click_continue"), 1u);
  EXPECT_EQ(sheets.size(), 1u) << "a second sheet waits behind the first";
  sheets.front()(healthstore::AccessAnswer{allWritten(), {}});
  settle();
  EXPECT_EQ(sheets.size(), 1u) << "a second sheet came after the first answer";
  EXPECT_EQ(healthstore::testing::heldReplyCount(healthstore::Operation::authorize), 1u)
      << "requests made";
  healthstore::testing::stopHoldingReplies(healthstore::Operation::authorize);
  settle();
  advance(1);
  EXPECT_EQ(top(), opener);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_EQ(tracked("apple_health_access_success"), 1u);
}

TEST_F(HealthAccessTest, SettingsGuideListsTheFiveStepsWithTheirPhrasesInTheAccent) {
  Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
  auto guide = open<Guide>();
  EXPECT_EQ(guide->qxs_myNav->qxs_titleLabel->text(), "Apple Health Sync");
  EXPECT_TRUE(findText("No access to apple health."));
  EXPECT_TRUE(findText("Settings"));
  struct Row {
    std::string text;
    std::string phrase;
  };
  const Row rows[] = {
      {"Open your phone Setting", "Setting"},
      {"Select Health", "Health"},
      {"Tap Data Access & Devices", "Data Access & Devices"},
      {"Select Tavrillon", "Tavrillon"},
      {"Turn On All", "Turn On All"},
  };
  ASSERT_EQ(guide->stepLabels.size(), std::size(rows));
  const gfx::Color accent = gfx::Color::rgb255(255, 66, 78);
  // Starting at -1 makes the first row compare rowTop + 1 with itself, so spacing is really
  // checked from the second row on, centre to centre, at 24 design units over the layout scale.
  double previousTop = -1;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].text);
    const auto& label = *guide->stepLabels[i];
    ASSERT_TRUE(label.attributedText());
    const auto& text = *label.attributedText();
    EXPECT_EQ(text.string(), rows[i].text);
    // Joins the text of every accent run, so accent on a wrong word fails the row just as a
    // missing phrase does.
    std::string coloured;
    for (const auto& run : text.runs())
      if (run.attributes.foregroundColor == accent)
        coloured += text.string().substr(run.start, run.length);
    EXPECT_EQ(coloured, rows[i].phrase);
    const double rowTop = label.frame().midY();
    EXPECT_NEAR(rowTop - previousTop, i == 0 ? rowTop + 1 : 24 / layoutScale(), 1e-6);
    previousTop = rowTop;
  }
  EXPECT_EQ(tracked("click_go_to_setting"), 0u);
}

TEST_F(HealthAccessTest, GoToSettingsOpensTheSettingsPageAndCloses) {
  opener = open<OpenerScreen>();
  auto guide = open<Guide>();
  tap(*guide->settingsButton);
  advance(1);
  EXPECT_EQ(tracked("click_go_to_setting"), 1u);
  EXPECT_EQ(views::Application::shared().openedURLs(),
            std::vector<std::string>{views::Application::openSettingsURLString});
  // The bool adds 0 or 1, and value() with a default lets entries without these keys count as 0
  // rather than throw.
  std::size_t journaled = 0;
  for (const auto& entry : core::Journal::read(core::Journal::systemFile()))
    journaled += entry.value("call", "") == "openURL" &&
                 entry.value("url", "") == views::Application::openSettingsURLString;
  EXPECT_EQ(journaled, 1u);
  EXPECT_EQ(top(), opener);
}

TEST_F(HealthAccessTest, GoToSettingsStaysWhereTheSettingsPageCannotOpen) {
  views::Application::shared().setCannotOpenURLForTesting(
      views::Application::openSettingsURLString);
  opener = open<OpenerScreen>();
  auto guide = open<Guide>();
  tap(*guide->settingsButton);
  advance(1);
  // The click is still expected to be tracked: opening and closing depend on whether the page can
  // open, tracking does not.
  EXPECT_EQ(tracked("click_go_to_setting"), 1u);
  EXPECT_TRUE(views::Application::shared().openedURLs().empty());
  EXPECT_EQ(top(), guide);
}

}  // namespace health_access_test
