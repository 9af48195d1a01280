/*
 * Drives the result screen through the fixture as a user would: a test sets the layout variant and
 * counter in the shared keys, opens a screen whose models are filled in a callback, then inspects
 * its card kinds, sizes, events or navigation stack. Keys and settings are written before the
 * screen or pop-up that reads them is made, except where a test shows a later read. Time moves
 * through advance(), so queued reloads, animations and pops finish there. Loops call back() before
 * the next opening, because the stack, the event log and the keys outlive a single screen.
 */
#include "results/heart_result_view_controller.h"

#include <gtest/gtest.h>

#include <thread>

#include "health/health_kit_manager.h"
#include "measure/add_heart_view_controller.h"
#include "records/heart_assessment.h"
#include "records/record_cache.h"
#include "results/advice_height.h"
#include "results/heart_result_age_cell.h"
#include "results/heart_result_trend_cell.h"
#include "results/heart_score_cell.h"
#include "results/history_list_view_controller.h"
#include "results/question_alert_view.h"
#include "tests/results/card_fixture.h"
#include "tests/results/result_screen_fixture.h"
#include "ui/web_view_controller.h"

namespace {

using Kind = Tavrillon_HealthCellType;
using Type = Tavrillon_HealthResultType;
using Kinds = std::vector<int>;

// Named because this layout is the exception in the card rules: a heart-age record opened under it
// gets no heart-age card.
constexpr const char* kOriginal = "vip_function_original_115";
// The empty entry stands for a key with no value, which setLayout() stores as nullopt. An absent
// variant is thus covered next to the four named ones.
const std::vector<std::string> kLayouts = {"", kOriginal, "vip_function_a_115",
                                           "vip_function_b_115", "vip_function_c_115"};

// Casts card kinds to plain ints so that a screen's list can be compared with the literal lists in
// the case tables, and a mismatch prints as numbers.
Kinds numbers(const std::vector<Kind>& kinds) {
  Kinds out;
  for (Kind k : kinds) out.push_back(static_cast<int>(k));
  return out;
}

class ResultScreenTest : public result_testing::ResultScreenFixture {
 protected:
  // An empty variant clears the key instead of storing an empty string. The value is global and
  // stays for later openings until it is set again.
  static void setLayout(const std::string& variant) {
    Tavrillon_Key_QX::vipFunctionABKey.set(variant.empty() ? std::nullopt
                                                           : std::optional<std::string>(variant));
  }
  // Stores the heart score counter. The score card needs at least 3 here: the cases below expect
  // it at 3 and 4 and not at 2.
  static void setCounter(std::int64_t counter) {
    Tavrillon_Key_QX::heartScoreIndexKey.set(counter);
  }

  // Opens a heart result with both flags and the source set inside the callback given to open().
  // The card list, the title and the opening events all depend on these values, so setting them on
  // the returned screen would be too late for the events.
  std::shared_ptr<Tavrillon_HeartResultViewController> openHeart(bool isAge, bool isScore,
                                                                 const std::string& source = "") {
    return open(Type::heart, [&](Tavrillon_HeartResultViewController& s) {
      s.qxs_myHeartModel->qxs_isAge = isAge;
      s.qxs_myHeartModel->qxs_isScore = isScore;
      s.qxs_source = source;
    });
  }

  // Looks through the direct subviews of the main window and returns the first pop-up, or null if
  // there is none. An earlier pop-up still attached would be returned in place of a new one, so
  // tests close one before opening the next.
  std::shared_ptr<Tavrillon_QuestionAlertView> alert() const {
    for (const auto& v : main->subviews())
      if (auto a = std::dynamic_pointer_cast<Tavrillon_QuestionAlertView>(v)) return a;
    return nullptr;
  }

  // Gives each reference setting a different path on the loopback host, so an assertion on the
  // address also proves which setting was picked. Must run before the pop-up is made, since the
  // source line is built from these values.
  void writeReferences() {
    writeSettings({{kHeartRateReferenceSetting, "http://127.0.0.1:9/heart-rate"},
                   {kHeartAgeReferenceSetting, "http://127.0.0.1:9/heart-age"},
                   {kBloodPressureReferenceSetting, "http://127.0.0.1:9/pressure"},
                   {kBloodSugarReferenceSetting, "http://127.0.0.1:9/sugar"},
                   {kBMIReferenceSetting, "http://127.0.0.1:9/bmi"}});
  }

  // Taps the middle of the address as a finger would.
  void tapAddress(const Tavrillon_QuestionAlertView& shown) {
    // The range is dereferenced unchecked, so the pop-up must have been made with an address;
    // without one linkRange is empty. If the address wraps over several lines, the first line's
    // rectangle is the one tapped.
    const auto& range = *shown.linkRange;
    const auto rect = shown.qxs_sourceLabel->rectsForRange(range.first, range.second).front();
    tapPoint(shown.qxs_sourceLabel->convertPointTo(rect.center(), nullptr));
  }
};

// Opens seven types under five layouts. The variant matters for pressure and sugar alone: under
// vip_function_b_115, 18 comes before 17, while the other layouts give 17 before 18. The other
// five rows hold the same list twice.
TEST_F(ResultScreenTest, EveryTypeListsItsCardsUnderEveryLayoutAndStressAndHRVGoWithoutCompare) {
  struct Case {
    Type type;
    Kinds variantB;
    Kinds otherwise;
  };
  const Case cases[] = {
      {Type::heart, {12, 13, 18, 14, 15, 17}, {12, 13, 18, 14, 15, 17}},
      {Type::heartAge, {12, 13, 14, 15, 17, 18}, {12, 13, 14, 15, 17, 18}},
      {Type::stress, {24, 17}, {24, 17}},
      {Type::hrv, {23, 17}, {23, 17}},
      {Type::pressure, {20, 18, 17}, {20, 17, 18}},
      {Type::sugar, {21, 18, 17}, {21, 17, 18}},
      {Type::bmi, {22, 17}, {22, 17}},
  };
  // Neither heart flag changes a list other than the heart one, whatever the counter.
  setCounter(3);
  for (const auto& c : cases) {
    for (const auto& layout : kLayouts) {
      setLayout(layout);
      // Both flags are on for every type but heart. With the counter at 3, a heart rule leaking
      // into another type would insert 19 or 16 and break the comparison. The heart row keeps them
      // off and so expects its plain list.
      const bool flagged = c.type != Type::heart;
      auto screen = open(c.type, [&](Tavrillon_HeartResultViewController& s) {
        s.qxs_myHeartModel->qxs_isAge = flagged;
        s.qxs_myHeartModel->qxs_isScore = flagged;
      });
      SCOPED_TRACE(std::string(Tavrillon_HeartResultViewController::resultTitle(c.type)) + " / " +
                   layout);
      EXPECT_EQ(numbers(screen->qxs_dataSource_types),
                layout == "vip_function_b_115" ? c.variantB : c.otherwise);
      // The collection view must report one item per entry of the type list, or cells and kinds
      // would no longer line up by index.
      EXPECT_EQ(screen->numberOfItemsInSection(*screen->collectionView, 0),
                static_cast<int>(screen->qxs_dataSource_types.size()));
      back();
    }
  }
}

// The expected lists follow two insertions made in order. A heart-age record puts 19 at the front
// unless the layout is kOriginal; then a score record with a counter of 3 or more puts 16 at index
// 1. With both, 12, 13, ... becomes 19, 12, 13, ... and then 19, 16, 12, 13, ...; with the score
// alone it becomes 12, 16, 13, ... The title reads "Heart Age" exactly when 19 is in the list.
TEST_F(ResultScreenTest, AHeartResultInsertsTheHeartAgeAndScoreCardsByTheirRules) {
  struct Case {
    std::string layout;
    bool isAge;
    bool isScore;
    std::int64_t counter;
    Kinds kinds;
    const char* title;
  };
  const Kinds base = {12, 13, 18, 14, 15, 17};
  const Case cases[] = {
      {"", false, false, 3, base, "Heart Rate"},
      {"", true, false, 2, {19, 12, 13, 18, 14, 15, 17}, "Heart Age"},
      {"vip_function_a_115", true, true, 3, {19, 16, 12, 13, 18, 14, 15, 17}, "Heart Age"},
      {"vip_function_b_115", true, true, 2, {19, 12, 13, 18, 14, 15, 17}, "Heart Age"},
      {"vip_function_c_115", false, true, 3, {12, 16, 13, 18, 14, 15, 17}, "Heart Rate"},
      {"vip_function_c_115", false, true, 2, base, "Heart Rate"},
      {kOriginal, true, false, 3, base, "Heart Rate"},
      {kOriginal, true, true, 3, {12, 16, 13, 18, 14, 15, 17}, "Heart Rate"},
      {kOriginal, false, true, 4, {12, 16, 13, 18, 14, 15, 17}, "Heart Rate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout + (c.isAge ? " age" : "") + (c.isScore ? " score " : " ") +
                 std::to_string(c.counter));
    setLayout(c.layout);
    setCounter(c.counter);
    auto screen = openHeart(c.isAge, c.isScore);
    EXPECT_EQ(numbers(screen->qxs_dataSource_types), c.kinds);
    EXPECT_EQ(screen->qxs_myNav->qxs_titleLabel->text(), c.title);
    back();
  }
}

// Relies on the event log being cumulative: later expectations count from the start of the test,
// not from the latest opening.
TEST_F(ResultScreenTest, OneOpeningSendsItsEventsInOrderWithTheirParameters) {
  setLayout("vip_function_a_115");
  setCounter(3);
  openHeart(true, true, "age");
  const std::vector<std::string> expected = {"heart_age_result_show", "heart_result_show",
                                             "complete_heart_age", "complete_heart_score"};
  // Keeps just the four expected names, in the order they were logged. Other events in between do
  // not matter, but a repeated or swapped one fails the comparison.
  std::vector<std::string> sent;
  for (const auto& name : analyticsEvents())
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) sent.push_back(name);
  EXPECT_EQ(sent, expected);
  // The position of this event is "details" although the screen was opened with the source "age";
  // the source shows up in heart_result_show below.
  EXPECT_EQ(eventParameters("heart_age_result_show").front(),
            (core::Value{{"position", "details"}}));
  EXPECT_EQ(eventParameters("heart_result_show").front(), (core::Value{{"position", "age"}}));
  EXPECT_TRUE(eventParameters("complete_heart_age").front().is_null());
  back();

  // Under the original layout a heart-age record gets no card and no 111, but still 110; a
  // score record before the third measurement gets no 112.
  setLayout(kOriginal);
  setCounter(2);
  openHeart(true, true, "");
  // Totals over both openings: the single heart_age_result_show and complete_heart_score come from
  // the first, while complete_heart_age was sent by each.
  EXPECT_EQ(eventParameters("heart_age_result_show").size(), 1u);
  EXPECT_EQ(eventParameters("complete_heart_age").size(), 2u);
  EXPECT_EQ(eventParameters("complete_heart_score").size(), 1u);
  back();

  struct Case {
    Type type;
    const char* event;  // none for null
  };
  for (const Case& c : {Case{Type::pressure, "pressure_result_show"},
                        Case{Type::sugar, "sugar_result_show"}, Case{Type::bmi, "bmi_result_show"},
                        Case{Type::stress, nullptr}, Case{Type::hrv, nullptr}}) {
    // Remembers the length of the log, so that the events of this opening can be cut off from
    // those of earlier ones.
    const auto before = analyticsEvents().size();
    open(c.type);
    const auto all = analyticsEvents();
    const std::vector<std::string> added(all.begin() + static_cast<long>(before), all.end());
    std::vector<std::string> results;
    // Matches by substring, so a result event of another type would be caught too. For stress and
    // HRV the expected list is empty: they must send none.
    for (const auto& name : added)
      if (name.find("result_show") != std::string::npos) results.push_back(name);
    EXPECT_EQ(results, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
        << Tavrillon_HeartResultViewController::resultTitle(c.type);
    if (c.event) {
      EXPECT_TRUE(eventParameters(c.event).back().is_null());
    }
    back();
  }
}

// Asks cardSize() for kinds beyond those a pressure result lists, which is why the callback fills
// every model and not just the pressure one.
TEST_F(ResultScreenTest, CardsAreSizedFromTheirConstantsAndTheAdviceTheyShow) {
  FixedRandom random(1);
  // Keeps copies of the records put in the cache, so the test can compute the assessment itself
  // and compare its height with the score card's.
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> stored;
  for (int i = 0; i < 3; ++i) {
    Tavrillon_HeartModel_QX record;
    record.qxs_heart_value = 80;
    records::RecordCache::standard().append(record);
    stored.push_back(std::make_shared<Tavrillon_HeartModel_QX>(record));
  }
  auto screen = open(Type::pressure, [&](Tavrillon_HeartResultViewController& s) {
    s.qxs_model_pressure->qxs_sysValue = 150;
    s.qxs_model_pressure->qxs_diaValue = 95;
    s.qxs_model_sugar->qxs_value = 5.5;
    s.qxs_model_bmi->qxs_height = 170;
    s.qxs_model_bmi->qxs_weight = 80;
    s.qxs_myHeartModel->qxs_hrv_value = 42;
    s.qxs_myHeartModel->qxs_stress_value = 37.26;
    s.qxs_myHeartModel->qxs_heart_age = 45;
    s.qxs_myHeartModel->qxs_age = 40;
    // The advice each record keeps, drawn here rather than at the first size.
    s.qxs_model_pressure->qxs_pressure_infoTuples(random);
    s.qxs_model_sugar->qxs_sugar_infoTuples(random);
    s.qxs_model_bmi->qxs_bmi_infoTuples(random);
    s.qxs_myHeartModel->qxs_heart_infoTuples(random);
    s.qxs_myHeartModel->qxs_heart_hrv_infoTuples(random);
    s.qxs_myHeartModel->qxs_heart_stress_infoTuples(random);
  });
  using result_cards::adviceHeight;
  const auto& heart = *screen->qxs_myHeartModel;
  // Called without a random source, these getters return the advice drawn in the callback. The
  // screen measures the same text, so both sides of each comparison agree.
  const double pressure = adviceHeight(screen->qxs_model_pressure->qxs_pressure_infoTuples());
  const double sugar = adviceHeight(screen->qxs_model_sugar->qxs_sugar_infoTuples());
  const double hrv = adviceHeight(heart.qxs_heart_hrv_infoTuples());
  const double stress = adviceHeight(heart.qxs_heart_stress_infoTuples());
  // Guards against a hollow pass: with empty advice, the height formulas below could match without
  // any text having been measured.
  ASSERT_GT(pressure, 20);
  ASSERT_GT(sugar, 20);
  struct Case {
    Kind kind;
    double height;
  };
  // Below 3 the score card has its fixed height of 420 and holds no assessment text.
  setCounter(2);
  // The constants differ slightly between cards. For an advice height of 40, the pressure card is
  // 343 + 30 + 40 + 8 = 421, the sugar card 343 + 40 + 8 = 391, and the HRV card in a heart result
  // 342 + 40 + 10 = 392. The trend height of 448 belongs to the pressure type this screen was
  // opened with.
  const Case cases[] = {
      {Kind::qxs_result_heart_top, 324},
      {Kind::qxs_result_heart_ekg, 421 + adviceHeight(heart.qxs_heart_infoTuples()) + 10},
      {Kind::qxs_result_heart_hrv, 342 + hrv + 10},
      {Kind::qxs_result_heart_stress, 342 + stress + 10},
      {Kind::qxs_result_heart_score, 420},
      {Kind::qxs_result_trend, 448},
      {Kind::qxs_result_compare, 385},
      {Kind::qxs_result_Age, Tavrillon_HeartResult_AgeCell::cellHeight(heart, false)},
      {Kind::qxs_result_pressure_top, 343 + 30 + pressure + 8},
      {Kind::qxs_result_sugar_top, 343 + sugar + 8},
      {Kind::qxs_result_bmi_top,
       343 + adviceHeight(screen->qxs_model_bmi->qxs_bmi_infoTuples()) + 10},
      {Kind::qxs_result_hrv_top, 343 + hrv + 8},
      {Kind::qxs_result_stress_top, 343 + stress + 10},
      {Kind::qxs_home_heart, 10},
  };
  for (const auto& c : cases) {
    const auto size = screen->cardSize(c.kind);
    EXPECT_DOUBLE_EQ(size.width, 370) << static_cast<int>(c.kind);
    EXPECT_DOUBLE_EQ(size.height, c.height) << static_cast<int>(c.kind);
  }
  // The same advice height on both: the pressure card is 30 taller.
  EXPECT_DOUBLE_EQ(screen->cardSize(Kind::qxs_result_pressure_top).height - pressure,
                   screen->cardSize(Kind::qxs_result_sugar_top).height - sugar + 30);

  // Once the challenge is done, the score card holds the assessment's text in a font of 16.
  setCounter(3);
  const auto text = records::heartHealthAssessment(stored, random).text;
  EXPECT_DOUBLE_EQ(screen->cardSize(Kind::qxs_result_heart_score).height,
                   300 + adviceHeight(text, 300, gfx::Font::system(16)));

  // The list shows the cards at these sizes.
  auto top = screen->collectionView->cellForItem({0, 0});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->frame().size, screen->cardSize(Kind::qxs_result_pressure_top));
}

// The height of the trend card depends on the type of the screen, not on the kind alone: 432 for
// BMI, 448 for pressure and 402 for the other three types tried here.
TEST_F(ResultScreenTest, TheTrendCardFollowsTheType) {
  for (auto [type, height] : {std::pair{Type::bmi, 432.0},
                              {Type::pressure, 448.0},
                              {Type::sugar, 402.0},
                              {Type::heart, 402.0},
                              {Type::stress, 402.0}}) {
    auto screen = open(type);
    EXPECT_DOUBLE_EQ(screen->cardSize(Kind::qxs_result_trend).height, height);
    back();
  }
}

// A heart result with a heart age of 45 shows the heart-age pop-up, and with 0 the heart-rate one.
// The pressure row also carries 45, to prove that the age has no say outside heart results.
TEST_F(ResultScreenTest, TheQuestionButtonOpensTheAlertOfTheResultsType) {
  writeReferences();
  struct Case {
    Type type;
    int heartAge;
    Type shown;
    const char* address;
  };
  for (const Case& c : {Case{Type::heart, 0, Type::heart, "http://127.0.0.1:9/heart-rate"},
                        Case{Type::heart, 45, Type::heartAge, "http://127.0.0.1:9/heart-age"},
                        Case{Type::pressure, 45, Type::pressure, "http://127.0.0.1:9/pressure"},
                        Case{Type::bmi, 0, Type::bmi, "http://127.0.0.1:9/bmi"}}) {
    auto screen = open(c.type, [&](Tavrillon_HeartResultViewController& s) {
      s.qxs_myHeartModel->qxs_heart_age = c.heartAge;
    });
    ASSERT_TRUE(screen->qxs_rightButton);
    EXPECT_FALSE(screen->qxs_rightButton->isHidden());
    EXPECT_EQ(screen->qxs_rightButton->accessibilityIdentifier(), "qxs_rightButton");
    tap(*screen->qxs_rightButton);
    // Lets the opening animation end; the identity transform expected further down holds once the
    // panel has reached its full size.
    advance(0.5);
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->type, c.shown);
    EXPECT_EQ(shown->qxs_titleLabel->text(), Tavrillon_QuestionAlertView::statement(c.shown));
    EXPECT_EQ(shown->qxs_sourceLabel->attributedText()->string(),
              std::string("Source:") + c.address);
    EXPECT_EQ(shown->qxs_alertContentView->transform(), gfx::AffineTransform());
    // Closes the pop-up before the next case, because alert() would otherwise find this one first.
    tap(*shown->qxs_mainBtn);
    back();
  }
  // The two statements must differ, or the title check above could not tell a heart pop-up from a
  // heart-age one.
  EXPECT_NE(Tavrillon_QuestionAlertView::statement(Type::heart),
            std::string(Tavrillon_QuestionAlertView::statement(Type::heartAge)));
}

// For these two types the button exists but is hidden, so code using qxs_rightButton need not
// expect null.
TEST_F(ResultScreenTest, StressAndHRVHaveNoQuestionButtonAndNoWindowShowsNoAlert) {
  for (auto type : {Type::stress, Type::hrv}) {
    auto screen = open(type);
    ASSERT_TRUE(screen->qxs_rightButton);
    EXPECT_TRUE(screen->qxs_rightButton->isHidden());
    back();
  }
  auto screen = open(Type::sugar);
  // Sugar is a type that does have a reference, so the empty window list is what keeps the pop-up
  // away. The handler is called directly and must cope with having no window to attach to.
  state()->qxs_windows.clear();
  screen->qxs_rightButtonClick();
  advance(0.5);
  EXPECT_FALSE(alert());
}

// Runs the three ways out on one screen: 0 the main button, 1 the dimmed area, 2 the address. The
// address comes last because it pushes a page on top of the result screen.
TEST_F(ResultScreenTest, TheAddressHandsBackTheTypeBeforeClosingAndOnlyTheDimmedAreaCompletes) {
  writeReferences();
  auto screen = open(Type::heart, [](Tavrillon_HeartResultViewController& s) {
    s.qxs_myHeartModel->qxs_heart_age = 45;
  });
  int completed = 0;
  for (int exit = 0; exit < 3; ++exit) {
    SCOPED_TRACE(exit);
    screen->qxs_rightButtonClick();
    advance(0.5);
    auto shown = alert();
    ASSERT_TRUE(shown);
    shown->qxs_complete = [&] { ++completed; };
    // Proves that a closed pop-up is released. The strong reference is dropped before advance(),
    // so nothing in the test keeps it alive.
    std::weak_ptr<Tavrillon_QuestionAlertView> weak = shown;
    std::vector<std::pair<Type, bool>> handedBack;
    if (exit == 0) tap(*shown->qxs_mainBtn);
    if (exit == 1) tap(*shown->qxs_closeClearView);
    if (exit == 2) {
      // The screen's own block opens the page; this one also sees whether the alert is up.
      const auto open = shown->qxs_toSouceBlock;
      // A raw pointer on purpose: the pop-up owns this block, so capturing a shared_ptr to it
      // would form a cycle and the weak pointer would never expire.
      Tavrillon_QuestionAlertView* raw = shown.get();
      shown->qxs_toSouceBlock = [&, open, raw](Type type) {
        // Records whether the pop-up still has a superview when the block runs, which shows that
        // the type is handed back before closing begins.
        handedBack.emplace_back(type, raw->superview() != nullptr);
        open(type);
      };
      // A tap on the panel beside the address does nothing.
      tapPoint(shown->qxs_alertContentView->convertPointTo({10, 10}, nullptr));
      EXPECT_TRUE(shown->superview());
      tapAddress(*shown);
    }
    shown.reset();
    advance(1);
    EXPECT_TRUE(weak.expired());
    // The counter is not reset between exits. It is 0 after the button, 1 after the dimmed area,
    // and must still be 1 after the address.
    EXPECT_EQ(completed, exit >= 1 ? 1 : 0);
    if (exit == 2) {
      EXPECT_EQ(handedBack, (std::vector<std::pair<Type, bool>>{{Type::heartAge, true}}));
    }
  }
  auto web =
      std::dynamic_pointer_cast<Tavrillon_WebViewController>(navigation->topViewController());
  ASSERT_TRUE(web);
  EXPECT_EQ(web->title(), "Heart Age");
  EXPECT_EQ(web->qxs_adressString, "http://127.0.0.1:9/heart-age");
}

// Covers two reasons for a missing address: stress has no setting name at all, while sugar has one
// whose value is absent and reads as an empty string.
TEST_F(ResultScreenTest, WithoutAnAddressThePopUpShowsNoSourceLine) {
  writeSettings(core::Value::object());
  for (auto type : {Type::heart, Type::stress, Type::hrv, Type::sugar}) {
    auto shown = Tavrillon_QuestionAlertView::make(type, {0, 0, 402, 874});
    EXPECT_FALSE(shown->linkRange);
    EXPECT_TRUE(shown->qxs_sourceLabel->isHidden());
    // The statement and "OK" stay where they are.
    EXPECT_FALSE(shown->qxs_titleLabel->isHidden());
    EXPECT_NEAR(shown->qxs_titleLabel->frame().minY(), 30, 1e-9);
  }
  EXPECT_EQ(resultReferenceSetting(Type::stress), nullptr);
  EXPECT_EQ(resultReferenceAddress(Type::sugar), "");
  // The same type gets its source line once the settings exist, so the address is looked up when a
  // pop-up is made and not remembered from the earlier call.
  writeReferences();
  EXPECT_FALSE(Tavrillon_QuestionAlertView::make(Type::sugar, {0, 0, 402, 874})
                   ->qxs_sourceLabel->isHidden());
}

// Measures the rendered pixels instead of the label's alignment property. The heart address is
// longer than the BMI one, so centring is checked for two text widths.
TEST_F(ResultScreenTest, TheSourceLineIsDrawnCentred) {
  writeReferences();
  for (auto type : {Type::heart, Type::bmi}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto shown = Tavrillon_QuestionAlertView::make(type, {0, 0, 402, 874});
    auto& line = *shown->qxs_sourceLabel;
    ASSERT_FALSE(line.isHidden());
    // The margins are compared for the drawing as a whole, which describes the text's position
    // properly just when it fits on one line.
    ASSERT_EQ(line.displayedLineCount(), 1);
    views::Renderer renderer;
    const auto drawn = views::testing::drawnColumns(renderer.render(line.layer(), 2));
    ASSERT_TRUE(drawn);
    const double left = drawn->first, right = line.bounds().width() - drawn->second;
    // Text filling the label would have equal margins however it was aligned, so a clear gap on
    // the left is required first.
    EXPECT_GT(left, 30);
    EXPECT_NEAR(left, right, 1.5);
  }
}

// Going back pops past everything above the lowest history list. With the stack root, lowest,
// result, upper, result, it lands on lowest and skips upper.
TEST_F(ResultScreenTest, BackReturnsToTheLowestHistoryListElseToTheRoot) {
  auto lowest = push(std::make_shared<Tavrillon_HistoryListViewController>());
  auto screen = open(Type::pressure);
  tap(*screen->qxs_myNav->qxs_myBackBtn);
  advance(1);
  EXPECT_EQ(navigation->topViewController(), lowest);

  screen = open(Type::pressure);
  screen->openHistoryList();
  advance(1);
  auto upper = std::dynamic_pointer_cast<Tavrillon_HistoryListViewController>(
      navigation->topViewController());
  ASSERT_TRUE(upper);
  EXPECT_NE(upper, lowest);
  EXPECT_EQ(upper->qxs_type, Type::pressure);
  screen = open(Type::pressure);
  screen->qxs_myBackBtnClick();
  advance(1);
  EXPECT_EQ(navigation->topViewController(), lowest);

  // Removes the remaining history list, so the next result has none beneath it and going back must
  // end at the root.
  back();
  screen = open(Type::heart);
  screen->qxs_myBackBtnClick();
  advance(1);
  EXPECT_EQ(stackNames(), std::vector<std::string>{"Tavrillon_MyTabbarViewController"});
  // None of these back actions counts towards the rating prompt.
  EXPECT_EQ(state()->qxs_AppMyScore_backCount, 0);
}

TEST_F(ResultScreenTest, TheScoreAndTrendCardsLeadToTheMeasuringScreenAndTheList) {
  setCounter(3);
  auto screen = openHeart(false, true);
  // Item 1 is where the score card sits in a heart result without the heart-age card: 12, 16, 13
  // and so on, given the counter of 3.
  auto score = std::dynamic_pointer_cast<Tavrillon_HeartScoreCell>(
      screen->collectionView->cellForItem({0, 1}));
  ASSERT_TRUE(score);
  ASSERT_TRUE(score->qxs_measureClickBlock);
  score->qxs_measureClickBlock();
  advance(1);
  auto measuring =
      std::dynamic_pointer_cast<Tavrillon_AddHeartViewController>(navigation->topViewController());
  ASSERT_TRUE(measuring);
  EXPECT_TRUE(measuring->qxs_heartScore);
  EXPECT_EQ(measuring->qxs_source, "score");
  EXPECT_EQ(eventParameters("click_heart_score").size(), 1u);
  navigation->popViewController(false);
  advance(1);

  // The closures hold the screen weakly: once it is gone they do nothing.
  const auto action = heartScoreMeasureAction(screen);
  std::weak_ptr<Tavrillon_HeartResultViewController> weak = screen;
  score.reset();
  screen.reset();
  back();
  EXPECT_TRUE(weak.expired());
  action();
  advance(1);
  EXPECT_EQ(eventParameters("click_heart_score").size(), 1u);
  EXPECT_EQ(stackNames(), std::vector<std::string>{"Tavrillon_MyTabbarViewController"});
}

// Five requests arrive before the queue runs, three posted from another thread and two made
// directly, yet the count rises by one. A request made after that reload has run is not swallowed
// and gets its own.
TEST_F(ResultScreenTest, ReloadRequestsWhileOneIsQueuedJoinIt) {
  auto screen = open(Type::bmi);
  const int before = screen->reloadCount();
  std::thread poster([] {
    for (int i = 0; i < 3; ++i)
      core::NotificationCenter::defaultCenter().post(
          Tavrillon_HealthKitManager_QX::dataDidChangeNotification());
  });
  // Waiting for the thread puts all three posts ahead of the count check, so the unchanged count
  // shows that posting does not reload on the spot.
  poster.join();
  screen->syncDidFinish();
  screen->qxs_healthDataDidChange();
  EXPECT_EQ(screen->reloadCount(), before);
  advance(0);
  EXPECT_EQ(screen->reloadCount(), before + 1);
  screen->syncDidFinish();
  advance(0);
  EXPECT_EQ(screen->reloadCount(), before + 2);
  // Appearing reloads at once.
  navigation->pushViewController(std::make_shared<Tavrillon_HistoryListViewController>(), false);
  advance(0.5);
  navigation->popViewController(false);
  advance(0.5);
  EXPECT_EQ(screen->reloadCount(), before + 3);
}

// Covers both orders: a reload queued before the screen is popped, and a notification posted after
// it is gone. Neither may keep the screen alive or reach it afterwards.
TEST_F(ResultScreenTest, AChangePostedFromAnotherThreadAfterThePopDoesNothing) {
  auto screen = open(Type::sugar);
  std::weak_ptr<Tavrillon_HeartResultViewController> weak = screen;
  screen->syncDidFinish();  // queued while the screen is still there
  screen.reset();
  back();
  EXPECT_TRUE(weak.expired());
  std::thread poster([] {
    core::NotificationCenter::defaultCenter().post(
        Tavrillon_HealthKitManager_QX::dataDidChangeNotification());
  });
  poster.join();
  // Runs whatever the post may have queued; work still aimed at the released screen would show up
  // here.
  advance(0.5);
  EXPECT_TRUE(weak.expired());
}

}  // namespace
