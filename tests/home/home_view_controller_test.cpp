/*
 * Drives the home screen's controller on a virtual clock and checks which cards it lists, which
 * analytics events it sends and which screens it opens. The fixture resets the health manager,
 * setLink puts the health store in one of four connection states, and a test then loads or shows
 * the screen, acts on it and settles the queues. Events are read back from the analytics journal:
 * a test notes the journal's length, acts, and compares what came after. Cards are found by kind
 * through the controller's own list, so that list's order is also the map from kind to row. Tests
 * that look at pushed screens need showHome first, because it sets the navigation controller they
 * inspect.
 */
#include "home/home_view_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "activity/home_health_metric_cell.h"
#include "application/my_tabbar_view_controller.h"
#include "basics/key.h"
#include "health/health_kit_manager.h"
#include "home/apple_health_connection.h"
#include "home/food_view_controller.h"
#include "home/home_food_cell.h"
#include "home/home_health_cell.h"
#include "home/home_heart_cell.h"
#include "home/home_param_cell.h"
#include "measure/add_heart_view_controller.h"
#include "platform/core/notification_center.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/testing.h"
#include "platform/healthstore/types.h"
#include "platform/shell/compositor.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/screen.h"
#include "platform/views/testing/same_pixels.h"
#include "records/record_cache.h"
#include "results/heart_result_view_controller.h"
#include "results/history_list_view_controller.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "tests/basics/app_state_fixture.h"
#include "tests/health/sync_fixture.h"
#include "tests/home/health_link.h"
#include "tests/platform/net/loopback_server.h"
#include "tests/ui/rating_conditions.h"
#include "ui/base_view_controller.h"
#include "ui/content_site_address.h"
#include "ui/evaluate_alert_view.h"
#include "ui/web_view_controller.h"

namespace {

using Kind = Tavrillon_HealthCellType;
using Result = Tavrillon_HealthResultType;
using Manager = Tavrillon_HealthKitManager_QX;

using home_testing::Link;
using home_testing::name;
using home_testing::setLink;

// Order counts: it is compared as a whole, and a kind's place in it is its row. The connect card
// is the third row here, between the health card and the steps.
const std::vector<Kind> kNotConnectedList = {
    Kind::qxs_home_heart, Kind::qxs_home_pressure, Kind::qxs_home_apple_health,
    Kind::qxs_home_steps, Kind::qxs_home_sleep,    Kind::qxs_home_stress,
    Kind::qxs_home_hrv,   Kind::qxs_home_food,     Kind::qxs_home_topic};
// The same order with the connect card taken out, so the rows from the steps on move up by one:
// food is row 7 when not connected and row 6 here.
const std::vector<Kind> kConnectedList = {
    Kind::qxs_home_heart,  Kind::qxs_home_pressure, Kind::qxs_home_steps, Kind::qxs_home_sleep,
    Kind::qxs_home_stress, Kind::qxs_home_hrv,      Kind::qxs_home_food,  Kind::qxs_home_topic};

// A later start showing the tab bar under the root navigation controller, on the virtual clock,
// in a fresh data directory with its own health store.
class HomeScreenTest : public app_testing::AppStateFixture {
 protected:
  // The shared manager is dropped first so that no test starts with one made for an earlier store.
  // The language is pinned because the tests compare English titles.
  HomeScreenTest() {
    Manager::resetShared();
    Tavrillon_Key_QX::currentLanguageKey.set(std::string("en"));
  }
  // The queues must be idle before the store is reset, or work still running would meet a store
  // that has been replaced under it. The manager goes last, after the store it was using.
  ~HomeScreenTest() override {
    health_testing::waitForQueues();
    healthstore::testing::reset();
    Manager::resetShared();
  }

  // The tab bar shown; the home screen is its first tab.
  std::shared_ptr<Tavrillon_HomeViewController> showHome() {
    // Sets the member that pushed and popBack read, so neither may be called before this.
    navigation = state()->rootNavigationController();
    main->setRootViewController(navigation);
    advance(0);
    settle();
    // The casts are unchecked: they rely on the fixture being a later start, where the tab bar is
    // the bottom of the navigation stack and the home screen its first tab.
    auto tabs = std::static_pointer_cast<Tavrillon_MyTabbarViewController>(
        navigation->viewControllers().front());
    return std::static_pointer_cast<Tavrillon_HomeViewController>(tabs->viewControllers()[0]);
  }

  // Lets the health manager's work end and the main queue run what it sent back.
  void settle() {
    // Waiting comes first because the background work posts its answers to the main queue as it
    // ends. Advancing by zero then runs those answers without moving the time; the other way round
    // they would still be queued on return.
    health_testing::waitForQueues();
    advance(0);
  }

  // The events of the home screen, in the order sent, each with its parameters.
  std::vector<std::pair<std::string, core::Value>> homeEvents() const {
    // The filter goes by name, not by sender. The settings screen's connect_apple_show therefore
    // passes it too, and the gear route below has to expect it.
    static const std::set<std::string> names = {
        "first_page_show", "connect_apple_show", "click_connect_apple", "step_show", "click_step",
        "sleep_show",      "click_sleep",        "click_test_start",    "click_cook"};
    std::vector<std::pair<std::string, core::Value>> out;
    for (const auto& e : journal.entries(vendors::Analytics::kJournal)) {
      if (e.call != "logEvent") continue;
      // An entry without a name reads as the empty string, which is not in the set and so is
      // dropped. An event without parameters gets a null value, which is what nullptr stands for
      // in the expected lists.
      const std::string n = e.fields.value("name", "");
      if (names.count(n))
        out.emplace_back(n,
                         e.fields.contains("parameters") ? e.fields["parameters"] : core::Value());
    }
    return out;
  }
  // Takes a count noted earlier and returns what was sent after it: noted 4, now 6, gives the last
  // two. The count is capped at the present size, so the range can be empty but never starts past
  // its end.
  std::vector<std::pair<std::string, core::Value>> eventsSince(std::size_t from) const {
    auto all = homeEvents();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }

  // The flag is sent as the text "1" or "0", not as a boolean, and the comparison with the journal
  // would fail on the other type.
  static core::Value connected(bool on) { return core::Value{{"is_connected", on ? "1" : "0"}}; }
  // The connect card is listed only while the connection is not full, so its events carry "0"
  // here, together with the place they come from.
  static core::Value connectCard() {
    return core::Value{{"position", "home"}, {"is_connected", "0"}};
  }

  // Brings the card's row to the top and lets 0.1 s pass before asking for its cell. The result is
  // null when the kind is not in the list or the cell is of another class. The scroll stays, so a
  // test that depends on the first layout must find its cell another way.
  template <class Cell>
  std::shared_ptr<Cell> card(const Tavrillon_HomeViewController& home, Kind kind) {
    const auto& list = home.qxs_cellListTypes;
    auto at = std::find(list.begin(), list.end(), kind);
    if (at == list.end()) return nullptr;
    views::IndexPath path(0, static_cast<int>(at - list.begin()));
    home.collectionView->scrollToItem(path, views::ScrollPosition::top, false);
    advance(0.1);
    return std::dynamic_pointer_cast<Cell>(home.collectionView->cellForItem(path));
  }

  // Calls the selection handler directly, with no touch involved, so the row need not be on
  // screen. The second that follows lets a push finish before the caller looks at the stack.
  void select(Tavrillon_HomeViewController& home, Kind kind) {
    const auto& list = home.qxs_cellListTypes;
    auto at = std::find(list.begin(), list.end(), kind);
    // A failure here leaves select, not the test that called it, which goes on with nothing
    // selected.
    ASSERT_NE(at, list.end());
    home.didSelectItemAt(*home.collectionView, {0, static_cast<int>(at - list.begin())});
    advance(1);
  }

  // Gives the top screen only when exactly one lies above the tab bar. A stack of one or of three
  // both give null, so a double push fails the callers' checks as well.
  std::shared_ptr<views::ViewController> pushed() const {
    const auto& stack = navigation->viewControllers();
    return stack.size() == 2 ? stack.back() : nullptr;
  }
  // Goes back without the screen's own back action, so it does not stand for a user's back tap.
  // The rating test at the end calls backAction instead.
  void popBack() {
    navigation->popToRootViewController(false);
    advance(1);
  }

  // Puts one record in each of the four caches, enough to switch each card from entry to history.
  // The heart values are ones that tests look for later: 72 bpm, a stress of 37.6 shown as 38, and
  // an HRV of 45. The other three records keep their default values.
  static void plantRecords() {
    auto heart = std::make_shared<Tavrillon_HeartModel_QX>();
    heart->qxs_heart_value = 72;
    heart->qxs_stress_value = 37.6;
    heart->qxs_hrv_value = 45;
    records::RecordCache::standard().append(*heart);
    records::RecordCache::standard().append(Tavrillon_PressureModel_QX());
    records::RecordCache::standard().append(Tavrillon_SugarModel_QX());
    records::RecordCache::standard().append(Tavrillon_BMIModel_QX());
  }

  // Null until showHome runs; the tests that build a controller on their own leave it so.
  std::shared_ptr<views::NavigationController> navigation;
};

TEST_F(HomeScreenTest, TheFirstLoadSendsItsEventsAndListsTheCardsOfTheConnection) {
  struct Case {
    Link link;
    bool fully;
  };
  // Only full access counts as connected. Off, none and partial must all give the longer list and
  // the connect card's event, which makes four events on load against three when full.
  for (const Case c : {Case{Link::off, false}, Case{Link::none, false}, Case{Link::partial, false},
                       Case{Link::full, true}}) {
    SCOPED_TRACE(name(c.link));
    setLink(c.link);
    EXPECT_EQ(isAppleHealthFullyConnected(), c.fully);
    auto home = std::make_shared<Tavrillon_HomeViewController>();
    // Counted before view() is called, because that call is what loads the screen and sends the
    // events.
    const std::size_t before = homeEvents().size();
    home->view();
    std::vector<std::pair<std::string, core::Value>> want = {{"first_page_show", nullptr}};
    // The connect card's event belongs between the page's own and the two metric cards'; the
    // comparison is by order, so it cannot simply be added at the end.
    if (!c.fully) want.emplace_back("connect_apple_show", connectCard());
    want.emplace_back("step_show", connected(c.fully));
    want.emplace_back("sleep_show", connected(c.fully));
    EXPECT_EQ(eventsSince(before), want);
    EXPECT_EQ(home->qxs_cellListTypes, c.fully ? kConnectedList : kNotConnectedList);
    advance(2);  // the tracking request's delay
  }
}

// Not connected, a sync answers at once and the refresh ends under the finger: the rest of a
// held pull must not start it again on every frame.
TEST_F(HomeScreenTest, APullHeldForTwoSecondsIsOneRefresh) {
  setLink(Link::off);
  auto home = showHome();
  // The prompt offered on load lies over the screen and would take the touches meant for the list.
  closeRatingPrompt();
  const std::size_t before = homeEvents().size();
  auto& app = views::Application::shared();
  // Touches are dispatched in window coordinates, so the point is converted from the list's own.
  const views::Point from = home->collectionView->convertPointTo({200, 150}, nullptr);
  app.dispatchTouch(views::TouchPhase::began, 1, from);
  for (int frame = 1; frame <= 120; ++frame) {
    advance(1.0 / 60);
    // The finger goes down 15 points a frame for 30 frames, to 450 points after half a second, and
    // then rests there for the other 90 frames. Those frames still send moves, which is what could
    // start a second refresh.
    app.dispatchTouch(views::TouchPhase::moved, 1,
                      from + views::Point{0, std::min(frame, 30) * 15.0});
    // Settling inside the loop brings the sync's answer in while the finger is still down. Settled
    // only after the release, the refresh would not end during the pull and the case would go
    // untested.
    settle();
  }
  // Released where it was held, so that the end of the touch adds no movement of its own.
  app.dispatchTouch(views::TouchPhase::ended, 1, from + views::Point{0, 450});
  settle();
  advance(1);
  // A refresh rebuilds the list and each rebuild sends this event while not connected, so one
  // event means one refresh.
  EXPECT_EQ(
      eventsSince(before),
      (std::vector<std::pair<std::string, core::Value>>{{"connect_apple_show", connectCard()}}));
  EXPECT_FALSE(home->qxs_healthRefreshControl->isRefreshing());
}

// A finger's drag down the cards and the list's glide after it: every frame, composed from what
// the last frame kept of the list, is the same to the last bit as the screen composed afresh.
TEST_F(HomeScreenTest, EveryFrameOfADragAndItsGlideIsWhatAFreshComposeShows) {
  setLink(Link::off);
  plantRecords();
  auto home = showHome();
  closeRatingPrompt();
  const double scale = views::Screen::main().scale();
  // This compositor lives through the whole loop and may reuse earlier frames, while the fresh one
  // is made anew in each pass and has nothing to reuse. The render before the first touch gives it
  // a frame to start from.
  shell::Compositor compositor;
  compositor.render(scale);
  auto& app = views::Application::shared();
  views::Point finger = home->collectionView->convertPointTo({200, 600}, nullptr);
  app.dispatchTouch(views::TouchPhase::began, 1, finger);
  const double top = home->collectionView->contentOffset().y;
  for (int frame = 0; frame < 90; ++frame) {
    SCOPED_TRACE(frame);
    advance(1.0 / 60);
    // Forty moves of 15 points make a drag of 600 upwards. The finger lifts at frame 40, which
    // leaves 49 frames for the glide.
    if (frame < 40) {
      finger.y -= 15;
      app.dispatchTouch(views::TouchPhase::moved, 1, finger);
    } else if (frame == 40) {
      app.dispatchTouch(views::TouchPhase::ended, 1, finger);
    }
    const gfx::Bitmap& kept = compositor.render(scale);
    shell::Compositor fresh;
    ASSERT_TRUE(views::testing::samePixels(kept, fresh.render(scale)));
  }
  // Shows that the list really travelled. Without it, ninety equal pictures of a list that ignored
  // the touch would pass.
  EXPECT_GT(home->collectionView->contentOffset().y, top + 500);
}

TEST_F(HomeScreenTest, RebuildsSendOnlyTheConnectCardsEventUntilTheListChanges) {
  setLink(Link::off);
  auto home = showHome();
  ASSERT_EQ(home->qxs_cellListTypes, kNotConnectedList);
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::pair<std::string, core::Value>> events;
    const std::vector<Kind>* list;
  };
  // Builds an action that posts later. The manager is looked up when the action runs, not when the
  // table is filled in, so the sender is the one current at that step.
  auto notify = [](const std::string& notification) {
    return [notification] {
      core::NotificationCenter::defaultCenter().post(notification, Manager::shared());
    };
  };
  // The steps share one screen and build on each other: each starts with the list the one before
  // it left. The metric cards' events are expected again only at the two steps where the list
  // changes, and with the new connection's flag.
  const Step steps[] = {
      {"appearing again",
       [&] { home->viewWillAppear(false); },
       {{"connect_apple_show", connectCard()}},
       &kNotConnectedList},
      {"a pull to refresh",
       [&] { home->qxs_refreshHealthData(); },
       {{"connect_apple_show", connectCard()}},
       &kNotConnectedList},
      {"data changed",
       notify(Manager::dataDidChangeNotification()),
       {{"connect_apple_show", connectCard()}},
       &kNotConnectedList},
      {"fully connected",
       [&] {
         // The link changes before the notification goes out, so that the rebuild it causes reads
         // the new state.
         setLink(Link::full);
         notify(Manager::authorizationDidChangeNotification())();
       },
       {{"step_show", connected(true)}, {"sleep_show", connected(true)}},
       &kConnectedList},
      {"connected, appearing again", [&] { home->viewDidAppear(false); }, {}, &kConnectedList},
      {"access partly withdrawn",
       [&] {
         // The same notification left the list alone two steps earlier. It is the state found at
         // the rebuild that decides the list, not which notification arrived.
         setLink(Link::partial);
         notify(Manager::dataDidChangeNotification())();
       },
       {{"connect_apple_show", connectCard()},
        {"step_show", connected(false)},
        {"sleep_show", connected(false)}},
       &kNotConnectedList},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Taken before the action, since some actions could send at once and others only after the
    // hop.
    const std::size_t before = homeEvents().size();
    s.act();
    // Nothing is rebuilt before the main queue runs the hop.
    settle();
    EXPECT_EQ(eventsSince(before), s.events);
    EXPECT_EQ(home->qxs_cellListTypes, *s.list);
    // The collection view must have been reloaded too, not only the controller's list changed.
    EXPECT_EQ(home->collectionView->numberOfItemsInSection(0), static_cast<int>(s.list->size()));
  }
}

TEST_F(HomeScreenTest, EveryCardIsAsWideAsTheColumnAndTheHeartCardTallerByTheBar) {
  setLink(Link::off);
  auto home = showHome();
  auto heart = card<Tavrillon_Home_HeartCell>(*home, Kind::qxs_home_heart);
  ASSERT_TRUE(heart);
  // The width is the 402-point screen less a 16-point margin on each side. The heart card alone
  // adds the navigation bar's height to its own 494.
  EXPECT_EQ(heart->frame().size, (views::Size{370, 494 + navigationBarHeight()}));
  EXPECT_EQ(heart->frame().minX(), 16);
  EXPECT_EQ(home->collectionView->bounds().width(), 402);
  // The last two kinds are in neither list and never get a cell here, so the sizes are asked of
  // the static function instead of being measured on cards.
  const std::pair<Kind, double> heights[] = {
      {Kind::qxs_home_pressure, 357}, {Kind::qxs_home_apple_health, 170},
      {Kind::qxs_home_steps, 154},    {Kind::qxs_home_sleep, 154},
      {Kind::qxs_home_stress, 400},   {Kind::qxs_home_hrv, 400},
      {Kind::qxs_home_food, 425},     {Kind::qxs_home_topic, 425},
      {Kind::qxs_home_sugar, 360},    {Kind::qxs_result_trend, 360}};
  for (const auto& [kind, height] : heights)
    EXPECT_EQ(Tavrillon_HomeViewController::itemSize(kind), (views::Size{370, height}))
        << static_cast<int>(kind);
  auto test = card<Tavrillon_TestCell>(*home, Kind::qxs_home_topic);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->qxs_titleLabel->text(), "Depression test");
  EXPECT_EQ(test->qxs_types, (std::vector<Tavrillon_TestType>{Tavrillon_TestType::Depression,
                                                              Tavrillon_TestType::Elderly_people}));
}

TEST_F(HomeScreenTest, CardsShowTheNewestRecordsAsTheyWereWhenTheScreenAppeared) {
  setLink(Link::off);
  auto home = showHome();
  EXPECT_EQ(card<Tavrillon_Home_HeartCell>(*home, Kind::qxs_home_heart)->qxs_valueLabel->text(),
            "--bpm");
  EXPECT_FALSE(
      card<Tavrillon_Home_ParamCell>(*home, Kind::qxs_home_stress)->qxs_notDataView->isHidden());
  // The pressure record is appended after the planted one, which makes it the newest: the card has
  // to show 131/85 and not the default values beneath it.
  plantRecords();
  auto pressure = std::make_shared<Tavrillon_PressureModel_QX>();
  pressure->qxs_sysValue = 131;
  pressure->qxs_diaValue = 85;
  records::RecordCache::standard().append(*pressure);
  // Appending alone is not expected to change the cards; appearing again is what makes the screen
  // read the records.
  home->viewWillAppear(false);
  advance(0.1);
  EXPECT_EQ(card<Tavrillon_Home_HeartCell>(*home, Kind::qxs_home_heart)->qxs_valueLabel->text(),
            "72bpm");
  EXPECT_EQ(card<Tavrillon_Home_HealthCell>(*home, Kind::qxs_home_pressure)
                ->qxs_pressureValueLabel->text(),
            "131/85 mmHg");
  auto stress = card<Tavrillon_Home_ParamCell>(*home, Kind::qxs_home_stress);
  EXPECT_EQ(stress->qxs_titleLabel->text(), "Stress");
  // Rounded to the nearest whole number: 37.6 gives 38, where cutting off the decimals would give
  // 37.
  EXPECT_EQ(stress->qxs_valueLabel->text(), "38");
  auto hrv = card<Tavrillon_Home_ParamCell>(*home, Kind::qxs_home_hrv);
  EXPECT_EQ(hrv->qxs_valueLabel->text(), "45");
  auto steps = card<Tavrillon_HomeHealthMetricCell>(*home, Kind::qxs_home_steps);
  ASSERT_TRUE(steps);
  EXPECT_EQ(steps->titleLabel->text(), "Steps");
  // With no link the metric card keeps its title but shows its locked view.
  EXPECT_FALSE(steps->lockedView->isHidden());
  EXPECT_EQ(card<Tavrillon_HomeHealthMetricCell>(*home, Kind::qxs_home_sleep)->titleLabel->text(),
            "Sleep");
}

// What a tap on a card or a card's control leads to.
struct Route {
  // Used as the trace label, so a failure names its route.
  const char* name;
  // Whether the four caches must hold records or be empty while the route runs.
  bool records;
  Link link;
  // Does the tap or calls the closure, and lets enough time pass for a push to finish.
  std::function<void(Tavrillon_HomeViewController&)> act;
  // Compared with the class name of the screen on top.
  const char* opens;  // "" for nothing
  // Checks what the opened screen was given; not called when nothing is to open.
  std::function<void(const views::ViewController&)> inputs;
  // The complete list expected between the action and the check, including what the opened screen
  // sends as it appears.
  std::vector<std::pair<std::string, core::Value>> events;
};

// Turns a check on one screen class into one that takes the base class, so that routes to
// different screens fit in one table. A screen of another class fails with its name and returns
// before the typed check, which can thus rely on its argument.
template <class Screen>
std::function<void(const views::ViewController&)> expectInputs(
    std::function<void(const Screen&)> check) {
  return [check](const views::ViewController& screen) {
    auto* s = dynamic_cast<const Screen*>(&screen);
    ASSERT_TRUE(s) << screen.className();
    check(*s);
  };
}

auto history(Result type) {
  return expectInputs<Tavrillon_HistoryListViewController>(
      [type](const auto& s) { EXPECT_EQ(s.qxs_type, type); });
}
// Stress and HRV without records lead here as well, so all these routes share the same source and
// the same unset score flag.
auto measuringFromHome() {
  return expectInputs<Tavrillon_AddHeartViewController>([](const auto& s) {
    EXPECT_EQ(s.qxs_source, "home");
    EXPECT_FALSE(s.qxs_heartScore);
  });
}
// The 72 is the planted heart record, which proves that the stored model was handed over. The
// source is empty here, unlike the measuring screen's "home".
auto result(Result type) {
  return expectInputs<Tavrillon_HeartResultViewController>([type](const auto& s) {
    EXPECT_EQ(s.qxs_type, type);
    ASSERT_TRUE(s.qxs_myHeartModel);
    EXPECT_EQ(s.qxs_myHeartModel->qxs_heart_value, 72);
    EXPECT_EQ(s.qxs_source, "");
  });
}
// The recipe page of the content site at `base`, titled as the food table says.
auto foodPage(const std::string& base, const char* title, const char* path) {
  // Captured by value because the check runs long after this call returns: the base address is
  // copied, and the two pointers refer to string literals.
  return expectInputs<Tavrillon_FoodViewController>([=](const auto& s) {
    EXPECT_EQ(s.title(), title);
    EXPECT_EQ(s.qxs_adressString, base + path);
  });
}
auto selfTest(Tavrillon_TestType type) {
  return expectInputs<Tavrillon_DoTestViewController>(
      [type](const auto& s) { EXPECT_EQ(s.type, type); });
}

TEST_F(HomeScreenTest, TapsAndClosuresOpenTheirScreensWithTheirInputs) {
  auto tapCard = [this](Kind kind) {
    return [this, kind](Tavrillon_HomeViewController& home) { select(home, kind); };
  };
  // The pointer to member picks which of the card's closures to call. The cell is looked up when
  // the route runs, since the list is rebuilt between the filling of the table and each route.
  auto healthBlock = [this](std::function<void()> Tavrillon_Home_HealthCell::*block) {
    return [this, block](Tavrillon_HomeViewController& home) {
      auto cell = card<Tavrillon_Home_HealthCell>(home, Kind::qxs_home_pressure);
      ((*cell).*block)();
      advance(1);
    };
  };
  auto heartBlock = [this](std::function<void()> Tavrillon_Home_HeartCell::*block) {
    return [this, block](Tavrillon_HomeViewController& home) {
      auto cell = card<Tavrillon_Home_HeartCell>(home, Kind::qxs_home_heart);
      ((*cell).*block)();
      advance(1);
    };
  };
  // Passes the food straight to the card's closure, so the carousel's position and timer play no
  // part. The real button is tapped in a later test.
  auto chooseFood = [this](Tavrillon_FoodModel food) {
    return [this, food](Tavrillon_HomeViewController& home) {
      card<Tavrillon_Home_FoodCell>(home, Kind::qxs_home_food)->qxs_mainBtnClickBlock(food);
      advance(1);
    };
  };
  // The recipe pages are asked of a loopback content site.
  net::testing::LoopbackServer site;
  // Written before any recipe page opens, so the addresses are formed from this site. No page is
  // registered on it: the routes check the address asked for, not the content.
  writeSettings({{kWebSiteBaseURLSetting, site.baseURL()}});
  const std::string base = site.baseURL();
  const std::vector<std::pair<std::string, core::Value>> cook = {{"click_cook", nullptr}};
  auto chooseTest = [this](Tavrillon_TestType type) {
    return [this, type](Tavrillon_HomeViewController& home) {
      card<Tavrillon_TestCell>(home, Kind::qxs_home_topic)->qxs_didSelectBlock(type);
      advance(1);
    };
  };
  using H = Tavrillon_Home_HealthCell;
  // For screens where the class name is all that is checked.
  const auto none = [](const views::ViewController&) {};
  // Routes may stand in any order: the loop adds or clears records and sets the link before each
  // one.
  const Route routes[] = {
      {"heart card, no record",
       false,
       Link::off,
       tapCard(Kind::qxs_home_heart),
       "Tavrillon_AddHeartViewController",
       measuringFromHome(),
       {}},
      {"heart card, records",
       true,
       Link::off,
       tapCard(Kind::qxs_home_heart),
       "Tavrillon_HistoryListViewController",
       history(Result::heart),
       {}},
      {"heart picture",
       true,
       Link::off,
       heartBlock(&Tavrillon_Home_HeartCell::qxs_go_addBtnBlock),
       "Tavrillon_AddHeartViewController",
       measuringFromHome(),
       {}},
      {"gear",
       false,
       Link::off,
       heartBlock(&Tavrillon_Home_HeartCell::qxs_go_setBtnBlock),
       "Tavrillon_SettingViewController",
       none,
       // The settings screen's own, as it appears.
       {{"connect_apple_show", core::Value{{"position", "setting"}, {"is_connected", "0"}}}}},
      {"health card, no record",
       false,
       Link::off,
       tapCard(Kind::qxs_home_pressure),
       "Tavrillon_AddPressureViewController",
       none,
       {}},
      {"health card, records",
       true,
       Link::off,
       tapCard(Kind::qxs_home_pressure),
       "Tavrillon_HistoryListViewController",
       history(Result::pressure),
       {}},
      {"add pressure",
       true,
       Link::off,
       healthBlock(&H::qxs_addPressureBlock),
       "Tavrillon_AddPressureViewController",
       none,
       {}},
      {"add sugar",
       true,
       Link::off,
       healthBlock(&H::qxs_addSugarBlock),
       "Tavrillon_AddSugarViewController",
       none,
       {}},
      {"add BMI",
       true,
       Link::off,
       healthBlock(&H::qxs_addBMIBlock),
       "Tavrillon_AddBMIViewController",
       none,
       {}},
      {"pressure tile, no record",
       false,
       Link::off,
       healthBlock(&H::qxs_toPressureBlock),
       "Tavrillon_AddPressureViewController",
       none,
       {}},
      {"sugar tile, no record",
       false,
       Link::off,
       healthBlock(&H::qxs_toSugarBlock),
       "Tavrillon_AddSugarViewController",
       none,
       {}},
      {"BMI tile, no record",
       false,
       Link::off,
       healthBlock(&H::qxs_toBMIBlock),
       "Tavrillon_AddBMIViewController",
       none,
       {}},
      {"sugar tile, records",
       true,
       Link::off,
       healthBlock(&H::qxs_toSugarBlock),
       "Tavrillon_HistoryListViewController",
       history(Result::sugar),
       {}},
      {"BMI tile, records",
       true,
       Link::off,
       healthBlock(&H::qxs_toBMIBlock),
       "Tavrillon_HistoryListViewController",
       history(Result::bmi),
       {}},
      {"connect card, off",
       false,
       Link::off,
       tapCard(Kind::qxs_home_apple_health),
       "Tavrillon_AppleHealthAuthorizationViewController",
       none,
       {{"click_connect_apple", connectCard()}}},
      {"connect card, partial",
       false,
       Link::partial,
       tapCard(Kind::qxs_home_apple_health),
       "Tavrillon_AppleHealthSettingsGuideViewController",
       none,
       {{"click_connect_apple", connectCard()}}},
      {"steps, off",
       false,
       Link::off,
       tapCard(Kind::qxs_home_steps),
       "Tavrillon_AppleHealthAuthorizationViewController",
       none,
       {{"click_step", connected(false)}}},
      {"sleep, none",
       false,
       Link::none,
       tapCard(Kind::qxs_home_sleep),
       "Tavrillon_AppleHealthSettingsGuideViewController",
       none,
       {{"click_sleep", connected(false)}}},
      {"steps, partial",
       false,
       Link::partial,
       tapCard(Kind::qxs_home_steps),
       "Tavrillon_AppleHealthSettingsGuideViewController",
       none,
       {{"click_step", connected(false)}}},
      {"steps, full",
       false,
       Link::full,
       tapCard(Kind::qxs_home_steps),
       "Tavrillon_StepDetailViewController",
       none,
       {{"click_step", connected(true)}}},
      {"sleep, full",
       false,
       Link::full,
       tapCard(Kind::qxs_home_sleep),
       "Tavrillon_SleepDetailViewController",
       none,
       {{"click_sleep", connected(true)}}},
      {"stress, no record",
       false,
       Link::off,
       tapCard(Kind::qxs_home_stress),
       "Tavrillon_AddHeartViewController",
       measuringFromHome(),
       {}},
      {"HRV, no record",
       false,
       Link::off,
       tapCard(Kind::qxs_home_hrv),
       "Tavrillon_AddHeartViewController",
       measuringFromHome(),
       {}},
      {"stress, records",
       true,
       Link::off,
       tapCard(Kind::qxs_home_stress),
       "Tavrillon_HeartResultViewController",
       result(Result::stress),
       {}},
      {"HRV, records",
       true,
       Link::off,
       tapCard(Kind::qxs_home_hrv),
       "Tavrillon_HeartResultViewController",
       result(Result::hrv),
       {}},
      {"food card", false, Link::off, tapCard(Kind::qxs_home_food), "", none, {}},
      {"salmon", false, Link::off, chooseFood(Tavrillon_FoodModel::Salmon),
       "Tavrillon_FoodViewController", foodPage(base, "Salmon", "/Salmon"), cook},
      {"sweet potatoes", false, Link::off, chooseFood(Tavrillon_FoodModel::Sweet_Potatoes),
       "Tavrillon_FoodViewController", foodPage(base, "Sweet Potatoes", "/Sweet%20Potato"), cook},
      {"wholemeal bread", true, Link::full, chooseFood(Tavrillon_FoodModel::Wholemeal_Bread),
       "Tavrillon_FoodViewController", foodPage(base, "Wholemeal Bread", "/Oatmeal%20Bread"), cook},
      {"self-test card", false, Link::off, tapCard(Kind::qxs_home_topic), "", none, {}},
      {"a self-test",
       false,
       Link::off,
       chooseTest(Tavrillon_TestType::Elderly_people),
       "Tavrillon_DoTestViewController",
       selfTest(Tavrillon_TestType::Elderly_people),
       {{"click_test_start", core::Value{{"title", "Depression Self-Test for Older Adults"}}}}},
  };
  // Records and connection are set before the screen appears.
  setLink(Link::off);
  // One screen serves all the routes, so a route that opens something must be popped before the
  // next begins, or pushed would find the stack too deep.
  auto home = showHome();
  bool planted = false;
  for (const auto& r : routes) {
    SCOPED_TRACE(r.name);
    // Records are planted only on the change from empty to filled and removed only on the change
    // back. Neighbouring routes with the same need share them instead of piling up copies.
    if (r.records && !planted) {
      plantRecords();
      planted = true;
    } else if (!r.records && planted) {
      // Removes the stored lists by key, one for each kind of record that plantRecords adds.
      for (const char* key : {"qxs_myCache_heart_json", "qxs_myCache_pressure_json",
                              "qxs_myCache_sugar_json", "qxs_myCache_bmi_json"})
        core::UserDefaults::standard()->removeObjectForKey(key);
      planted = false;
    }
    // The order matters: link, appearance, settling, then the count. The rebuild sends the connect
    // card's event, and it has to fall before the count so that it is not taken for the route's
    // own.
    setLink(r.link);
    home->viewWillAppear(false);
    settle();
    const std::size_t before = homeEvents().size();
    r.act(*home);
    // Compared before going back, because the home screen's return can send events of its own.
    EXPECT_EQ(eventsSince(before), r.events);
    auto top = pushed();
    if (*r.opens == '\0') {
      // The message is built only when the check fails, that is when there is a screen to name; a
      // null pointer is not followed on success.
      EXPECT_FALSE(top) << top->className();
      continue;
    }
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->className(), r.opens);
    r.inputs(*top);
    popBack();
  }
}

// Sees what the home screen had sent by the time a screen is about to be shown.
class ShowRecorder : public views::NavigationControllerDelegate {
 public:
  // May be left empty; the delegate then ignores what is shown.
  std::function<void(views::ViewController&)> onShow;
  void willShowViewController(views::NavigationController&, views::ViewController& controller,
                              bool) override {
    if (onShow) onShow(controller);
  }
};

// A real finger on the card's "How to Cook": the event is out before the recipe page is pushed,
// and the page is the food the carousel last moved to.
TEST_F(HomeScreenTest, HowToCookSendsItsEventBeforeThePageOfTheCarouselsFoodIsPushed) {
  net::testing::LoopbackServer site;
  writeSettings({{kWebSiteBaseURLSetting, site.baseURL()}});
  setLink(Link::off);
  auto home = showHome();
  closeRatingPrompt();
  auto cell = card<Tavrillon_Home_FoodCell>(*home, Kind::qxs_home_food);
  ASSERT_TRUE(cell);
  // Just past a step of the carousel, so that none comes during the tap.
  const int shown = cell->index;
  // Up to 40 steps of 0.05 s make 2 s, longer than the carousel's 1.5 s between moves, so one
  // change must come. Stopping within 0.05 s of it leaves well over a second for the tap.
  for (int i = 0; i < 40 && cell->index == shown; ++i) advance(0.05);
  ASSERT_NE(cell->index, shown);
  // Read before the tap: by the time the page is checked the carousel may have moved on.
  const Tavrillon_FoodModel food = cell->qxs_type_eatArr[static_cast<std::size_t>(cell->index)];

  auto recorder = std::make_shared<ShowRecorder>();
  const std::size_t before = homeEvents().size();
  // A copy taken at the moment the page is about to show. Looking at the journal only afterwards
  // could not tell whether the event came before or after the push.
  std::vector<std::pair<std::string, core::Value>> sentBeforePush;
  int foodPagesShown = 0;
  recorder->onShow = [&](views::ViewController& controller) {
    // Other screens the navigation controller shows are passed over, so the count is of recipe
    // pages alone.
    if (!dynamic_cast<Tavrillon_FoodViewController*>(&controller)) return;
    ++foodPagesShown;
    sentBeforePush = eventsSince(before);
  };
  navigation->delegate = recorder;
  tap(*cell->qxs_mainBtn);
  advance(1);
  EXPECT_EQ(foodPagesShown, 1);
  EXPECT_EQ(sentBeforePush,
            (std::vector<std::pair<std::string, core::Value>>{{"click_cook", nullptr}}));
  auto page = std::dynamic_pointer_cast<Tavrillon_FoodViewController>(pushed());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), std::string(foodPageTitle(food)));
  EXPECT_EQ(page->qxs_adressString, contentSiteAddress(foodPagePath(food)));
  // A prefix check on the loopback address. The line above compares two results of the same
  // address code, which would also agree if the setting had not been taken up.
  EXPECT_EQ(page->qxs_adressString.rfind(site.baseURL() + "/", 0), 0u);
  // The recorder's closure refers to locals of this test, while the navigation controller is a
  // fixture member and outlives them.
  navigation->delegate.reset();
}

TEST_F(HomeScreenTest, ConnectedAndFullTheConnectCardIsGoneAndItsTapWouldOpenNothing) {
  setLink(Link::full);
  auto home = showHome();
  EXPECT_EQ(home->qxs_cellListTypes, kConnectedList);
  // Were its row still there, a tap would send its event and open nothing.
  home->qxs_cellListTypes.insert(home->qxs_cellListTypes.begin() + 2, Kind::qxs_home_apple_health);
  const std::size_t before = homeEvents().size();
  // Row 2 is where the kind was just inserted. Only the controller's list was changed and the
  // collection view knows nothing of it, so the handler is called directly instead of through a
  // cell.
  home->didSelectItemAt(*home->collectionView, {0, 2});
  advance(1);
  EXPECT_EQ(
      eventsSince(before),
      (std::vector<std::pair<std::string, core::Value>>{{"click_connect_apple", connectCard()}}));
  EXPECT_FALSE(pushed());
}

TEST_F(HomeScreenTest, ARealTapOnTheHealthCardsTitleOpensTheEntryAndTheAddIconsTheirs) {
  setLink(Link::off);
  auto home = showHome();
  closeRatingPrompt();
  // As the screen first shows it: the card's top below the heart card.
  std::shared_ptr<Tavrillon_Home_HealthCell> cell;
  // Searches the visible cells rather than calling card, which would scroll the row to the top and
  // lose the first layout this test is about.
  for (const auto& c : home->collectionView->visibleCells())
    if (auto health = std::dynamic_pointer_cast<Tavrillon_Home_HealthCell>(c)) cell = health;
  ASSERT_TRUE(cell);
  const auto frame = cell->convertRectTo(cell->bounds(), nullptr);
  // The touch point, 25 points below the card's top, has to stay clear of the window's lowest 100
  // points.
  ASSERT_LT(frame.minY() + 25, main->bounds().height() - 100);
  // The card's title, on no tile.
  const views::Point title{frame.minX() + 200, frame.minY() + 25};
  auto& app = views::Application::shared();
  app.dispatchTouch(views::TouchPhase::began, 1, title);
  // A short press without movement, so that it counts as a tap and not as a drag of the list.
  advance(0.05);
  app.dispatchTouch(views::TouchPhase::ended, 1, title);
  advance(1);
  ASSERT_TRUE(pushed());
  EXPECT_STREQ(pushed()->className(), "Tavrillon_AddPressureViewController");
  popBack();
  // Fetched again because the screen has appeared anew, and this time scrolled to the top so that
  // the add icon is within reach of a real tap.
  cell = card<Tavrillon_Home_HealthCell>(*home, Kind::qxs_home_pressure);
  tap(*cell->sugarAddButton);
  advance(1);
  ASSERT_TRUE(pushed());
  EXPECT_STREQ(pushed()->className(), "Tavrillon_AddSugarViewController");
}

TEST_F(HomeScreenTest, WithoutANavigationControllerEventsAreSentAndNothingIsPushed) {
  setLink(Link::off);
  auto home = std::make_shared<Tavrillon_HomeViewController>();
  // No container shows this screen, so the test itself loads it, tells it that it appears and
  // gives it the phone's size. Without a frame the list would lay out no cells and the food card
  // could not be found.
  home->view();
  home->viewWillAppear(false);
  home->view()->setFrame({0, 0, 402, 874});
  home->view()->layoutIfNeeded();
  const std::size_t before = homeEvents().size();
  // Five cards are selected but only three have a tap event. The heart and stress cards would just
  // open a screen, so here they leave no trace.
  for (const Kind kind : {Kind::qxs_home_heart, Kind::qxs_home_apple_health, Kind::qxs_home_steps,
                          Kind::qxs_home_sleep, Kind::qxs_home_stress})
    select(*home, kind);
  home->startSelfTest(Tavrillon_TestType::Depression);
  card<Tavrillon_Home_FoodCell>(*home, Kind::qxs_home_food)
      ->qxs_mainBtnClickBlock(Tavrillon_FoodModel::Salmon);
  advance(1);
  EXPECT_EQ(eventsSince(before),
            (std::vector<std::pair<std::string, core::Value>>{
                {"click_connect_apple", connectCard()},
                {"click_step", connected(false)},
                {"click_sleep", connected(false)},
                {"click_test_start", core::Value{{"title", "Depression Self-Assessment"}}},
                {"click_cook", nullptr}}));
  // Confirms the premise: there was nothing to push onto, so getting this far also shows that the
  // missing controller was tolerated.
  EXPECT_FALSE(home->navigationController());
}

TEST_F(HomeScreenTest, WorkArrivingAfterTheScreenIsGoneDoesNothing) {
  setLink(Link::off);
  auto home = std::make_shared<Tavrillon_HomeViewController>();
  home->view();
  home->view()->setFrame({0, 0, 402, 874});
  home->view()->layoutIfNeeded();
  home->viewWillAppear(false);
  home->view()->layoutIfNeeded();
  // Copies of the cards' closures, which outlive the cells and the screen and are called once both
  // are gone.
  std::function<void(Tavrillon_TestType)> choose;
  std::function<void(Tavrillon_FoodModel)> cook;
  std::function<void()> measure;
  for (const auto& c : home->collectionView->visibleCells()) {
    if (auto heart = std::dynamic_pointer_cast<Tavrillon_Home_HeartCell>(c))
      measure = heart->qxs_go_addBtnBlock;
  }
  // The food card at the top, the self-tests below it.
  home->collectionView->scrollToItem({0, static_cast<int>(home->qxs_cellListTypes.size()) - 2},
                                     views::ScrollPosition::top, false);
  home->view()->layoutIfNeeded();
  // The row scrolled to is the last but one: with nine cards, 9 - 2 = 7, the food card. The heart
  // card's closure had to be copied before this scroll took it out of view.
  for (const auto& c : home->collectionView->visibleCells()) {
    if (auto test = std::dynamic_pointer_cast<Tavrillon_TestCell>(c))
      choose = test->qxs_didSelectBlock;
    if (auto food = std::dynamic_pointer_cast<Tavrillon_Home_FoodCell>(c))
      cook = food->qxs_mainBtnClickBlock;
  }
  // An empty closure would throw when called, and one not found would mean that nothing was
  // tested.
  ASSERT_TRUE(choose);
  ASSERT_TRUE(cook);
  ASSERT_TRUE(measure);

  // A sync answered at once (not connected) and both notifications, all before the main queue
  // runs; then the screen goes.
  home->qxs_refreshHealthData();
  core::NotificationCenter::defaultCenter().post(Manager::dataDidChangeNotification(),
                                                 Manager::shared());
  core::NotificationCenter::defaultCenter().post(Manager::authorizationDidChangeNotification(),
                                                 Manager::shared());
  // Counted after the work was queued but before any of it ran, so anything a late hop sends would
  // show up.
  const std::size_t before = homeEvents().size();
  std::weak_ptr<Tavrillon_HomeViewController> gone = home;
  home.reset();
  // Also shows that neither the queued work nor the copied closures own the screen; a strong hold
  // in any of them would keep it alive here.
  ASSERT_TRUE(gone.expired());
  // Runs what was queued while the screen lived. The notification posted next covers the other
  // case, one that is sent when the screen is already gone.
  settle();
  core::NotificationCenter::defaultCenter().post(Manager::dataDidChangeNotification(),
                                                 Manager::shared());
  choose(Tavrillon_TestType::Depression);
  cook(Tavrillon_FoodModel::Salmon);
  measure();
  settle();
  EXPECT_EQ(eventsSince(before).size(), 0u);
}

TEST_F(HomeScreenTest, LoadingOffersTheRatingPromptOnTheMainWindowUnlessSwitchedOffOrRated) {
  struct Case {
    const char* name;
    // The missing configuration and the switch turned on give the same result; only an explicit
    // false holds the prompt back.
    std::optional<bool> rateSwitch;  // nullopt: no server configuration loaded yet
    bool rated;
    // False empties the state's window list, leaving the prompt no window to be put on.
    bool windows;
    bool shown;
  };
  const Case cases[] = {
      {"no configuration", std::nullopt, false, true, true},
      {"switch on", true, false, true, true},
      {"switch off", false, false, true, false},
      {"already rated", std::nullopt, true, true, false},
      {"no window", std::nullopt, false, false, false},
  };
  setLink(Link::off);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the screen loads, because loading is what decides on the prompt.
    rating_testing::setRatingConditions(c.rateSwitch, c.rated);
    // Two windows are given so that the checks can tell the first from the second: the prompt may
    // appear on main only.
    state()->qxs_windows =
        c.windows ? std::vector{main, overlay} : std::vector<std::shared_ptr<views::Window>>{};
    auto home = std::make_shared<Tavrillon_HomeViewController>();
    home->view();
    advance(2);
    EXPECT_EQ(ratingPrompts(main).size(), c.shown ? 1u : 0u);
    EXPECT_TRUE(ratingPrompts(overlay).empty());
    // The main window is shared by the cases, so a prompt left on it would be counted in the next
    // one.
    for (const auto& p : ratingPrompts(main)) p->removeFromSuperview();
  }
}

TEST_F(HomeScreenTest, ThePromptOfTheLoadCoversTheTabBarAndComesBackOnlyAtTheSecondCountedBack) {
  // Has to be stored before the screen is shown, since the load already offers the prompt.
  Tavrillon_Key_QX::coldCountKey.set(2);
  setLink(Link::off);
  auto home = showHome();
  ASSERT_EQ(ratingPrompts(main).size(), 1u);
  EXPECT_TRUE(shows("Rating us"));

  // A tap on the dim closes the prompt and stores nothing.
  closeRatingPrompt();
  EXPECT_TRUE(ratingPrompts(main).empty());
  EXPECT_FALSE(Tavrillon_Key_QX::isAppScore());
  // Closing the prompt is not a counted back navigation, so the loop below starts from zero.
  EXPECT_EQ(state()->qxs_AppMyScore_backCount, 0);

  // Two counted back navigations: the second offers the prompt again, once.
  for (int back = 1; back <= 2; ++back) {
    SCOPED_TRACE(back);
    // With the link off, the steps card opens the authorization screen, which has the base class's
    // back action.
    select(*home, Kind::qxs_home_steps);
    auto screen = std::dynamic_pointer_cast<Tavrillon_BaseViewController>(pushed());
    ASSERT_TRUE(screen);
    // Leaves through the screen's own back action, which does the counting. After the first the
    // count is 1 and no prompt shows; the second brings exactly one.
    screen->backAction();
    advance(1);
    EXPECT_EQ(ratingPrompts(main).size(), back == 2 ? 1u : 0u);
  }
}

}  // namespace
