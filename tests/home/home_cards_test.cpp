/*
 * Configures the home screen's heart, parameter and health cards with records built in memory,
 * then compares their labels, gauges, segments and closures with expected values. Each fixture
 * places one fresh card of a fixed size in the view tree that the shared base class provides. Most
 * tests configure the same card several times, which shows whether anything of an earlier record
 * is left behind. Where a position is measured after the content has changed, the tree has to be
 * laid out again first. Formatting and scaling rules are also checked directly through the cards'
 * static functions, with values a record would rarely hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "home/home_health_cell.h"
#include "home/home_heart_cell.h"
#include "home/home_param_cell.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/result_card_style.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"
#include "ui/progress/progress_view.h"

namespace {

using Kind = Tavrillon_HealthCellType;
// The ring takes a pair of colours, so a plain ring is expected to hold the same colour twice,
// here and for the levels below.
const gfx::Color kEmptyRingGrey = gfx::Color::rgb255(230, 230, 230);
const gfx::Color kWhite = gfx::Color::white();
// Segments are told apart by exact background colour: one that is neither this nor white is
// counted by neither helper of the health card fixture.
const gfx::Color kLit = gfx::Color::rgb255(255, 125, 0);

// RMSSD 35 and SDNN 48 are fixed because the heart card test expects those very texts. Stress and
// HRV differ by default, so a parameter card showing the wrong one of them is noticed.
std::shared_ptr<Tavrillon_HeartModel_QX> heartRecord(int bpm, double stress = 40, int hrv = 45) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_heart_value = bpm;
  r->qxs_stress_value = stress;
  r->qxs_hrv_value = hrv;
  r->qxs_rmssd_value = 35;
  r->qxs_sdnn_value = 48;
  r->qxs_time = static_cast<std::int64_t>(berlinTime(2024, 3, 5, 12).secondsSince1970);
  return r;
}

// The gauges a view holds as direct subviews.
std::vector<std::shared_ptr<VXProgress>> gaugesIn(const views::View& parent) {
  std::vector<std::shared_ptr<VXProgress>> out;
  // Does not descend into subviews, so the caller must pass the view that holds the gauge itself:
  // the panel on the heart card, the content view on a parameter card.
  for (const auto& v : parent.subviews())
    if (auto g = std::dynamic_pointer_cast<VXProgress>(v)) out.push_back(g);
  return out;
}

// ---- heart card ----

class HomeHeartCard : public CardTest {
 protected:
  // The width matters to the tests: 185, where the value label is centred without a reading, is
  // half of 370.
  void SetUp() override { card_ = place<Tavrillon_Home_HeartCell>(370, 494 + 106); }
  std::shared_ptr<Tavrillon_Home_HeartCell> card_;
};

// Nothing is configured here, so these are the values the card is built with. The test on deleted
// readings expects the same ones again.
TEST_F(HomeHeartCard, ANewCardShowsDashesOverTheEmptyGreyRing) {
  EXPECT_EQ(card_->qxs_dateTimeLabel->text(), "Latest results: --");
  EXPECT_EQ(card_->qxs_rmssd_valueLabel->text(), "--");
  EXPECT_EQ(card_->qxs_sdnn_valueLabel->text(), "--");
  EXPECT_EQ(card_->qxs_valueLabel->text(), "--bpm");
  EXPECT_TRUE(card_->qxs_healthStatusBtn->isHidden());
  EXPECT_EQ(card_->qxs_progressView->data()->colors,
            (std::vector<gfx::Color>{kEmptyRingGrey, kEmptyRingGrey}));
  EXPECT_EQ(card_->qxs_progressView->progress(), 0);
  // Centred while there is no reading.
  const auto value = inCell(*card_->qxs_heartView, *card_->qxs_valueLabel);
  EXPECT_NEAR(value.midX(), 185, 0.5);
}

TEST_F(HomeHeartCard, AReadingFillsTheGaugeInItsLevelColourAndShowsItsValues) {
  struct Case {
    int bpm;
    double progress;  // of the arc, as given to the ring
    double drawn;     // what the ring draws
  };
  // The full arc stands for 200 bpm, so 72 gives 72 / 200 = 0.36. `gaugeProgress` does not clamp:
  // 230 gives 1.15, and it is the ring that reports 1. A record with 0 bpm still counts as a
  // reading and shows "0bpm" with a visible chip, not dashes.
  const Case cases[] = {{72, 0.36, 0.36}, {200, 1, 1}, {230, 1.15, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpm);
    EXPECT_DOUBLE_EQ(Tavrillon_Home_HeartCell::gaugeProgress(c.bpm), c.progress);
    auto record = heartRecord(c.bpm);
    card_->configure(record);
    // The expected colour, icon and title come from the record itself, so this test checks that
    // the card passes them on and does not depend on where the level limits lie.
    const auto& level = record->qxs_heart_infoTuples();
    const gfx::Color color = result_cards::color(level.color);
    EXPECT_DOUBLE_EQ(card_->qxs_progressView->progress(), c.drawn);
    EXPECT_EQ(card_->qxs_progressView->data()->colors, (std::vector<gfx::Color>{color, color}));
    EXPECT_EQ(card_->qxs_valueLabel->text(), std::to_string(c.bpm) + "bpm");
    // The number in the larger type, "bpm" right against it in the label's own.
    const auto runs = styledRuns(*card_->qxs_valueLabel->attributedText());
    // Only the number forms a styled run: for "72bpm" there is one run of length 2, and the unit
    // is left in the label's own font.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].length, std::to_string(c.bpm).size());
    EXPECT_EQ(runs[0].attributes.font->pointSize(), 46);
    // The emoji right against the level's name.
    EXPECT_FALSE(card_->qxs_healthStatusBtn->isHidden());
    EXPECT_EQ(card_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + level.title);
    EXPECT_EQ(card_->qxs_healthStatusBtn->backgroundColor(), color);
    EXPECT_EQ(card_->qxs_rmssd_valueLabel->text(), "35");
    EXPECT_EQ(card_->qxs_sdnn_valueLabel->text(), "48");
    // One gauge, at the very back of the panel.
    const auto gauges = gaugesIn(*card_->qxs_heartView);
    // Checked on each pass because the same card is configured four times: a gauge left over from
    // the previous record would make this 2.
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0], card_->qxs_progressView);
    // Subviews are ordered from back to front, so the first one is drawn behind all the others.
    EXPECT_EQ(card_->qxs_heartView->subviews().front(), card_->qxs_progressView);
  }
  // The value label moves from the centre to the left once there is a reading, and its frame is
  // only current after a layout.
  tree_.layout();
  EXPECT_NEAR(inCell(*card_->qxs_heartView, *card_->qxs_valueLabel).minX(), 50, 0.5);
}

TEST_F(HomeHeartCard, AllReadingsDeletedBringsBackTheEmptyRingOfANewCard) {
  card_->configure(heartRecord(72));
  card_->configure(nullptr);
  tree_.layout();
  EXPECT_EQ(card_->qxs_dateTimeLabel->text(), "Latest results: --");
  EXPECT_EQ(card_->qxs_sdnn_valueLabel->text(), "--");
  EXPECT_EQ(card_->qxs_rmssd_valueLabel->text(), "--");
  EXPECT_EQ(card_->qxs_valueLabel->text(), "--bpm");
  EXPECT_TRUE(card_->qxs_healthStatusBtn->isHidden());
  const auto gauges = gaugesIn(*card_->qxs_heartView);
  ASSERT_EQ(gauges.size(), 1u);
  // Looks at the gauge found in the panel, not at the card's member, so that a stale ring still on
  // display could not go unnoticed.
  EXPECT_EQ(gauges[0]->data()->colors, (std::vector<gfx::Color>{kEmptyRingGrey, kEmptyRingGrey}));
  EXPECT_EQ(gauges[0]->progress(), 0);
  EXPECT_NEAR(inCell(*card_->qxs_heartView, *card_->qxs_valueLabel).midX(), 185, 0.5);
  // Anything but a heart record counts as none.
  card_->configure(heartRecord(90));
  // A reading is set just before this, so the dashes must come from this call and cannot be left
  // from the null record above.
  card_->configure(std::make_shared<Tavrillon_SugarModel_QX>());
  EXPECT_EQ(card_->qxs_valueLabel->text(), "--bpm");
  EXPECT_EQ(gaugesIn(*card_->qxs_heartView).size(), 1u);
}

TEST(HomeHeartCardTexts, TheDateIsInTheCalendarYearAndTheSDNNInWholeMilliseconds) {
  BerlinLocaleScope berlin;
  // The format is day, month and two-digit calendar year. With the week-based year the second date
  // would end in 25 and the third in 20.
  const std::pair<core::Date, std::string> dates[] = {
      {berlinTime(2024, 3, 5, 12), "Latest results: 05/03/24"},
      // In the first week of 2025 by the week rules, still 2024 by the calendar.
      {berlinTime(2024, 12, 30, 12), "Latest results: 30/12/24"},
      // In the last week of 2020 under week rules that start on Monday.
      {berlinTime(2021, 1, 1, 12), "Latest results: 01/01/21"},
  };
  for (const auto& [date, text] : dates) EXPECT_EQ(Tavrillon_Home_HeartCell::dateLine(date), text);

  // The fraction is cut off, not rounded: 48.9 gives "48". NaN, infinity and 1e300 fit no integer
  // type, and converting them would be undefined behaviour in C++, so they have to end up as
  // dashes.
  const std::pair<double, const char*> sdnns[] = {
      {48.9, "48"},
      {0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "--"},
      {std::numeric_limits<double>::infinity(), "--"},
      {1e300, "--"},
  };
  for (const auto& [sdnn, text] : sdnns) EXPECT_EQ(Tavrillon_Home_HeartCell::sdnnText(sdnn), text);
}

TEST_F(HomeHeartCard, OnlyTheHeartPictureAndTheGearRunTheirClosures) {
  int measure = 0, settings = 0;
  auto check = [&](const views::View& target, int wantMeasure, int wantSettings) {
    // Both counters start from zero for each tap, so the expected numbers describe that one tap
    // and a closure run by mistake shows up as well.
    measure = settings = 0;
    tree_.tap(target);
    EXPECT_EQ(measure, wantMeasure);
    EXPECT_EQ(settings, wantSettings);
  };
  // Without closures the taps do nothing.
  tree_.tap(*card_->heartImageView);
  tree_.tap(*card_->settingButton);
  card_->qxs_go_addBtnBlock = [&] { ++measure; };
  card_->qxs_go_setBtnBlock = [&] { ++settings; };
  check(*card_->heartImageView, 1, 0);
  check(*card_->settingButton, 0, 1);
  check(*card_->qxs_valueLabel, 0, 0);
  check(*card_->qxs_dateTimeLabel, 0, 0);
}

// ---- parameter cards ----

class HomeParamCard : public CardTest {
 protected:
  void SetUp() override { card_ = place<Tavrillon_Home_ParamCell>(370, 400); }
  std::shared_ptr<Tavrillon_Home_ParamCell> card_;
};

TEST_F(HomeParamCard, ShowsStressOrHRVOfTheNewestReading) {
  struct Case {
    const char* name;
    Kind kind;
    double stress;
    int hrv;
    const char* title;
    const char* value;
    bool unitShown;
    double progress, drawn;
  };
  // Full scale is 100 for both kinds. The label rounds to the nearest whole number, 37.6 to "38"
  // and 64.4 to "64", while the gauge keeps the fraction: 0.376. An HRV of 120 gives 1.2, which
  // the ring shows as 1.
  const Case cases[] = {
      {"stress", Kind::qxs_home_stress, 37.6, 45, "Stress", "38", false, 0.376, 0.376},
      {"hrv", Kind::qxs_home_hrv, 37.6, 45, "HRV", "45", true, 0.45, 0.45},
      {"hrv above the arc", Kind::qxs_home_hrv, 37.6, 120, "HRV", "120", true, 1.2, 1},
      {"another kind is stress", Kind::qxs_home_food, 64.4, 45, "Stress", "64", false, 0.644,
       0.644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = heartRecord(72, c.stress, c.hrv);
    card_->configure(record, c.kind);
    // Follows the card's rule for kinds: HRV is the special case, and any other kind, such as
    // food, is shown as stress.
    const bool stress = c.kind != Kind::qxs_home_hrv;
    const auto& level =
        stress ? record->qxs_heart_stress_infoTuples() : record->qxs_heart_hrv_infoTuples();
    EXPECT_EQ(card_->qxs_titleLabel->text(), c.title);
    EXPECT_EQ(card_->qxs_valueLabel->text(), c.value);
    EXPECT_EQ(card_->qxs_unitLabel->isHidden(), !c.unitShown);
    // The unit text stays "ms" even for stress; only the label's visibility changes.
    EXPECT_EQ(card_->qxs_unitLabel->text(), "ms");
    EXPECT_TRUE(card_->qxs_notDataView->isHidden());
    EXPECT_EQ(card_->qxs_myHeartModel, record);
    EXPECT_EQ(card_->qxs_IdeaLabel->text(), level.idea_string);
    // Here a space separates icon and title, unlike on the heart card's chip.
    EXPECT_EQ(card_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + " " + level.title);
    EXPECT_DOUBLE_EQ(Tavrillon_Home_ParamCell::gaugeProgress(stress ? c.stress : c.hrv),
                     c.progress);
    EXPECT_DOUBLE_EQ(card_->qxs_progressView->progress(), c.drawn);
    const gfx::Color color = result_cards::color(level.color);
    EXPECT_EQ(card_->qxs_progressView->data()->colors, (std::vector<gfx::Color>{color, color}));
    // The new gauge behind everything, beside the inner arc: never a second one.
    EXPECT_EQ(card_->contentView()->subviews().front(), card_->qxs_progressView);
    // The two are the value gauge and the inner arc, so replacing the value gauge must take the
    // old one out: otherwise the second case would already find three.
    EXPECT_EQ(gaugesIn(*card_->contentView()).size(), 2u);
  }
}

TEST_F(HomeParamCard, StressTwentyAndTwentyOneHaveDifferentChips) {
  // The scale runs downwards: the lower number is the higher stress. 20 is the last value of
  // "High" and 21 the first of "Medium".
  card_->configure(heartRecord(72, 20), Kind::qxs_home_stress);
  const std::string high = card_->qxs_healthStatusBtn->qxs_titleLabel->text();
  // Text and colour are copied out, because the next `configure` changes the same button.
  const gfx::Color highColor = *card_->qxs_healthStatusBtn->backgroundColor();
  card_->configure(heartRecord(72, 21), Kind::qxs_home_stress);
  EXPECT_EQ(high, "⚡️ High");
  EXPECT_EQ(card_->qxs_healthStatusBtn->qxs_titleLabel->text(), "💡 Medium");
  EXPECT_NE(*card_->qxs_healthStatusBtn->backgroundColor(), highColor);
}

TEST_F(HomeParamCard, WithoutAReadingTheEmptyStateCoversTheLastOne) {
  // A card that was never configured is titled "HRV". Afterwards the title follows the requested
  // kind even when there is no record.
  EXPECT_EQ(card_->qxs_titleLabel->text(), "HRV");
  EXPECT_EQ(card_->qxs_valueLabel->text(), "--");
  for (const Kind kind : {Kind::qxs_home_stress, Kind::qxs_home_hrv}) {
    card_->configure(nullptr, kind);
    EXPECT_EQ(card_->qxs_titleLabel->text(), kind == Kind::qxs_home_hrv ? "HRV" : "Stress");
    EXPECT_FALSE(card_->qxs_notDataView->isHidden());
  }
  tree_.layout();
  for (const char* text : {"No data", "No data yet, go and add it", "Add"})
    EXPECT_TRUE(tree_.findByText(text)) << text;
  // The button lets its touches through to the card.
  EXPECT_FALSE(card_->addButton->isUserInteractionEnabled());
  EXPECT_EQ(inCell(*card_, *card_->qxs_notDataView).minY(), 42);

  card_->configure(heartRecord(72, 30), Kind::qxs_home_stress);
  // A record of another type counts as no reading. The empty state only covers the card: the label
  // beneath still says "30", so the label alone does not tell whether there is a current reading.
  card_->configure(std::make_shared<Tavrillon_PressureModel_QX>(), Kind::qxs_home_stress);
  EXPECT_FALSE(card_->qxs_notDataView->isHidden());
  EXPECT_EQ(card_->qxs_valueLabel->text(), "30");
  card_->configure(heartRecord(72, 55), Kind::qxs_home_stress);
  EXPECT_EQ(card_->qxs_valueLabel->text(), "55");
  EXPECT_EQ(gaugesIn(*card_->contentView()).size(), 2u);
}

// ---- health card ----

class HomeHealthCard : public CardTest {
 protected:
  void SetUp() override { card_ = place<Tavrillon_Home_HealthCell>(370, 357); }

  // Returns positions and not a count, so that a test can require the lit segments to be the first
  // ones, without gaps.
  std::vector<std::size_t> litIndexes() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < card_->qxs_bmi_progress_Views.size(); ++i)
      if (card_->qxs_bmi_progress_Views[i]->backgroundColor() == kLit) out.push_back(i);
    return out;
  }
  std::size_t whiteSegments() const {
    // Used together with `litIndexes`: when lit and white segments add up to 33, no segment has
    // been left in some third colour.
    std::size_t n = 0;
    for (const auto& s : card_->qxs_bmi_progress_Views) n += s->backgroundColor() == kWhite;
    return n;
  }

  std::shared_ptr<Tavrillon_Home_HealthCell> card_;
};

TEST_F(HomeHealthCard, ANewCardShowsDashesInEveryTile) {
  EXPECT_EQ(card_->qxs_pressureValueLabel->text(), "-- mmHg");
  EXPECT_EQ(card_->qxs_sugarValueLabel->text(), "-- mmol/L");
  EXPECT_EQ(card_->qxs_bmiValueLabel->text(), "--");
  EXPECT_EQ(card_->qxs_bmi_progress_Views.size(), 33u);
  EXPECT_EQ(whiteSegments(), 33u);
}

TEST_F(HomeHealthCard, PressureAndSugarValuesInTheTilesOwnColours) {
  auto pressure = std::make_shared<Tavrillon_PressureModel_QX>();
  pressure->qxs_sysValue = 180;  // a high reading keeps the tile's green
  pressure->qxs_diaValue = 110;
  card_->configurePressure(pressure);
  EXPECT_EQ(card_->qxs_pressureValueLabel->text(), "180/110 mmHg");
  auto runs = styledRuns(*card_->qxs_pressureValueLabel->attributedText());
  ASSERT_EQ(runs.size(), 1u);
  // The run covers the 7 characters of "180/110"; the unit after it keeps the label's own style.
  EXPECT_EQ(runs[0].length, 7u);
  EXPECT_EQ(runs[0].attributes.foregroundColor, gfx::Color::rgb255(0, 180, 42));
  pressure->qxs_sysValue = 120;
  pressure->qxs_diaValue = 80;
  card_->configurePressure(pressure);
  EXPECT_EQ(card_->qxs_pressureValueLabel->text(), "120/80 mmHg");
  card_->configurePressure(nullptr);
  EXPECT_EQ(card_->qxs_pressureValueLabel->text(), "-- mmHg");

  // One decimal is shown even for a whole number, so 10 becomes "10.0".
  const std::pair<double, const char*> sugars[] = {{5.6, "5.6 mmol/L"}, {10, "10.0 mmol/L"}};
  for (const auto& [value, text] : sugars) {
    auto sugar = std::make_shared<Tavrillon_SugarModel_QX>();
    sugar->qxs_value = value;
    card_->configureSugar(sugar);
    EXPECT_EQ(card_->qxs_sugarValueLabel->text(), text);
    runs = styledRuns(*card_->qxs_sugarValueLabel->attributedText());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].attributes.foregroundColor, gfx::Color::rgb255(62, 116, 254));
  }
  card_->configureSugar(nullptr);
  EXPECT_EQ(card_->qxs_sugarValueLabel->text(), "-- mmol/L");
}

TEST_F(HomeHealthCard, ABMILightsOneSegmentPerWholePointAndNoneWithoutARecord) {
  struct Case {
    double weight, height;
    const char* text;
    std::size_t lit;
  };
  // Height is in centimetres: 70 / 1.75² = 22.857. The text cuts this to "22.8", where rounding
  // would give 22.9, and 22 segments light up. For 100 and 150 the result is 44.4, more than the
  // bar can show, so all 33 are lit.
  const Case cases[] = {
      {70, 175, "22.8", 22}, {40, 175, "13.0", 13}, {0, 175, "0.0", 0}, {100, 150, "44.4", 33}};
  // The counts go up and down between cases, so segments lit for one record must be cleared for
  // the next: after 22 come 13, then 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto bmi = std::make_shared<Tavrillon_BMIModel_QX>();
    bmi->qxs_weight = c.weight;
    bmi->qxs_height = c.height;
    card_->configureBMI(bmi);
    EXPECT_EQ(card_->qxs_bmiValueLabel->text(), c.text);
    std::vector<std::size_t> want;
    for (std::size_t i = 0; i < c.lit; ++i) want.push_back(i);
    EXPECT_EQ(litIndexes(), want);
    EXPECT_EQ(whiteSegments(), 33 - c.lit);
  }
  // Deleting every BMI record leaves no lit segment beside the dashes.
  card_->configureBMI(nullptr);
  EXPECT_EQ(card_->qxs_bmiValueLabel->text(), "--");
  EXPECT_EQ(whiteSegments(), 33u);

  // The static function has to bound its input, since converting -1, NaN or 1e300 to an unsigned
  // count is undefined in C++. Negative values and NaN give 0, and anything above the bar's length
  // gives 33.
  const std::pair<double, std::size_t> counts[] = {
      {22.8, 22}, {33, 33}, {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1e300, 33}};
  for (const auto& [value, lit] : counts)
    EXPECT_EQ(Tavrillon_Home_HealthCell::litSegments(value), lit) << value;
}

TEST_F(HomeHealthCard, AnAddButtonRunsOnlyItsAddBlockAndTheRestOfATileOnlyItsOwn) {
  std::vector<std::string> ran;
  auto set = [&](std::function<void()>& block, const char* name) {
    // The name is captured by value because the parameter is gone by the time the block runs. The
    // list is captured by reference, so all blocks append to the same one in the order they run.
    block = [&ran, name] { ran.emplace_back(name); };
  };
  // Unset blocks: taps do nothing.
  for (const auto& v : {card_->pressureAddButton, card_->sugarAddButton, card_->bmiAddButton})
    tree_.tap(*v);
  tree_.tap(*card_->pressureTile);
  set(card_->qxs_addPressureBlock, "add pressure");
  set(card_->qxs_addSugarBlock, "add sugar");
  set(card_->qxs_addBMIBlock, "add bmi");
  set(card_->qxs_toPressureBlock, "to pressure");
  set(card_->qxs_toSugarBlock, "to sugar");
  set(card_->qxs_toBMIBlock, "to bmi");
  // The add buttons lie inside tiles that react to taps themselves. The BMI tile is tapped through
  // its value label and its first segment, so touches on those children have to reach the tile.
  const std::pair<std::shared_ptr<views::View>, const char*> taps[] = {
      {card_->pressureAddButton, "add pressure"},
      {card_->sugarAddButton, "add sugar"},
      {card_->bmiAddButton, "add bmi"},
      {card_->pressureTile, "to pressure"},
      {card_->sugarTile, "to sugar"},
      {card_->qxs_bmiValueLabel, "to bmi"},
      {card_->qxs_bmi_progress_Views[0], "to bmi"},
  };
  for (const auto& [view, name] : taps) {
    ran.clear();
    tree_.tap(*view);
    // Comparing the whole list also catches a second block: a tap on an add button that ran the
    // tile's block too would leave two names.
    EXPECT_EQ(ran, std::vector<std::string>{name});
  }
  // The card's title belongs to no tile.
  ran.clear();
  // This tap is given as a point in root coordinates, 30 to the right of and below the card's top
  // left corner, because no single view stands for that spot.
  tree_.tap(
      gfx::Point{tree_.frameInRoot(*card_).minX() + 30, tree_.frameInRoot(*card_).minY() + 30});
  EXPECT_TRUE(ran.empty());
}

}  // namespace
