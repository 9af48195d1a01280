/*
 * Drives the test tab through its view tree: a fixture shows the tab, a test scrolls it, taps a
 * tile or calls a handler directly, lets time advance, and then compares the visible cells, the
 * navigation stack and the reported events. Records and the card layout are stored before the tab
 * is shown when its first load should see them. Only rows on screen can be read, so a test scrolls
 * to a row before checking it. The choice of a heart-age record and the row heights are static
 * functions, checked without showing a tab.
 */
#include "selftests/test_view_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "basics/key.h"
#include "measure/add_heart_view_controller.h"
#include "platform/camera/authorization.h"
#include "platform/views/screen.h"
#include "platform/views/testing/view_tree.h"
#include "records/heart_assessment.h"
#include "records/record_cache.h"
#include "results/heart_age_cell.h"
#include "results/heart_result_age_cell.h"
#include "results/heart_result_view_controller.h"
#include "results/heart_score_cell.h"
#include "selftests/do_test_view_controller.h"
#include "selftests/test_cell.h"
#include "selftests/test_heart_age_view_controller.h"
#include "selftests/test_item_cell.h"
#include "tests/basics/phone.h"
#include "tests/measure/entry_fixture.h"
#include "tests/selftests/self_test_fixture.h"

namespace {

// The cells of one kind that `view` shows, ordered by `edge` of their frames.
template <class Cell>
std::vector<std::shared_ptr<Cell>> shownCells(const views::CollectionView& view,
                                              double (views::Rect::*edge)() const) {
  // Cells of another kind fail the dynamic cast and are skipped, so a list that mixes heart cards
  // and tile groups yields just the kind asked for.
  std::vector<std::shared_ptr<Cell>> out;
  for (const auto& c : view.visibleCells())
    if (auto cell = std::dynamic_pointer_cast<Cell>(c)) out.push_back(cell);
  // The order of visibleCells() is not relied on: sorting by the edge makes index 0 the topmost
  // row or the leftmost tile.
  std::sort(out.begin(), out.end(), [edge](const auto& a, const auto& b) {
    return (a->frame().*edge)() < (b->frame().*edge)();
  });
  return out;
}
// The tile group rows of the tab on screen, top to bottom.
std::vector<std::shared_ptr<Tavrillon_TestCell>> groupsOf(const Tavrillon_TestViewController& tab) {
  return shownCells<Tavrillon_TestCell>(*tab.collectionView, &views::Rect::minY);
}
// A group's tiles, left to right.
std::vector<std::shared_ptr<Tavrillon_TestItemCell>> tilesOf(const Tavrillon_TestCell& g) {
  return shownCells<Tavrillon_TestItemCell>(*g.qxs_collectionView, &views::Rect::minX);
}

class TestTabTest : public selftest_testing::SelfTestFixture {
 protected:
  std::vector<std::shared_ptr<Tavrillon_TestCell>> groups() { return groupsOf(*tab); }
  static std::vector<std::shared_ptr<Tavrillon_TestItemCell>> tiles(const Tavrillon_TestCell& g) {
    return tilesOf(g);
  }
  static std::vector<std::string> tileTitles(const Tavrillon_TestCell& g) {
    std::vector<std::string> out;
    for (const auto& t : tiles(g)) out.push_back(t->qxs_titleLabel->text());
    return out;
  }
  // Scrolls the tab in small steps, as a finger does.
  void scrollTo(double y) {
    // From 0 to 40 this sets 15, 30 and 40, the last step being clamped to the target. It only
    // moves down: a y no greater than the current offset leaves the list where it is.
    for (double at = tab->collectionView->contentOffset().y; at < y; at += 15) {
      tab->collectionView->setContentOffset({0, std::min(at + 15, y)});
      advance(1.0 / 60);
    }
    advance(0.2);
  }

  // Runs while the fixture is constructed, so the tab is already loaded when a test body starts. A
  // test that must prepare the phone, records or layout first needs a fixture that leaves
  // showTestTab() to the body.
  std::shared_ptr<Tavrillon_TestViewController> tab = showTestTab();
  // The tile groups begin below the heart-age start card and the heart-score card.
  static constexpr double kGroupsTop = 499 + 20 + 420 + 20;
};

TEST_F(TestTabTest, LoadingTitlesTheTabReportsItOnceAndListsFourGroups) {
  scrollTo(kGroupsTop);
  EXPECT_EQ(tab->titleLabel->text(), "Test");
  EXPECT_EQ(eventParameters("test_page_show").size(), 1u);
  EXPECT_FALSE(tab->qxs_myNav);  // the root of its stack

  auto shown = groups();
  // Only rows on screen are counted, so this asks for the two groups compared below and not for
  // the full list.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0]->frame().size, (views::Size{370, 425}));
  EXPECT_EQ(shown[0]->qxs_titleLabel->text(), "Depression test");
  EXPECT_EQ(tileTitles(*shown[0]),
            (std::vector<std::string>{"Depression Self-Assessment",
                                      "Depression Self-Test for Older Adults"}));
  EXPECT_EQ(shown[1]->qxs_titleLabel->text(), "Insomnia test");
  EXPECT_EQ(shown[1]->frame().minY() - shown[0]->frame().maxY(), 20);

  // Coming back to the tab rebuilds it, without a second page event.
  tabs->setSelectedIndex(2);
  advance(0.5);
  tabs->setSelectedIndex(1);
  advance(0.5);
  EXPECT_EQ(eventParameters("test_page_show").size(), 1u);
  // groups() is called afresh because a rebuilt tab may show other cells than those held in
  // `shown`.
  EXPECT_EQ(groups().front()->qxs_titleLabel->text(), "Depression test");
}

TEST_F(TestTabTest, AGroupOfOneHasAWideTileAndEveryRowKeepsItsTilesWhenScrolledIn) {
  scrollTo(kGroupsTop);
  auto shown = groups();
  ASSERT_GE(shown.size(), 2u);
  // Two tiles of 292 do not fit side by side in a row 370 wide, so the second one is partly cut
  // off; a single tile gets 338.
  for (const auto& t : tiles(*shown[0])) EXPECT_EQ(t->frame().size, (views::Size{292, 406}));
  ASSERT_EQ(tiles(*shown[1]).size(), 1u);
  EXPECT_EQ(tiles(*shown[1])[0]->frame().size, (views::Size{338, 406}));
  EXPECT_EQ(tiles(*shown[1])[0]->qxs_statusView->qxs_titleLB->text(), "Insomnia");

  // Rows that come into view reuse the rows that left; each shows its own tiles.
  scrollTo(kGroupsTop + 900);
  // At this offset, 1859, the first group is gone: its row spans 959 to 1384.
  shown = groups();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()->qxs_titleLabel->text(), "Anxiety disorder self-assessment");
  EXPECT_EQ(tileTitles(*shown.back()), (std::vector<std::string>{"Self-Rating Anxiety Scale (SAS)",
                                                                 "Social Anxiety Self-Test"}));
  // A reused row that failed to load its own tiles could show up here as an empty list under its
  // group title.
  for (const auto& g : shown) EXPECT_FALSE(tileTitles(*g).empty()) << g->qxs_titleLabel->text();
}

// The tab on each phone: every group title and tile title is whole, shrunk where it must be.
class TestTabTitles : public selftest_testing::SelfTestFixture,
                      public ::testing::WithParamInterface<const char*> {
 protected:
  // The base fixture already exists when the phone changes, so `main` is given the new screen
  // bounds by hand before a test shows the tab. Showing the tab earlier would lay it out for the
  // previous phone.
  TestTabTitles() {
    app_testing::usePhone(GetParam());
    main->setFrame(views::Screen::main().bounds());
    advance(0);
  }
  // Puts the phone back so that the choice does not carry over into tests that run later in the
  // same process.
  ~TestTabTitles() override { app_testing::resetPhone(); }
};

TEST_P(TestTabTitles, GroupAndTileTitlesAreWholeOnBothPhones) {
  auto tab = showTestTab();
  auto& list = *tab->collectionView;
  std::set<std::string> seen;
  // The greatest offset the list can rest at. Content shorter than the list gives a negative
  // value, and the loop then stops after one pass.
  const double end = list.contentSize().height - list.bounds().height();
  // The end test sits at the bottom of the loop so that the last offset is checked too: with an
  // end of 40 the loop visits 0, 15, 30 and 40.
  for (double y = 0;; y = std::min(y + 15, end)) {
    list.setContentOffset({0, y});
    advance(1.0 / 60);
    for (const auto& g : groupsOf(*tab)) {
      EXPECT_TRUE(views::testing::showsWholeText(*g->qxs_titleLabel)) << g->qxs_titleLabel->text();
      seen.insert(g->qxs_titleLabel->text());
      for (const auto& t : tilesOf(*g)) {
        EXPECT_TRUE(views::testing::showsWholeText(*t->qxs_titleLabel))
            << t->qxs_titleLabel->text();
        seen.insert(t->qxs_titleLabel->text());
      }
    }
    if (y >= end) break;
  }
  // Guards against a pass that checked nothing: these long titles must have been on screen at some
  // point of the scroll.
  EXPECT_TRUE(seen.count("Anxiety disorder self-assessment"));
  EXPECT_TRUE(seen.count("Depression Self-Test for Older Adults"));
  EXPECT_TRUE(seen.count("Self-Rating Anxiety Scale (SAS)"));
}

INSTANTIATE_TEST_SUITE_P(Phones, TestTabTitles, ::testing::Values("notch", "classic"));

TEST_F(TestTabTest, ATileOpensItsRunnerOnceHoweverQuicklyItIsTappedAgain) {
  scrollTo(kGroupsTop);
  auto first = tiles(*groups()[0]);
  ASSERT_EQ(first.size(), 2u);
  tap(*first[0]);
  // A second tap that reaches the tile before the runner covers it.
  groups()[0]->qxs_didSelectBlock(Tavrillon_TestType::Depression);
  advance(1);
  auto runner = onlyRunnerAboveTheRoot();
  ASSERT_TRUE(runner);
  EXPECT_EQ(runner->type, Tavrillon_TestType::Depression);
  const auto starts = eventParameters("click_test_start");
  // Both taps together leave one start event, so the tap that is ignored reports nothing either.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (core::Value{{"title", "Depression Self-Assessment"}}));

  // Back on the tab, a tile opens a runner again.
  runner->backAction();
  advance(1);
  // The guard against double taps must be lifted once the runner is gone. The two names expected
  // below are the root and the new runner.
  tap(*tiles(*groups()[0])[0]);
  advance(1);
  EXPECT_EQ(stackNames().size(), 2u);
}

TEST(TestItemCell, AHeartAgeTileIsEmpty) {
  auto tile = std::make_shared<Tavrillon_TestItemCell>(views::Rect{0, 0, 292, 406});
  // The tile is filled first so that the later checks prove clearing: on a reused cell, an image
  // or text left from another type would otherwise stay visible.
  tile->configure(Tavrillon_TestType::Depression);
  EXPECT_TRUE(tile->qxs_imageView->image());
  EXPECT_EQ(tile->qxs_statusView->qxs_titleLB->text(), "Insomnia");
  tile->configure(Tavrillon_TestType::heart_age);
  EXPECT_FALSE(tile->qxs_imageView->image());
  EXPECT_EQ(tile->qxs_titleLabel->text(), "");
  EXPECT_EQ(tile->qxs_descLabel->text(), "");
  EXPECT_EQ(tile->qxs_statusView->qxs_titleLB->text(), "");
  EXPECT_FALSE(tile->qxs_statusView->qxs_iconIMG->image());
  EXPECT_FALSE(tile->qxs_mainBtn->isUserInteractionEnabled());
}

// Only the id and the heart age vary between callers; a heart age of 0 makes a record that has
// none. The fixed age of 30 is overwritten where a test needs to tell it apart.
std::shared_ptr<Tavrillon_HeartModel_QX> heartRecord(const char* id, int heartAge) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_record_id = id;
  r->qxs_heart_age = heartAge;
  r->qxs_age = 30;
  r->qxs_heart_value = 72;
  return r;
}

// One row of the choice table: a stored layout value, the heart ages of the records and the
// position expected back. `name` becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct ChoiceCase {
  const char* name;
  const char* layout;
  std::vector<int> heartAgesNewestFirst;
  int chosen;  // index into the records, -1 for none
};

class HeartAgeRecordChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HeartAgeRecordChoice, TheNewestRecordWithAHeartAgeOutsideTheOriginalLayout) {
  const auto& c = GetParam();
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> records;
  // Record i gets the id "r" plus i, and its place in the vector is what `chosen` refers to. The
  // order has to be newest first, because the cases expect the first usable record.
  for (std::size_t i = 0; i < c.heartAgesNewestFirst.size(); ++i)
    records.push_back(heartRecord(("r" + std::to_string(i)).c_str(), c.heartAgesNewestFirst[i]));
  const auto chosen = Tavrillon_TestViewController::chooseHeartAgeRecord(c.layout, records);
  // Comparing the pointers demands the very record from the list and not an equal copy.
  if (c.chosen < 0)
    EXPECT_FALSE(chosen);
  else
    EXPECT_EQ(chosen, records[static_cast<std::size_t>(c.chosen)]);
}

// Among these cases only the original layout refuses a usable record; an unset layout behaves like
// the other variants. With {0, 35} the first record is passed over and index 1 is returned, while
// {0, -2} leaves nothing, since a heart age has to be above zero.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HeartAgeRecordChoice,
    ::testing::Values(ChoiceCase{"Original", "vip_function_original_115", {35}, -1},
                      ChoiceCase{"A", "vip_function_a_115", {35, 50}, 0},
                      ChoiceCase{"Unset", "", {35}, 0},
                      ChoiceCase{"NewestWithoutAHeartAge", "vip_function_a_115", {0, 35}, 1},
                      ChoiceCase{"ZeroAndNegativeNeverCount", "vip_function_b_115", {0, -2}, -1},
                      ChoiceCase{"NoRecords", "vip_function_c_115", {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TestTabRowHeights, TheHeartCardsAreAsHighAsTheirContent) {
  // Without a record the row holds the start card, which has a fixed height. With one, the height
  // must be the result cell's own, or the content would not fit its row.
  EXPECT_EQ(Tavrillon_TestViewController::heartAgeRowHeight(nullptr), 499);
  const auto record = heartRecord("r", 41);
  EXPECT_EQ(Tavrillon_TestViewController::heartAgeRowHeight(record.get()),
            Tavrillon_HeartResult_AgeCell::cellHeight(*record, true));

  // The first argument is the challenge step. Below 3 the text has no effect and the row is 420
  // high; from 3 on it is 300 plus the space for the assessment text, so an empty text leaves 300.
  const std::string text(records::kHeartAssessmentTexts[1]);
  EXPECT_EQ(Tavrillon_TestViewController::heartScoreRowHeight(0, ""), 420);
  EXPECT_EQ(Tavrillon_TestViewController::heartScoreRowHeight(2, text), 420);
  EXPECT_EQ(Tavrillon_TestViewController::heartScoreRowHeight(3, ""), 300);
  const double assessed = Tavrillon_TestViewController::heartScoreRowHeight(3, text);
  // Three or more lines of 16-point text in 306 points.
  EXPECT_GT(assessed, 300 + 3 * 16);
  // Together with the lower bound this allows heights between 348 and 476, a range and not an
  // exact value because the line breaks depend on the font.
  EXPECT_LT(assessed, 300 + 8 * 22);
  EXPECT_EQ(Tavrillon_TestViewController::heartScoreRowHeight(7, text), assessed);
}

// The test tab over stored heart records and a stored card layout; the camera is refused, so
// measuring screens show their permission page and run no camera.
class TestTabHeartCardsTest : public selftest_testing::SelfTestFixture {
 protected:
  // Set before a test shows the tab or opens a screen, so that no measuring screen finds the
  // camera allowed.
  TestTabHeartCardsTest() {
    camera::Authorization::setAuthorizationStatus(camera::AuthorizationStatus::denied);
  }
  // Pops what a test left on the stack while the fixture is still whole, and gives the removed
  // screens a second to finish before the base class is torn down.
  ~TestTabHeartCardsTest() override {
    navigation->popToRootViewController(false);
    advance(1);
  }
  // To be seen by the tab's first load, a record has to be stored before showTestTab() is called.
  static void store(const std::shared_ptr<Tavrillon_HeartModel_QX>& record) {
    records::RecordCache::standard().append(*record);
  }
  static void layout(const char* variant) { Tavrillon_Key_QX::vipFunctionABKey.set(variant); }
  // The stack holds at least its root, so back() is valid. Callers check the top class name
  // through stackNames() before they cast the result.
  std::shared_ptr<views::ViewController> topScreen() const {
    return navigation->viewControllers().back();
  }
};

TEST_F(TestTabHeartCardsTest, AChosenRecordIsReportedOnceWhenTheTabLoads) {
  layout("vip_function_a_115");
  store(heartRecord("older", 44));
  // The later record has a heart age of 0, so the choice falls back to the 44 and there is still
  // one result to report.
  store(heartRecord("newer", 0));
  showTestTab();
  ASSERT_EQ(eventParameters("heart_age_result_show").size(), 1u);
  EXPECT_EQ(eventParameters("heart_age_result_show")[0], (core::Value{{"position", "test"}}));
  // Leaving and returning shows the tab again without loading it again, so the count stays at one.
  tabs->setSelectedIndex(0);
  advance(0.5);
  tabs->setSelectedIndex(1);
  advance(0.5);
  EXPECT_EQ(eventParameters("heart_age_result_show").size(), 1u);
}

TEST_F(TestTabHeartCardsTest, NoRecordIsReportedInTheOriginalLayoutOrWithoutAHeartAge) {
  layout("vip_function_original_115");
  // A heart age of 44 is usable, so it is the layout alone that keeps this record from being
  // chosen.
  store(heartRecord("r", 44));
  showTestTab();
  EXPECT_TRUE(eventParameters("heart_age_result_show").empty());
  EXPECT_FALSE(Tavrillon_TestViewController::chosenHeartAgeRecord());

  // A record that becomes the chosen one later is not reported: only the load reports.
  layout("vip_function_a_115");
  tabs->setSelectedIndex(0);
  advance(0.5);
  tabs->setSelectedIndex(1);
  advance(0.5);
  EXPECT_TRUE(eventParameters("heart_age_result_show").empty());
}

TEST_F(TestTabHeartCardsTest, TheCardOpensTheChosenResultAsAHeartAgeResultWithoutStoringIt) {
  layout("");
  store(heartRecord("age", 52));
  auto tab = showTestTab();
  // Both taps come before any time passes, so the second arrives before the first push has
  // finished; one result screen must come out of it.
  tab->heartAgeCardTapped();
  tab->heartAgeCardTapped();
  advance(1);
  ASSERT_EQ(stackNames(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                    "Tavrillon_HeartResultViewController"}));
  // The cast is unchecked; the class name asserted just above is what makes it valid.
  auto result = std::static_pointer_cast<Tavrillon_HeartResultViewController>(topScreen());
  EXPECT_EQ(result->qxs_type, Tavrillon_HealthResultType::heart);
  ASSERT_TRUE(result->qxs_myHeartModel);
  EXPECT_EQ(result->qxs_myHeartModel->qxs_record_id, "age");
  EXPECT_TRUE(result->qxs_myHeartModel->qxs_isAge);
  // A source equal to that of a newly made controller shows that the card leaves it at its
  // default.
  EXPECT_EQ(result->qxs_source, Tavrillon_HeartResultViewController().qxs_source);
  // The model on the result screen is marked as a heart-age result while the cached record keeps
  // its flag unset. Marking the cached object in place would change what later readers of the
  // cache see.
  EXPECT_FALSE(records::RecordCache::standard().heartRecords().front()->qxs_isAge);
}

TEST_F(TestTabHeartCardsTest, WithoutAChosenRecordTheCardOpensTheTestOnce) {
  layout("vip_function_original_115");
  store(heartRecord("r", 44));
  auto tab = showTestTab();
  tab->heartAgeCardTapped();
  // Two entry points share one guard: the card's tap already opens the test here, so this call
  // must not push a second one.
  tab->openHeartAgeTest();
  advance(1);
  EXPECT_EQ(stackNames(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                    "Tavrillon_TestHeartAgeViewController"}));
  EXPECT_TRUE(eventParameters("click_heart_age").empty());

  // Back on the tab, the next tap acts again.
  navigation->popViewController(true);
  advance(1);
  tab->openHeartAgeTest();
  advance(1);
  // Root plus one test screen: coming back releases the guard.
  EXPECT_EQ(stackNames().size(), 2u);
}

TEST_F(TestTabHeartCardsTest, TheHeartScoreMeasurementOpensOnceCountingForTheChallenge) {
  auto tab = showTestTab();
  tab->openHeartScoreMeasure();
  tab->openHeartScoreMeasure();
  advance(1);
  ASSERT_EQ(stackNames(), (std::vector<std::string>{"Tavrillon_MyTabbarViewController",
                                                    "Tavrillon_AddHeartViewController"}));
  auto measuring = std::static_pointer_cast<Tavrillon_AddHeartViewController>(topScreen());
  // The refused camera can bring up the permission view, whose guide animation is stopped so that
  // it does not run on through the rest of the test.
  if (measuring->qxs_permissionView) measuring->qxs_permissionView->guideAnimation->stop();
  EXPECT_TRUE(measuring->qxs_heartScore);
  EXPECT_EQ(measuring->qxs_source, "score");
  EXPECT_FALSE(measuring->qxs_myHeartModel->qxs_isAge);
  // The handler ran twice, but only the call that opened the screen reports.
  ASSERT_EQ(eventParameters("click_heart_score").size(), 1u);
  EXPECT_EQ(eventParameters("click_heart_score")[0], core::Value());
}

TEST_F(TestTabHeartCardsTest, AChallengeAtItsThirdStepWithFewerThanThreeRecordsHasNoAssessment) {
  // The challenge has reached its third step, but two records are one short of three. The
  // assessment text is therefore empty, and the row falls to the bare 300.
  Tavrillon_Key_QX::heartScoreIndexKey.set(3);
  store(heartRecord("a", 0));
  store(heartRecord("b", 0));
  EXPECT_EQ(Tavrillon_TestViewController::heartScoreRowHeight(Tavrillon_Key_QX::heartScoreIndex(),
                                                              heartHealthAssessment().text),
            300);
}

// The first visible row of the tab's collection of the cell class.
template <class Cell>
std::shared_ptr<Cell> shownRow(const Tavrillon_TestViewController& tab) {
  // Null is returned both when the row does not exist and when it is scrolled off, so it proves
  // absence only while the row's place in the list is on screen.
  for (const auto& c : tab.collectionView->visibleCells())
    if (auto cell = std::dynamic_pointer_cast<Cell>(c)) return cell;
  return nullptr;
}

TEST_F(TestTabHeartCardsTest, TheTopRowsAreTheHeartCardsRebuiltEachTimeTheTabShows) {
  layout("vip_function_a_115");
  auto tab = showTestTab();
  auto start = shownRow<Tavrillon_HeartAgeCell>(*tab);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->frame(), (views::Rect{16, 0, 370, 499}));
  auto score = shownRow<Tavrillon_HeartScoreCell>(*tab);
  ASSERT_TRUE(score);
  // The start card ends at 499 and the gap is 20, so the score card begins at 519 and ends at 939.
  EXPECT_EQ(score->frame(), (views::Rect{16, 519, 370, 420}));
  EXPECT_FALSE(shownRow<Tavrillon_HeartResult_AgeCell>(*tab));

  // A heart-age test finished meanwhile shows when the tab is shown again.
  auto record = heartRecord("new", 48);
  // An age other than the helper's 30 shows that the card reads this record and not a fixed value.
  record->qxs_age = 40;
  // Stored while the tab is already loaded: switching away and back is what makes the list pick
  // the record up.
  store(record);
  tabs->setSelectedIndex(0);
  advance(0.5);
  tabs->setSelectedIndex(1);
  advance(0.5);
  EXPECT_FALSE(shownRow<Tavrillon_HeartAgeCell>(*tab));
  auto result = shownRow<Tavrillon_HeartResult_AgeCell>(*tab);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->qxs_heartAge, 48);
  EXPECT_EQ(result->qxs_actualAge, 40);
  EXPECT_EQ(result->qxs_titleLabel->text(), "Heart Age");
  EXPECT_EQ(result->frame().height(), Tavrillon_HeartResult_AgeCell::cellHeight(*record, true));
  // The score card follows the result card's height.
  EXPECT_EQ(shownRow<Tavrillon_HeartScoreCell>(*tab)->frame().minY(), result->frame().maxY() + 20);
}

TEST_F(TestTabHeartCardsTest, TestAgainOpensTheTestWhileTheRestOfTheCardOpensTheResult) {
  layout("vip_function_a_115");
  store(heartRecord("age", 50));
  auto tab = showTestTab();
  auto card = shownRow<Tavrillon_HeartResult_AgeCell>(*tab);
  ASSERT_TRUE(card && card->qxs_testAgainButton);
  // The button lies inside a card that takes taps of its own. Its tap must not count as one on the
  // card, or the result would open instead.
  tap(*card->qxs_testAgainButton);
  advance(1);
  EXPECT_EQ(stackNames().back(), "Tavrillon_TestHeartAgeViewController");
  navigation->popViewController(true);
  advance(1);

  // The age label stands for a spot of the card outside the button.
  tap(*card->qxs_ageLabel);
  advance(1);
  ASSERT_EQ(stackNames().back(), "Tavrillon_HeartResultViewController");
  auto result = std::static_pointer_cast<Tavrillon_HeartResultViewController>(topScreen());
  EXPECT_EQ(result->qxs_myHeartModel->qxs_record_id, "age");
  EXPECT_TRUE(result->qxs_myHeartModel->qxs_isAge);
}

TEST_F(TestTabHeartCardsTest, TheStartCardAndTheScoreCardLeadToTheirFlows) {
  layout("vip_function_original_115");
  // In the original layout this heart age of 50 is passed over, so the start card stays in place.
  store(heartRecord("age", 50));
  auto tab = showTestTab();
  auto start = shownRow<Tavrillon_HeartAgeCell>(*tab);
  ASSERT_TRUE(start);
  auto button = entry_testing::findVisibleText(start, "Check heart age");
  ASSERT_TRUE(button);
  tap(*button);
  advance(1);
  EXPECT_EQ(stackNames().back(), "Tavrillon_TestHeartAgeViewController");
  navigation->popViewController(true);
  advance(1);

  // A tap on the start card outside its button opens the test as well.
  tap(*start);
  advance(1);
  EXPECT_EQ(stackNames().back(), "Tavrillon_TestHeartAgeViewController");
  navigation->popViewController(true);
  advance(1);

  // Up to the score card's button.
  tab->collectionView->setContentOffset({0, 400});
  // The score card spans 519 to 939, so at offset 400 it starts 119 points below the top of the
  // list.
  advance(0.2);
  auto score = shownRow<Tavrillon_HeartScoreCell>(*tab);
  ASSERT_TRUE(score && score->qxs_mainBtn);
  tap(*score->qxs_mainBtn);
  advance(1);
  EXPECT_EQ(stackNames().back(), "Tavrillon_AddHeartViewController");
  EXPECT_EQ(eventParameters("click_heart_score").size(), 1u);
}

}  // namespace
