/*
 * Drives the shared application state through its launch routing, record lists, tracking request
 * and session start, with a simulated clock moved by hand. The routing tests use two windows: a
 * first start plays the launch screen on the main window and leads to a guide, while later entries
 * play it on the overlay and then bring the main window forward untouched. What is stored
 * beforehand, above all the guide value and the startup index, decides the path, so the tests
 * write those keys before they call showLaunch. Each test compares controllers by class name or,
 * where the same screen must survive, by pointer.
 */
#include "application/all_state.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application/launch_view_controller.h"
#include "application/my_tabbar_view_controller.h"
#include "measure/add_heart_view_controller.h"
#include "onboarding/first_guide_view_controller.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/system/advertising_identifier.h"
#include "records/record_cache.h"
#include "tests/basics/app_state_fixture.h"
#include "ui/evaluate_alert_view.h"

namespace {

using app_testing::AppStateFixture;

constexpr double kLaunch = 4.0;  // the launch time when none is configured

class RoutingTest : public AppStateFixture {
 protected:
  // A foreground entry and the whole launch animation after it.
  void foregroundEntry() {
    state()->showLaunch();
    advance(kLaunch);
  }
  void storeGuide(const std::string& value) { Tavrillon_Key_QX::openGuideABKey.set(value); }
  // The application's data removed and a new process with the same two windows.
  void freshInstall() {
    // The stored data goes before the shared state is made anew. The new state must then be given
    // the windows again, since a launch with an empty window list shows nothing.
    restartProcess();
    home.removeAppData();
    Tavrillon_All_QX::resetSharedForTesting();
    state()->qxs_windows = {main, overlay};
  }

  // The stack of the navigation controller at the root of the main window, by class name.
  std::vector<std::string> mainStack() const {
    std::vector<std::string> names;
    // The cast gives null for an empty window as well as for another kind of root, so both yield
    // an empty list and a failed comparison instead of a crash.
    auto navigation =
        std::dynamic_pointer_cast<views::NavigationController>(main->rootViewController());
    if (!navigation) return names;
    for (const auto& c : navigation->viewControllers()) names.emplace_back(c->className());
    return names;
  }
};

TEST_F(RoutingTest, FirstStartShowsTheLaunchScreenOnTheMainWindowThenTheGuideArm) {
  struct Case {
    const char* stored;  // nullptr: none stored, the service has none either
    const char* guideRoot;
    const char* guideTop;
  };
  // The b and c values open a question page inside a navigation controller. The other values put
  // the welcome guide straight on the window, so root and top are the same there. With nothing
  // stored the result is that of the original value.
  const Case cases[] = {
      {"open_guide_b_111", "NavigationController", "Tavrillon_QuestionViewController_A"},
      {"open_guide_c_111", "NavigationController", "Tavrillon_QuestionViewController_B_1"},
      {"open_guide_a_111", "Tavrillon_FirstGuideViewController",
       "Tavrillon_FirstGuideViewController"},
      {"open_guide_original_111", "Tavrillon_FirstGuideViewController",
       "Tavrillon_FirstGuideViewController"},
      {nullptr, "Tavrillon_FirstGuideViewController", "Tavrillon_FirstGuideViewController"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    freshInstall();
    // The previous case left its guide on this window; a first start has to begin without a root.
    main->setRootViewController(nullptr);
    if (c.stored) storeGuide(c.stored);
    // Posts pile up over the cases, so the search below begins after those already sent.
    const std::size_t postsBefore = userPosts().size();

    state()->showLaunch();
    advance(0);
    EXPECT_EQ(rootName(main), "Tavrillon_LaunchViewController");
    EXPECT_FALSE(state()->qxs_isColdOpen);
    EXPECT_TRUE(Tavrillon_Key_QX::isFirstHeart());
    // The two steps pin the change to the full launch time: at 3.99 s the launch screen is still
    // up, at 4 s the guide has replaced it.
    advance(kLaunch - 0.01);
    EXPECT_EQ(rootName(main), "Tavrillon_LaunchViewController");
    advance(0.01);
    EXPECT_EQ(rootName(main), c.guideRoot);
    EXPECT_EQ(topName(main), c.guideTop);
    EXPECT_TRUE(overlay->isHidden());
    // The stored value (the fallback when there was none) goes out as a plain user property.
    const std::string expected = c.stored ? c.stored : "open_guide_original_111";
    EXPECT_EQ(Tavrillon_Key_QX::openGuideAB(), expected);
    bool reported = false;
    const auto posts = userPosts();
    for (std::size_t i = postsBefore; i < posts.size(); ++i) {
      const std::string body = posts[i].body.dump();
      // Both strings have to be in the same post; a value sent in one and the operation in another
      // would not count.
      reported |= body.find("\"custom_type_2\":\"" + expected + "\"") != std::string::npos &&
                  body.find("\"user_set\"") != std::string::npos;
    }
    EXPECT_TRUE(reported);
  }
}

// The welcome guide's button reads the stored value when it is tapped, not when the guide opens.
// An empty or absent value takes the same way as the original one, to the tab bar with the
// measuring screen above it.
TEST_F(RoutingTest, WelcomeGuideLeadsToOriOnlyForArmAElseToTheMeasuringScreenAboveTheTabBar) {
  struct Case {
    const char* stored;  // nullptr: nothing stored
    std::vector<std::string> stack;
  };
  const Case cases[] = {
      {"open_guide_a_111", {"Tavrillon_QuestionViewController_Ori"}},
      {"open_guide_original_111",
       {"Tavrillon_MyTabbarViewController", "Tavrillon_AddHeartViewController"}},
      {"", {"Tavrillon_MyTabbarViewController", "Tavrillon_AddHeartViewController"}},
      {nullptr, {"Tavrillon_MyTabbarViewController", "Tavrillon_AddHeartViewController"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    freshInstall();
    // The guide is opened with the original value in every case, and the case's own value replaces
    // it just before the tap.
    storeGuide("open_guide_original_111");
    foregroundEntry();
    auto guide = std::dynamic_pointer_cast<Tavrillon_FirstGuideViewController>(top(main));
    ASSERT_NE(guide, nullptr);
    if (c.stored)
      storeGuide(c.stored);
    else
      Tavrillon_Key_QX::openGuideABKey.set(std::nullopt);

    // The test gives up its own reference so that the expiry check below can show that nothing
    // else holds the guide once it has been left. During the tap, the temporary from lock() keeps
    // it alive to the end of the statement.
    std::weak_ptr<Tavrillon_FirstGuideViewController> weakGuide = guide;
    guide.reset();
    tap(*weakGuide.lock()->qxs_mainBtn);
    advance(1);
    EXPECT_EQ(mainStack(), c.stack);
    EXPECT_TRUE(weakGuide.expired());
    if (c.stack.size() == 2) {
      auto measuring = std::dynamic_pointer_cast<Tavrillon_AddHeartViewController>(top(main));
      ASSERT_NE(measuring, nullptr);
      EXPECT_EQ(measuring->qxs_source, "open");
      EXPECT_TRUE(measuring->hidesBottomBarWhenPushed());
      // The flag was still true while the first launch ran; opening the measuring screen from the
      // guide clears it.
      EXPECT_FALSE(Tavrillon_Key_QX::isFirstHeart());
      EXPECT_EQ(main->rootViewController(), state()->rootNavigationController());
    }
  }
}

// Leaving the guide already sets the startup index to 1, although the tab bar under the measuring
// screen has not loaded its view. The next entry therefore counts as a later start: the launch
// goes on the overlay and the measurement stays where it is.
TEST_F(RoutingTest, AFirstMeasurementAboveATabBarThatNeverLoadedSurvivesTheNextForegroundEntry) {
  storeGuide("open_guide_original_111");
  foregroundEntry();
  auto guide = std::dynamic_pointer_cast<Tavrillon_FirstGuideViewController>(top(main));
  ASSERT_NE(guide, nullptr);
  guide->qxs_mainBtnClick();
  advance(1);
  auto measuring = top(main);
  ASSERT_EQ(measuring->className(), std::string("Tavrillon_AddHeartViewController"));
  // The front of the list is the bottom of the stack, here the tab bar covered by the measuring
  // screen.
  EXPECT_FALSE(state()->rootNavigationController()->viewControllers().front()->isViewLoaded());
  EXPECT_EQ(Tavrillon_Key_QX::appStartupIndex(), 1);

  foregroundEntry();
  EXPECT_EQ(top(main), measuring);
  EXPECT_EQ(rootName(overlay), "Tavrillon_LaunchViewController");
}

// A second entry must neither replace the running launch screen nor count another show. The same
// holds while the welcome guide is up: no launch screen is made at all.
TEST_F(RoutingTest, ForegroundEntriesDuringTheWelcomeGuideOrTheFirstLaunchScreenChangeNothing) {
  storeGuide("open_guide_original_111");
  state()->showLaunch();
  advance(1);
  auto launch = main->rootViewController();
  const std::size_t shows = tracked("start_page_show");
  state()->showLaunch();
  advance(0);
  EXPECT_EQ(main->rootViewController(), launch);
  EXPECT_EQ(state()->qxs_launchAnimationVC, launch);
  EXPECT_EQ(tracked("start_page_show"), shows);

  // Three seconds remain, counted from the first call. Had the second call started the launch
  // over, the guide would not be up yet.
  advance(kLaunch - 1);
  auto guide = main->rootViewController();
  ASSERT_EQ(guide->className(), std::string("Tavrillon_FirstGuideViewController"));
  state()->showLaunch();
  // Twice the launch time is enough for a launch wrongly started here to finish and replace the
  // guide.
  advance(kLaunch * 2);
  EXPECT_EQ(main->rootViewController(), guide);
  EXPECT_EQ(state()->qxs_launchAnimationVC, launch);
}

// Unlike the welcome guide, a question page does get a launch screen above it. The startup index
// is still 0 at the end, so the overlay is used here without the app having counted as started.
TEST_F(RoutingTest, AForegroundEntryInsideAGuideShowsTheLaunchAboveItAndReturnsToTheSamePage) {
  storeGuide("open_guide_b_111");
  foregroundEntry();
  auto question = top(main);
  ASSERT_EQ(question->className(), std::string("Tavrillon_QuestionViewController_A"));
  auto guide = main->rootViewController();
  const std::size_t shows = tracked("B_guide_1_show");

  state()->showLaunch();
  advance(0);
  EXPECT_EQ(main->rootViewController(), guide);
  EXPECT_EQ(rootName(overlay), "Tavrillon_LaunchViewController");
  EXPECT_EQ(front(), overlay);
  advance(kLaunch);
  EXPECT_EQ(front(), main);
  EXPECT_TRUE(main->isKeyWindow());
  EXPECT_EQ(main->rootViewController(), guide);
  EXPECT_EQ(top(main), question);
  // An unchanged count shows that the page was uncovered, not shown anew.
  EXPECT_EQ(tracked("B_guide_1_show"), shows);
  EXPECT_EQ(Tavrillon_Key_QX::appStartupIndex(), 0);
}

TEST_F(RoutingTest, LaterStartsShowTheLaunchScreenOnTheOverlayAndReturnToWhereTheUserWas) {
  // An index of 1 stands for an app that has been through its first start, which sends the launch
  // to the overlay.
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  int completions = 0;
  state()->showLaunch([&] { ++completions; });
  advance(0);
  EXPECT_EQ(rootName(overlay), "Tavrillon_LaunchViewController");
  EXPECT_EQ(front(), overlay);
  EXPECT_TRUE(overlay->isKeyWindow());
  // The main window gets its root when the launch ends, not when it begins. The cold open flag
  // also stays set until then.
  EXPECT_EQ(main->rootViewController(), nullptr);
  EXPECT_TRUE(state()->qxs_isColdOpen);

  advance(kLaunch);
  EXPECT_EQ(front(), main);
  EXPECT_TRUE(main->isKeyWindow());
  EXPECT_EQ(main->rootViewController(), state()->rootNavigationController());
  EXPECT_EQ(topName(main), "Tavrillon_HomeViewController");
  EXPECT_FALSE(state()->qxs_isColdOpen);
  EXPECT_EQ(completions, 1);

  // The user goes on elsewhere; the next return brings back exactly that screen.
  auto tabs = std::dynamic_pointer_cast<Tavrillon_MyTabbarViewController>(
      state()->rootNavigationController()->viewControllers().front());
  ASSERT_NE(tabs, nullptr);
  // A tab other than the first and a pushed screen make the place to return to distinct from the
  // one a fresh start would show.
  tabs->setSelectedIndex(2);
  auto pushed = std::make_shared<Tavrillon_AddHeartViewController>();
  state()->rootNavigationController()->pushViewController(pushed, false);
  advance(1);
  // Holding the old launch screen keeps its address from being used again, so the inequality below
  // really means a new object.
  auto oldLaunch = overlay->rootViewController();

  state()->showLaunch();
  advance(0);
  EXPECT_NE(overlay->rootViewController(), oldLaunch);
  EXPECT_EQ(front(), overlay);
  advance(kLaunch);
  EXPECT_EQ(front(), main);
  EXPECT_EQ(top(main), pushed);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  // One event for each of the two launches.
  EXPECT_EQ(tracked("start_page_show"), 2u);
}

// The first launch would end at 4 s, the second starts at 2 s and ends at 6 s. At 4 s the overlay
// must still be in front with no completion run. At 6 s the sum is 10; 11 would mean that the
// replaced launch had called back too.
TEST_F(RoutingTest, AReplacedLaunchScreenNeverBringsTheMainWindowForwardEarly) {
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  int completions = 0;
  state()->showLaunch([&] { ++completions; });
  advance(kLaunch / 2);
  state()->showLaunch([&] { completions += 10; });
  advance(kLaunch / 2);
  EXPECT_EQ(front(), overlay);
  EXPECT_EQ(completions, 0);
  advance(kLaunch / 2);
  EXPECT_EQ(front(), main);
  EXPECT_EQ(completions, 10);
}

// The fixture's two windows still exist but are not in the state's list, so their roots show
// whether anything was put on them. The second half repeats this as a later start, where the
// completion still has to run once.
TEST_F(RoutingTest, WithoutWindowsTheLaunchStillRunsButNothingIsShown) {
  state()->qxs_windows.clear();
  state()->showLaunch();
  ASSERT_NE(state()->qxs_launchAnimationVC, nullptr);
  advance(kLaunch);
  EXPECT_EQ(main->rootViewController(), nullptr);
  EXPECT_EQ(overlay->rootViewController(), nullptr);

  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  int completions = 0;
  state()->showLaunch([&] { ++completions; });
  advance(kLaunch);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(overlay->isHidden());
  EXPECT_EQ(main->rootViewController(), nullptr);
}

TEST_F(RoutingTest, TheRootNavigationControllerIsMadeOnceAndHoldsTheTabBar) {
  auto navigation = state()->rootNavigationController();
  ASSERT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_EQ(navigation->viewControllers().front()->className(),
            std::string("Tavrillon_MyTabbarViewController"));
  // Asking again gives the same object, which lets other tests compare the main window's root with
  // it.
  EXPECT_EQ(state()->rootNavigationController(), navigation);
}

TEST_F(RoutingTest, TheRatingPromptGoesOnTheMainWindowAndALowRatingOpensFeedbackAboveTheTabBar) {
  Tavrillon_Key_QX::appStartupIndexKey.set(1);
  foregroundEntry();
  // Searches the main window afresh on each call, so it also notices when the prompt has gone.
  auto find = [this]() -> std::shared_ptr<Tavrillon_Evaluate_AlertView> {
    auto prompts = ratingPrompts(main);
    return prompts.empty() ? nullptr : prompts.front();
  };
  // The home tab offered it as it loaded; the overlay window never holds it.
  advance(1);
  ASSERT_EQ(ratingPrompts(main).size(), 1u);
  EXPECT_TRUE(ratingPrompts(overlay).empty());
  auto prompt = find();
  // Index 1 is the second star, a rating low enough to lead to the feedback screen instead of just
  // closing the prompt.
  prompt->qxs_star_buttonClick(*prompt->qxs_star_buttons[1]);
  prompt->qxs_mainBtnClick();
  // The test lets go of the prompt first, so that its own reference does not keep it alive.
  prompt.reset();
  advance(1);
  EXPECT_EQ(find(), nullptr);
  EXPECT_EQ(topName(main), "Tavrillon_FeedbackViewController");
  auto feedback = std::dynamic_pointer_cast<Tavrillon_BaseViewController>(top(main));
  ASSERT_NE(feedback->qxs_myNav, nullptr);

  // Back on the tab bar; a state with no windows shows no prompt.
  feedback->backAction();
  advance(1);
  EXPECT_EQ(topName(main), "Tavrillon_HomeViewController");
  Tavrillon_Key_QX::isAppScoreKey.set(false);
  // The search still looks at the fixture's main window, so a prompt put there despite the empty
  // list would be found.
  state()->qxs_windows.clear();
  showRatingPrompt();
  advance(1);
  EXPECT_EQ(find(), nullptr);
}

// ---- records ----

class RecordsTest : public AppStateFixture {};

TEST_F(RecordsTest, GettersReturnNewestFirstAndEmptyForAbsentOrUnreadableCaches) {
  // Counts in the fixed order heart, pressure, sugar, BMI, read anew through the shared state on
  // each call.
  auto all = [] {
    auto s = Tavrillon_All_QX::shared();
    return std::vector<std::size_t>{s->heartRecords().size(), s->pressureRecords().size(),
                                    s->sugarRecords().size(), s->bmiRecords().size()};
  };
  EXPECT_EQ(all(), (std::vector<std::size_t>{0, 0, 0, 0}));

  auto defaults = core::UserDefaults::standard();
  const char* keys[] = {"qxs_myCache_heart_json", "qxs_myCache_pressure_json",
                        "qxs_myCache_sugar_json", "qxs_myCache_bmi_json"};
  for (const char* key : keys) {
    // The older record is stored first, so finding the newer one at the front shows that the
    // getters do the ordering.
    defaults->set(key,
                  core::Value::array({core::Value{{"qxs_record_id", "old"}, {"qxs_time", 100}},
                                      core::Value{{"qxs_record_id", "new"}, {"qxs_time", 200}}}));
  }
  EXPECT_EQ(all(), (std::vector<std::size_t>{2, 2, 2, 2}));
  auto s = state();
  EXPECT_EQ(s->heartRecords().front()->qxs_record_id, "new");
  EXPECT_EQ(s->pressureRecords().front()->qxs_time, 200);
  EXPECT_EQ(s->sugarRecords().back()->qxs_record_id, "old");
  EXPECT_EQ(s->bmiRecords().front()->qxs_record_id, "new");

  // A string, a number and an object: valid values, but none of them a list.
  const core::Value garbage[] = {
      "not a list",
      42,
      core::Value::object(),
  };
  for (const auto& g : garbage) {
    SCOPED_TRACE(g.dump());
    // This overwrites the readable lists from above, so a count of 0 also shows that the getters
    // do not hand back what they read earlier.
    for (const char* key : keys) defaults->set(key, g);
    EXPECT_EQ(all(), (std::vector<std::size_t>{0, 0, 0, 0}));
  }
}

TEST_F(RecordsTest, ANullOrStrayElementIsSkippedByEveryReaderAndTheRestOfTheListShows) {
  // The home card and the result screen read through the state, the history list through the
  // record cache: a null once hid the whole kind from the first two while the third showed it.
  const char* keys[] = {"qxs_myCache_heart_json", "qxs_myCache_pressure_json",
                        "qxs_myCache_sugar_json", "qxs_myCache_bmi_json"};
  // Of the five elements, those at 0 and 4 are records. Null, a string and an object without the
  // record's fields lie between them, so a reader that stopped at the first bad one would return
  // one record instead of two.
  for (const char* key : keys) {
    core::UserDefaults::standard()->set(
        key, core::Value::array({core::Value{{"qxs_record_id", "old"}, {"qxs_time", 100}}, nullptr,
                                 "stray", core::Value{{"$date", 5}},
                                 core::Value{{"qxs_record_id", "new"}, {"qxs_time", 200}}}));
  }
  // Capturing starts before the lists are read, because the skipped elements are logged during
  // reading.
  core::LogCapture log;
  auto s = state();
  const auto cache = records::RecordCache::standard();
  const std::vector<std::size_t> shown = {s->heartRecords().size(), s->pressureRecords().size(),
                                          s->sugarRecords().size(), s->bmiRecords().size()};
  const std::vector<std::size_t> listed = {cache.heartRecords().size(),
                                           cache.pressureRecords().size(),
                                           cache.sugarRecords().size(), cache.bmiRecords().size()};
  EXPECT_EQ(shown, (std::vector<std::size_t>{2, 2, 2, 2}));
  EXPECT_EQ(listed, shown);
  EXPECT_EQ(s->heartRecords().front()->qxs_record_id, "new");
  EXPECT_EQ(cache.bmiRecords().back()->qxs_record_id, "old");
  for (const char* key : keys) {
    // The numbers are positions in the stored list, counted from 0, not in the shortened result.
    // Both readers ran under the same capture, so a match does not tell which one wrote it.
    EXPECT_TRUE(log.contains("[Cache] " + std::string(key) + " element 1 is null; skipped"));
    EXPECT_TRUE(log.contains("[Cache] " + std::string(key) + " element 3 is not a record"));
  }
}

// ---- tracking authorisation ----

class TrackingTest : public AppStateFixture {
 protected:
  // Answers the system's alert with `allow` and waits for the completion.
  struct Answer {
    bool authorized;
    bool onMainThread;
  };
  Answer request(bool allow) {
    int alerts = 0;
    sys::TrackingAuthorization::setPresenter(
        [&alerts, allow](const sys::TrackingPrompt&, std::function<void(bool)> decide) {
          ++alerts;
          decide(allow);
        });
    // A promise cannot be copied, while a callable kept in a std::function must be; sharing it by
    // pointer lets the completion hold it.
    auto answer = std::make_shared<std::promise<Answer>>();
    state()->requestTrackingAuthorization([answer](bool authorized) {
      // The thread is asked for inside the completion, since outside it the answer would be about
      // the test's own thread.
      answer->set_value({authorized, core::DispatchQueue::isMainThread()});
    });
    // The alert comes one second after the request: none at 0.99 s, exactly one at 1 s.
    advance(0.99);
    EXPECT_EQ(alerts, 0);
    advance(0.01);
    EXPECT_EQ(alerts, 1);
    // The completion runs off the main thread, so get() blocks until it has delivered its answer.
    return answer->get_future().get();
  }
};

TEST_F(TrackingTest, AuthorisedStoresTheAdvertisingIdentifierRefusedStoresNothing) {
  const Answer refused = request(false);
  EXPECT_FALSE(refused.authorized);
  EXPECT_FALSE(refused.onMainThread);
  EXPECT_FALSE(Tavrillon_Key_QX::idfaString().has_value());

  // The refusal is forgotten here so that the system asks again; the second request expects an
  // alert of its own.
  sys::TrackingAuthorization::resetForTesting();
  const Answer allowed = request(true);
  EXPECT_TRUE(allowed.authorized);
  EXPECT_FALSE(allowed.onMainThread);
  ASSERT_TRUE(Tavrillon_Key_QX::idfaString());
  EXPECT_EQ(*Tavrillon_Key_QX::idfaString(), sys::advertisingIdentifier());
  EXPECT_NE(*Tavrillon_Key_QX::idfaString(), sys::kZeroAdvertisingIdentifier);
}

// ---- session ----

class SessionTest : public AppStateFixture {};

// The cold count alone separates the rounds: 1 sends first_open before the start event and stores
// the install date, while 2 and 3 send the start event and leave the date as it was.
TEST_F(SessionTest, FirstOpenOnlyAtTheFirstConnectionStartAtEveryOneInstallDateOnce) {
  std::vector<std::string> events;
  std::optional<core::Date> installed;
  for (std::int64_t count = 1; count <= 3; ++count) {
    SCOPED_TRACE(count);
    Tavrillon_Key_QX::coldCountKey.set(count);
    const auto before = analyticsEvents().size();
    state()->startSession();
    const auto after = analyticsEvents();
    // Takes the events added by this call, as the list also holds those of earlier rounds.
    const std::vector<std::string> sent(after.begin() + static_cast<std::ptrdiff_t>(before),
                                        after.end());
    if (count == 1) {
      EXPECT_EQ(sent, (std::vector<std::string>{"first_open", "ta_app_start"}));
      installed = Tavrillon_Key_QX::firstInstallDate();
      ASSERT_TRUE(installed);
      // Exact equality works because the simulated clock has not moved since the session started.
      EXPECT_EQ(*installed, clock.clock().date());
    } else {
      EXPECT_EQ(sent, (std::vector<std::string>{"ta_app_start"}));
      EXPECT_EQ(Tavrillon_Key_QX::firstInstallDate(), installed);
    }
    // Moving on a minute makes a date wrongly written again in the next round differ from the
    // first one.
    advance(60);
  }
}

}  // namespace
