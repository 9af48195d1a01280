/*
 * Checks the settings screen: its four rows, the badge and events of the Apple Health row, the
 * arrow's direction and what a tap on a row opens. Tests set the state first (health connection,
 * language or settings), then push a new screen and tap its rows. The health manager, the health
 * store and the language key are shared by the whole process, so the fixture sets or resets them
 * around a test. Recorded events pile up within a test, so they are compared with a count taken
 * before the step.
 */
#include "home/setting_view_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/apple_health_authorization_view_controller.h"
#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "health/health_kit_manager.h"
#include "home/setting_list_cell.h"
#include "platform/graphics/image.h"
#include "platform/healthstore/testing.h"
#include "platform/views/navigation_controller.h"
#include "services/network.h"
#include "tests/health/sync_fixture.h"
#include "tests/home/health_link.h"
#include "tests/home/pushed_screen_fixture.h"
#include "ui/evaluate_alert_view.h"
#include "ui/web_view_controller.h"

namespace {

using home_testing::Link;
using Manager = Tavrillon_HealthKitManager_QX;

// Item numbers in the list's one section, in the order the rows appear.
constexpr int kRatingRow = 0;
constexpr int kHealthRow = 1;
constexpr int kFeedbackRow = 2;
constexpr int kPrivacyRow = 3;

// The settings screen pushed over a plain first screen, in a fresh data directory with its own
// health store.
class SettingScreenTest : public home_testing::PushedScreenFixture {
 protected:
  // The language is set explicitly because the direction of the row arrows depends on it.
  SettingScreenTest() {
    Manager::resetShared();
    Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
  }
  // The order matters: queued health work is waited for first, so none of it reaches the store
  // after the reset, and the shared manager is dropped last, so the next test begins with a new
  // one.
  ~SettingScreenTest() override {
    health_testing::waitForQueues();
    healthstore::testing::reset();
    Manager::resetShared();
  }

  std::shared_ptr<Tavrillon_SettingViewController> open() {
    return push<Tavrillon_SettingViewController>();
  }

  // Null when the item has no cell in view or the cell is of another class.
  static std::shared_ptr<Tavrillon_SettingListCell> row(Tavrillon_SettingViewController& screen,
                                                        int item) {
    return std::dynamic_pointer_cast<Tavrillon_SettingListCell>(
        screen.collectionView->cellForItem({0, item}));
  }
  // On a missing cell the ASSERT leaves this helper only; the test goes on and fails at its own
  // checks. The second afterwards gives a pushed screen or a prompt time to settle.
  void tapRow(Tavrillon_SettingViewController& screen, int item) {
    auto cell = row(screen, item);
    ASSERT_NE(cell, nullptr);
    tap(*cell);
    advance(1);
  }

  std::string topClass() const { return navigation->topViewController()->className(); }

  // The rating prompts on the main window.
  std::vector<std::shared_ptr<Tavrillon_Evaluate_AlertView>> prompts() const {
    // Looks at the window's direct subviews, where the prompt is placed, and not deeper.
    std::vector<std::shared_ptr<Tavrillon_Evaluate_AlertView>> out;
    for (const auto& v : main->subviews())
      if (auto p = std::dynamic_pointer_cast<Tavrillon_Evaluate_AlertView>(v)) out.push_back(p);
    return out;
  }

  // Parameters expected with both connect_apple_show and click_connect_apple. The flag is the text
  // "1" or "0", not a boolean, and the comparison depends on that.
  static core::Value setting(bool connected) {
    return core::Value{{"position", "setting"}, {"is_connected", connected ? "1" : "0"}};
  }
};

TEST_F(SettingScreenTest, FourRowsWithTheirIconsUnderTheTitleAndOnlyTheLastWithoutSeparator) {
  struct Expected {
    const char* title;
    const char* icon;
    bool separator;
  };
  const std::vector<Expected> rows = {{"Rating us", "qxs_set_rate", true},
                                      {"Apple Health", "setting_cell_watch", true},
                                      {"Feedback", "qxs_set_feedback", true},
                                      {"Privacy", "qxs_set_privacy", false}};
  auto screen = open();
  ASSERT_NE(screen->qxs_myNav, nullptr);
  EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), "Setting");
  ASSERT_EQ(screen->collectionView->numberOfItemsInSection(0), 4);
  const views::Rect list = screen->collectionView->frame();
  EXPECT_DOUBLE_EQ(list.width(), 370 / layoutScale());
  // Four rows of 76 with no gaps: 304 points at a scale of 1.
  EXPECT_DOUBLE_EQ(list.height(), 4 * 76 / layoutScale());
  EXPECT_DOUBLE_EQ(list.origin.y, navigationBarHeight() + 30 / layoutScale());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].title);
    auto cell = row(*screen, i);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->qxs_titleLabel->text(), rows[i].title);
    // Without this an icon missing from the resources would be null on both sides of the next
    // check and pass.
    ASSERT_NE(gfx::Image::named(rows[i].icon), nullptr);
    EXPECT_EQ(cell->qxs_iconIMG->image(), gfx::Image::named(rows[i].icon));
    EXPECT_NE(cell->qxs_arrowIMG->image(), nullptr);
    EXPECT_EQ(cell->qxs_sepView->isHidden(), !rows[i].separator);
    EXPECT_DOUBLE_EQ(cell->frame().height(), 76 / layoutScale());
  }
}

TEST_F(SettingScreenTest, TheBadgeTheEventsAndTheHealthRowFollowTheConnection) {
  struct Case {
    Link link;
    // Whether the state counts as connected, for the badge as well as for the events. A partial
    // connection does not.
    bool full;
    const char* opens;  // null: the screen stays, with the toast
  };
  // A connection that is off leads to the access screen; one with no or partial access leads to
  // the guide to the system settings; a full one pushes nothing and shows a toast.
  for (const Case c :
       {Case{Link::off, false, "Tavrillon_AppleHealthAuthorizationViewController"},
        Case{Link::none, false, "Tavrillon_AppleHealthSettingsGuideViewController"},
        Case{Link::partial, false, "Tavrillon_AppleHealthSettingsGuideViewController"},
        Case{Link::full, true, nullptr}}) {
    SCOPED_TRACE(home_testing::name(c.link));
    // Set before the screen is opened, because the badge and the show event are checked as they
    // stand right after opening.
    home_testing::setLink(c.link);
    const std::size_t shown = eventParameters("connect_apple_show").size();
    auto screen = open();
    ASSERT_EQ(eventParameters("connect_apple_show").size(), shown + 1);
    EXPECT_EQ(eventParameters("connect_apple_show").back(), setting(c.full));
    for (int i = 0; i < 4; ++i) {
      auto cell = row(*screen, i);
      ASSERT_NE(cell, nullptr);
      // Visible in one case out of sixteen: the health row while the connection is full.
      EXPECT_EQ(cell->qxs_connectedView->isHidden(), !(c.full && i == kHealthRow)) << i;
    }
    // The label has its text in all four states; hiding the view around it is what takes the badge
    // away.
    EXPECT_EQ(row(*screen, kHealthRow)->qxs_connectedLabel->text(), "\u2022 Connected");

    const std::size_t clicked = eventParameters("click_connect_apple").size();
    tapRow(*screen, kHealthRow);
    ASSERT_EQ(eventParameters("click_connect_apple").size(), clicked + 1);
    EXPECT_EQ(eventParameters("click_connect_apple").back(), setting(c.full));
    EXPECT_EQ(topClass(), c.opens ? c.opens : "Tavrillon_SettingViewController");
    // The key keeps its left quotation mark; the shown text has the apostrophe.
    EXPECT_EQ(shows("You\u2019re connected."), c.opens == nullptr);
    // Back to the plain first screen, so the next round opens a new settings screen over it.
    back();
  }
}

TEST_F(SettingScreenTest, AConnectionMadeOnTheAccessScreenShowsOnReturn) {
  home_testing::setLink(Link::off);
  auto screen = open();
  tapRow(*screen, kHealthRow);
  ASSERT_EQ(topClass(), "Tavrillon_AppleHealthAuthorizationViewController");
  // Changed while the access screen covers the settings screen. The same settings object comes
  // back after the pop, so the badge has to be refreshed when it appears again and not just when
  // it loads.
  home_testing::setLink(Link::full);
  navigation->popViewController(false);
  advance(1);
  EXPECT_FALSE(row(*screen, kHealthRow)->qxs_connectedView->isHidden());
  EXPECT_EQ(eventParameters("connect_apple_show").back(), setting(true));
}

TEST_F(SettingScreenTest, WithoutANavigationControllerTheHealthRowOpensNothingButIsCounted) {
  home_testing::setLink(Link::off);
  auto screen = std::make_shared<Tavrillon_SettingViewController>();
  // Loads the view without pushing the screen, so it has no navigation controller.
  screen->view();
  screen->openAppleHealth();
  advance(1);
  EXPECT_EQ(eventParameters("click_connect_apple").back(), setting(false));
  // The fixture's own stack still holds nothing but its first screen.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(SettingScreenTest, TheArrowPointsTheOtherWayOnlyForArabic) {
  struct Case {
    std::optional<std::string> language;
    bool mirrored;
  };
  // The match is on the exact code "ar": a regional "ar-SA", another right-to-left language such
  // as "fa" and an unset language leave the arrow as it is.
  for (const auto& c : {Case{"ar", true}, Case{"en", false}, Case{"ar-SA", false},
                        Case{"fa", false}, Case{std::nullopt, false}}) {
    SCOPED_TRACE(c.language.value_or("(none)"));
    Tavrillon_Key_QX::currentLanguageKey.set(c.language);
    auto screen = open();
    for (int i = 0; i < 4; ++i) {
      // Scaling x by -1 flips the picture left to right; the other cases expect the identity
      // transform.
      const auto t = row(*screen, i)->qxs_arrowIMG->transform();
      EXPECT_EQ(t, c.mirrored ? gfx::AffineTransform::scale(-1, 1) : gfx::AffineTransform{}) << i;
    }
    back();
  }
}

TEST_F(SettingScreenTest, RatingUsOpensANewPromptOnEveryTapEvenAfterRating) {
  // Rated already, and the server's switch off: the prompt offered on its own stays away.
  Tavrillon_Key_QX::isAppScoreKey.set(true);
  Tavrillon_Network_QX::shared()->qxs_model_global = Tavrillon_AllModel_QX{};
  auto screen = open();
  std::shared_ptr<Tavrillon_Evaluate_AlertView> first;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    tapRow(*screen, kRatingRow);
    auto shown = prompts();
    ASSERT_EQ(shown.size(), 1u);
    // In the first round this compares with null, in the second with the closed prompt. Holding
    // that one in first keeps it alive, so a new prompt cannot turn up at the same address.
    EXPECT_NE(shown[0], first);
    first = shown[0];
    // Closed by a tap above its sheet, as the user would.
    for (const auto& v : first->subviews())
      if (v->accessibilityIdentifier() == "qxs_closeClearView") tap(*v);
    advance(1);
    EXPECT_TRUE(prompts().empty());
  }

  // No window to put it on: nothing.
  state()->qxs_windows.clear();
  // The handler is called directly, as a tap would call it. The window itself still exists and is
  // just no longer listed in the state, so prompts() can look at it.
  screen->didSelectItemAt(*screen->collectionView, {0, kRatingRow});
  advance(1);
  EXPECT_TRUE(prompts().empty());
}

TEST_F(SettingScreenTest, FeedbackAndPrivacyOpenTheirScreens) {
  struct Case {
    const char* name;
    std::optional<std::string> base;
    int item;
    const char* opens;
    // Null for the feedback screen, where it is not read because the cast to a web page screen
    // fails.
    const char* address;
  };
  for (const auto& c :
       {Case{"feedback", std::nullopt, kFeedbackRow, "Tavrillon_FeedbackViewController", nullptr},
        Case{"privacy", "https://content.example", kPrivacyRow, "Tavrillon_WebViewController",
             "https://content.example/tavrillon/privacy"},
        Case{"privacy, no site", std::nullopt, kPrivacyRow, "Tavrillon_WebViewController",
             "/tavrillon/privacy"}}) {
    SCOPED_TRACE(c.name);
    // Writing an empty object leaves the site's address unset; the privacy screen then opens with
    // the bare path as its address.
    writeSettings(c.base ? core::Value{{"webSiteBaseURL", *c.base}} : core::Value::object());
    auto screen = open();
    tapRow(*screen, c.item);
    EXPECT_EQ(topClass(), c.opens);
    if (auto web = std::dynamic_pointer_cast<Tavrillon_WebViewController>(
            navigation->topViewController())) {
      EXPECT_EQ(web->qxs_adressString, c.address);
      EXPECT_EQ(web->title(), "Privacy");
    }
    back();
  }
}

}  // namespace
