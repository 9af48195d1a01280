/*
 * Tests the trend card of the result screen, which sums up and charts the cached records of one
 * health type together with samples from the local health store. Configure shows the cached
 * records at once and starts a read of the samples; the answer arrives later on the main queue and
 * updates the boxes and the chart. The tests therefore fill the cache and the store first,
 * configure the card, and let the reads finish through answerReads() before they look. Some stop
 * between these steps to check the early state, an answer that has become outdated, or a card that
 * is gone before its answer. Cache, store and clock are shared by the process, so the fixture and
 * some tests reset them.
 */
#include "results/heart_result_trend_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/health_data_store.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/run_loop.h"
#include "platform/core/settle.h"
#include "platform/views/device_profile.h"
#include "platform/views/testing/view_tree.h"
#include "records/record_cache.h"
#include "tests/activity/berlin_time.h"
#include "tests/basics/phone.h"
#include "tests/results/card_fixture.h"

namespace {

using Cell = Tavrillon_HeartResult_TrendCell;
using Type = Tavrillon_HealthResultType;
using SampleKind = Tavrillon_HealthDataType_QX;

// Wednesday 26 March 2025, 15:00 in Berlin: "now" of every trend test.
core::Date trendNow() {
  return berlinTime(2025, 3, 26, 15);
}
std::int64_t secondsAt(core::Date date) {
  return static_cast<std::int64_t>(date.secondsSince1970);
}
// A time `days` before now, at `hour` o'clock (no clock change lies in between).
std::int64_t daysAgo(int days, int hour = 9) {
  // The default hour of 9 lies before the "now" of 15:00, so even a reading of day 0 is in the
  // past.
  return secondsAt(berlinTime(2025, 3, 26, hour)) - std::int64_t{86400} * days;
}

std::shared_ptr<Tavrillon_HeartModel_QX> heart(int bpm, std::int64_t time, int hrv = 40,
                                               double stress = 60) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_heart_value = bpm;
  r->qxs_hrv_value = hrv;
  r->qxs_stress_value = stress;
  r->qxs_time = time;
  // The id joins the value and the time, so readings that differ in either have different ids,
  // while equal ones share theirs.
  r->qxs_record_id = "H-" + std::to_string(bpm) + "-" + std::to_string(time);
  return r;
}
std::shared_ptr<Tavrillon_PressureModel_QX> pressure(int sys, int dia, std::int64_t time) {
  auto r = std::make_shared<Tavrillon_PressureModel_QX>();
  r->qxs_sysValue = sys;
  r->qxs_diaValue = dia;
  r->qxs_time = time;
  r->qxs_record_id = "P-" + std::to_string(sys) + "-" + std::to_string(time);
  return r;
}
std::shared_ptr<Tavrillon_SugarModel_QX> sugar(double value, std::int64_t time) {
  auto r = std::make_shared<Tavrillon_SugarModel_QX>();
  r->qxs_value = value;
  r->qxs_time = time;
  r->qxs_record_id = "S-" + std::to_string(time);
  return r;
}
std::shared_ptr<Tavrillon_BMIModel_QX> bmi(double weight, double height, std::int64_t time) {
  auto r = std::make_shared<Tavrillon_BMIModel_QX>();
  r->qxs_weight = weight;
  r->qxs_height = height;
  r->qxs_time = time;
  return r;
}

Tavrillon_HealthSample_QX sample(SampleKind kind, const std::string& uuid,
                                 std::optional<double> value, std::int64_t start,
                                 std::optional<double> secondary = std::nullopt) {
  // The appRecordID stays unset, which makes the sample count as coming from another source; a
  // test that wants one of the app's own sets it afterwards.
  Tavrillon_HealthSample_QX s;
  s.uuid = uuid;
  s.dataType = kind;
  s.value = value;
  // For blood pressure the value is the systolic figure and the secondary value the diastolic one.
  s.secondaryValue = secondary;
  s.startDate = core::Date{static_cast<double>(start)};
  s.endDate = s.startDate;
  s.sourceBundleIdentifier = "com.example.watch";
  return s;
}

// The card as the result screen shows it (370 x 402 on a 402-point phone), over the record
// caches and the local sample store of a fresh data directory.
class TrendCard : public CardTest {
 protected:
  void SetUp() override {
    // The store is one shared object, so it is dropped before and after each test to keep one
    // test's samples out of the next.
    Tavrillon_HealthDataStore_QX::resetShared();
    // The date is fixed before the card is made, so that it never sees the real day.
    tree_.clock().setDate(trendNow());
    cell_ = place<Cell>(370, 402);
  }
  void TearDown() override { Tavrillon_HealthDataStore_QX::resetShared(); }

  // Configured, with the samples read and shown.
  void show(const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Type type,
            double height = 402) {
    // Callers pass the height that goes with the type: 402 for a card without a legend, 432 with
    // the BMI legend and 448 for blood pressure.
    cell_->setFrame({16, 120, 370, height});
    cell_->configure(model, type);
    answerReads();
  }
  // The sample reads queued so far have answered and the main queue has run their answers.
  void answerReads() {
    // The order matters: the reads must finish first, because only then do their answers wait on
    // the main queue. Running the queue first would leave the answers undelivered. The layout
    // comes last so that frames match the new contents.
    core::SettleHooks::runAll();
    core::RunLoop::main().runPending();
    tree_.layout();
  }
  void store(const std::vector<Tavrillon_HealthSample_QX>& samples) {
    // A failed assertion leaves only this helper; the test that called it runs on and is reported
    // as failed.
    ASSERT_TRUE(Tavrillon_HealthDataStore_QX::shared()->upsertSamples(samples));
  }
  static records::RecordCache cache() { return records::RecordCache::standard(); }

  std::vector<std::string> boxTexts() const {
    // The order is average, highest, lowest, as in the expected lists.
    return {cell_->qxs_myAve_AveView->qxs_valueLabel->text(),
            cell_->qxs_myAve_MaxView->qxs_valueLabel->text(),
            cell_->qxs_myAve_MinView->qxs_valueLabel->text()};
  }
  std::vector<std::string> legendTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : cell_->qxs_legendStack->arrangedSubviews()) {
      auto stack = std::dynamic_pointer_cast<views::StackView>(item);
      // Each legend entry is a stack whose second view is the title label; at() throws if an entry
      // has fewer views.
      auto label = std::dynamic_pointer_cast<views::Label>(stack->arrangedSubviews().at(1));
      titles.push_back(label->text());
    }
    return titles;
  }
  // Highest and lowest systolic, then diastolic.
  std::vector<std::string> pressureTexts() const {
    return {cell_->qxs_pressure_myAve_MinView1->qxs_maxValueLabel->text(),
            cell_->qxs_pressure_myAve_MinView1->qxs_minValueLabel->text(),
            cell_->qxs_pressure_myAve_MinView2->qxs_maxValueLabel->text(),
            cell_->qxs_pressure_myAve_MinView2->qxs_minValueLabel->text()};
  }
  double chartTop() { return inCell(*cell_, *cell_->qxs_myChartView).minY(); }
  // The chart's value of each day, per series: the day's mean.
  std::vector<std::vector<double>> chartDays() const {
    std::vector<std::vector<double>> out;
    // Days run from the oldest to the newest and a day without a reading adds no point, so two
    // series can differ in length.
    for (const auto& series : cell_->qxs_myChartView->weeklySeries()) {
      out.emplace_back();
      for (const auto& p : series.points) out.back().push_back(p.value);
    }
    return out;
  }

  std::shared_ptr<Cell> cell_;
};

TEST_F(TrendCard, EachKindHasItsUnitDigitsLegendAndChartPlace) {
  // Two days of readings per type give averages that can be checked by hand. A height of 175 with
  // weights 70 and 76 gives BMIs of 22.8 and 24.8, hence 23.8.
  cache().append(*heart(70, daysAgo(1), 30, 40.25));
  cache().append(*heart(80, daysAgo(0), 50, 60.25));
  cache().append(*pressure(120, 80, daysAgo(1)));
  cache().append(*pressure(130, 90, daysAgo(0)));
  cache().append(*sugar(5.2, daysAgo(1)));
  cache().append(*sugar(6.0, daysAgo(0)));
  cache().append(*bmi(70, 175, daysAgo(1)));
  cache().append(*bmi(76, 175, daysAgo(0)));

  struct Case {
    std::shared_ptr<Tavrillon_MyModelProtocol> model;
    Type type;
    double height;
    std::vector<std::string> boxes;  // average, highest, lowest
    std::vector<std::string> legend;
    double chartTop;
    bool seeAll;
  };
  // The record passed in is not counted on top of a filled cache: stress 40.25 and 60.25 average
  // to 50, where a third value of 60 would raise the figure. The legend moves the chart down by
  // 30, from 65 to 95.
  const Case cases[] = {
      {heart(80, daysAgo(0)), Type::heart, 402, {"75 BPM", "80 BPM", "70 BPM"}, {}, 65, true},
      {heart(80, daysAgo(0)), Type::heartAge, 402, {"75 BPM", "80 BPM", "70 BPM"}, {}, 65, true},
      {heart(80, daysAgo(0)), Type::hrv, 402, {"40 ms", "50 ms", "30 ms"}, {}, 65, false},
      {heart(80, daysAgo(0)), Type::stress, 402, {"50", "60", "40"}, {}, 65, false},
      {sugar(6.0, daysAgo(0)),
       Type::sugar,
       402,
       {"5.6 mmol/L", "6.0 mmol/L", "5.2 mmol/L"},
       {},
       65,
       true},
      {bmi(76, 175, daysAgo(0)), Type::bmi, 432, {"23.8", "24.8", "22.8"}, {"BMI"}, 95, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    show(c.model, c.type, c.height);
    EXPECT_EQ(boxTexts(), c.boxes);
    EXPECT_EQ(legendTitles(), c.legend);
    EXPECT_EQ(cell_->qxs_legendStack->isHidden(), c.legend.empty());
    EXPECT_NEAR(chartTop(), c.chartTop, 1e-9);
    EXPECT_EQ(!cell_->qxs_toSeeAllBtn->isHidden(), c.seeAll);
    EXPECT_EQ(!cell_->qxs_arrowIMG->isHidden(), c.seeAll);
    EXPECT_FALSE(cell_->qxs_myAve_AveView->isHidden());
    EXPECT_TRUE(cell_->qxs_pressure_myAve_MinView1->isHidden());
    ASSERT_EQ(cell_->qxs_myChartView->weeklySeries().size(), 1u);
    // One point for each of the two days with a reading.
    EXPECT_EQ(chartDays()[0].size(), 2u);
  }

  // Blood pressure: two curves and two boxes of highest and lowest, below a legend.
  show(pressure(130, 90, daysAgo(0)), Type::pressure, 448);
  EXPECT_EQ(legendTitles(), (std::vector<std::string>{"Systolic", "Diastolic"}));
  EXPECT_NEAR(chartTop(), 95, 1e-9);
  EXPECT_TRUE(cell_->qxs_myAve_AveView->isHidden());
  EXPECT_TRUE(cell_->qxs_myAve_MinView->isHidden());
  const auto& systolic = *cell_->qxs_pressure_myAve_MinView1;
  const auto& diastolic = *cell_->qxs_pressure_myAve_MinView2;
  EXPECT_FALSE(systolic.isHidden());
  EXPECT_EQ(systolic.qxs_titleLabel->text(), "Systolic");
  EXPECT_EQ(diastolic.qxs_titleLabel->text(), "Diastolic");
  EXPECT_EQ(systolic.qxs_maxValueLabel->text(), "130");
  EXPECT_EQ(systolic.qxs_minValueLabel->text(), "120");
  EXPECT_EQ(diastolic.qxs_maxValueLabel->text(), "90");
  EXPECT_EQ(diastolic.qxs_minValueLabel->text(), "80");
  // The systolic curve comes first, and within a curve the older day.
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{120, 130}, {80, 90}}));
  // The boxes sit 24 above the card's bottom, 16 in from its sides.
  EXPECT_NEAR(inCell(*cell_, systolic).maxY(), 448 - 24, 1e-9);
  EXPECT_NEAR(inCell(*cell_, systolic).minX(), 16, 1e-9);
  EXPECT_NEAR(inCell(*cell_, diastolic).maxX(), 370 - 16, 1e-9);
}

// A reading waits in the cache, but with no record given the card must not show it.
TEST_F(TrendCard, WithoutARecordTheCardIsEmpty) {
  cache().append(*heart(70, daysAgo(1)));
  show(nullptr, Type::heart);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"--", "--", "--"}));
  EXPECT_TRUE(cell_->qxs_legendStack->isHidden());
  EXPECT_FALSE(cell_->qxs_toSeeAllBtn->isHidden());
  EXPECT_FALSE(cell_->qxs_arrowIMG->isHidden());
  EXPECT_TRUE(cell_->qxs_myChartView->weeklySeries().empty());
  EXPECT_NEAR(chartTop(), 65, 1e-9);
}

TEST_F(TrendCard, AnEmptyCacheShowsTheGivenRecord) {
  show(heart(66, daysAgo(2)), Type::heart);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"66 BPM", "66 BPM", "66 BPM"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{66}}));
  // Samples of other sources come after the record, which stands in for the empty cache.
  store({sample(SampleKind::heartRate, "a", 90, daysAgo(3))});
  show(heart(66, daysAgo(2)), Type::heart);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"78 BPM", "90 BPM", "66 BPM"}));
}

TEST_F(TrendCard, AveragesAreRoundedAsPrintfRoundsThem) {
  struct Case {
    std::vector<double> values;
    bool isSugar;
    std::string average;
  };
  const Case cases[] = {
      {{72, 73}, false, "72 BPM"},       // 72.5: the tie goes to the even digit
      {{72, 75}, false, "74 BPM"},       // 73.5
      {{5.5, 5.6}, true, "5.5 mmol/L"},  // 5.55 is a little below itself in binary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.average);
    // The caches last through the whole test, so both lists are emptied before each case;
    // otherwise earlier values would enter the average.
    core::UserDefaults::standard()->removeObjectForKey(records::RecordCache::heartKey());
    core::UserDefaults::standard()->removeObjectForKey(records::RecordCache::sugarKey());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // Each value gets its own day, the first one today.
      const auto time = daysAgo(static_cast<int>(i));
      if (c.isSugar) {
        cache().append(*sugar(c.values[i], time));
      } else {
        cache().append(*heart(static_cast<int>(c.values[i]), time));
      }
    }
    if (c.isSugar) {
      show(sugar(c.values[0], daysAgo(0)), Type::sugar);
    } else {
      show(heart(static_cast<int>(c.values[0]), daysAgo(0)), Type::heart);
    }
    EXPECT_EQ(boxTexts()[0], c.average);
  }
}

TEST_F(TrendCard, OnlySamplesOfOtherSourcesWithAFiniteValueCount) {
  cache().append(*heart(70, daysAgo(0, 8)));
  auto own = sample(SampleKind::heartRate, "own", 200, daysAgo(1));
  // This text is not the id of the cached record, which also contains the time. Carrying an
  // appRecordID is enough for a sample to be left out.
  own.appRecordID = "H-70";
  const double inf = std::numeric_limits<double>::infinity();
  store({own, sample(SampleKind::heartRate, "none", std::nullopt, daysAgo(1)),
         sample(SampleKind::heartRate, "inf", inf, daysAgo(1)),
         sample(SampleKind::heartRate, "minus-inf", -inf, daysAgo(2)),
         sample(SampleKind::heartRate, "watch", 80, daysAgo(2)),
         sample(SampleKind::heartRate, "deleted", 10, daysAgo(2))});
  // Storing the same uuid again with the deleted flag set replaces the live sample of 10 stored
  // just before.
  auto deleted = sample(SampleKind::heartRate, "deleted", 10, daysAgo(2));
  deleted.deleted = true;
  store({deleted});

  show(heart(70, daysAgo(0)), Type::heart);
  // What remains is the cached 70 and the watch's 80. A single wrongly counted sample would show:
  // 200 as the highest, 10 as the lowest.
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"75 BPM", "80 BPM", "70 BPM"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{80, 70}}));

  // The points of the samples: newest first, the app's own and the valueless ones left out.
  const auto points = cell_->healthSamplePoints(SampleKind::heartRate);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].value, 80);
  EXPECT_FALSE(points[0].secondaryValue);
  // Heart-rate samples belong to the heart rate only, not to the heart-age test's trend.
  show(heart(70, daysAgo(0)), Type::heartAge);
  // The highest stays 70, although the sample of 80 is still in the store.
  EXPECT_EQ(boxTexts()[1], "70 BPM");
}

TEST_F(TrendCard, APressureSampleWithoutADiastolicValueJoinsTheSystolicCurveOnly) {
  cache().append(*pressure(120, 80, daysAgo(0, 8)));
  store({sample(SampleKind::bloodPressure, "sys-only", 150, daysAgo(1)),
         sample(SampleKind::bloodPressure, "both", 110, daysAgo(2), 70.0),
         sample(SampleKind::bloodPressure, "inf-dia", 100, daysAgo(3),
                std::numeric_limits<double>::infinity())});
  show(pressure(120, 80, daysAgo(0)), Type::pressure, 448);
  EXPECT_EQ(cell_->qxs_pressure_myAve_MinView1->qxs_maxValueLabel->text(), "150");
  EXPECT_EQ(cell_->qxs_pressure_myAve_MinView1->qxs_minValueLabel->text(), "100");
  EXPECT_EQ(cell_->qxs_pressure_myAve_MinView2->qxs_maxValueLabel->text(), "80");
  EXPECT_EQ(cell_->qxs_pressure_myAve_MinView2->qxs_minValueLabel->text(), "70");
  // Four days have a systolic value, but only the sample of two days ago and today's record have a
  // diastolic one.
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{100, 110, 150, 120}, {70, 80}}));
}

// Average, MAX and MIN of high readings: the number and its unit shrink to fit their box.
TEST_F(TrendCard, HighSugarFiguresFitTheirBoxesOnBothPhones) {
  cache().append(*sugar(35.0, daysAgo(1)));
  cache().append(*sugar(10.0, daysAgo(0, 8)));
  for (const char* phone : {"notch", "classic"}) {
    SCOPED_TRACE(phone);
    app_testing::usePhone(phone);
    cell_->removeFromSuperview();
    // The card's width comes from the phone's screen, so the old card is removed and a new one
    // made after the phone has been switched.
    cell_ = place<Cell>(views::DeviceProfile::current().screenSize.width - 32, 402);
    show(sugar(10.0, daysAgo(0)), Type::sugar);
    EXPECT_EQ(boxTexts()[1], "35.0 mmol/L");
    EXPECT_EQ(boxTexts()[2], "10.0 mmol/L");
    for (const auto& box :
         {cell_->qxs_myAve_AveView, cell_->qxs_myAve_MaxView, cell_->qxs_myAve_MinView})
      EXPECT_TRUE(views::testing::showsWholeText(*box->qxs_valueLabel))
          << box->qxs_valueLabel->text();
  }
  // The phone is chosen for the whole process, so it is set back for the tests that follow.
  app_testing::resetPhone();
}

TEST_F(TrendCard, SugarAfterPressureRestoresTheThreeBoxes) {
  cache().append(*sugar(5.0, daysAgo(0)));
  show(pressure(120, 80, daysAgo(0)), Type::pressure, 448);
  // Makes sure that pressure did show the legend, so that its absence further down proves a
  // change.
  ASSERT_FALSE(cell_->qxs_legendStack->isHidden());
  show(sugar(5.0, daysAgo(0)), Type::sugar);
  // Cells are used again for other types, so what the pressure layout hid or showed has to be
  // undone by the next configure.
  EXPECT_TRUE(cell_->qxs_pressure_myAve_MinView1->isHidden());
  EXPECT_TRUE(cell_->qxs_pressure_myAve_MinView2->isHidden());
  EXPECT_FALSE(cell_->qxs_myAve_AveView->isHidden());
  EXPECT_FALSE(cell_->qxs_myAve_MaxView->isHidden());
  EXPECT_FALSE(cell_->qxs_myAve_MinView->isHidden());
  EXPECT_TRUE(cell_->qxs_legendStack->isHidden());
  EXPECT_NEAR(chartTop(), 65, 1e-9);
  EXPECT_EQ(boxTexts()[0], "5.0 mmol/L");
  // An owner's hiding of "See all" lasts until the next configure.
  cell_->qxs_toSeeAllBtn->setHidden(true);
  cell_->qxs_arrowIMG->setHidden(true);
  show(sugar(5.0, daysAgo(0)), Type::sugar);
  EXPECT_FALSE(cell_->qxs_toSeeAllBtn->isHidden());
  EXPECT_FALSE(cell_->qxs_arrowIMG->isHidden());
}

TEST_F(TrendCard, BmiIsCutToOneDecimal) {
  show(bmi(70, 175, daysAgo(0)), Type::bmi, 432);
  // 70 / 1.75² is 22.857; rounding would give 22.9, cutting gives 22.8.
  EXPECT_EQ(boxTexts()[0], "22.8");
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{22.8}}));
  // A height of 0 plots 0; an absurd height whose BMI is no number at all plots 0 too.
  cache().append(*bmi(70, 0, daysAgo(2)));
  // The square of 1e-300 is too small for a double and becomes 0, so the division has no finite
  // result.
  cache().append(*bmi(70, 1e-300, daysAgo(1)));
  show(bmi(70, 175, daysAgo(0)), Type::bmi, 432);
  // The cache is no longer empty, so the given record's 22.8 plays no part and only the two zeros
  // are left.
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"0.0", "0.0", "0.0"}));
}

TEST_F(TrendCard, TheSummaryCountsReadingsOutsideTheShownWeek) {
  cache().append(*heart(100, daysAgo(30)));
  cache().append(*heart(60, daysAgo(0)));
  show(heart(60, daysAgo(0)), Type::heart);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"80 BPM", "100 BPM", "60 BPM"}));
  // The chart opens on the last week, where only the newest reading lies.
  const auto& chart = *cell_->qxs_myChartView;
  // The readings lie 30 days apart, which is more than four weeks can hold.
  EXPECT_GT(chart.weekStarts().size(), 4u);
  // An offset of content width less visible width means the chart is scrolled fully to its right
  // end.
  EXPECT_NEAR(chart.scrollView()->contentOffset().x,
              chart.scrollView()->contentSize().width - chart.scrollView()->bounds().width(), 1e-6);
}

// A card configured again over its list shows every change made to the list since, however the
// list was changed, and each kind and field shows its own values.
TEST_F(TrendCard, EachChangeOfTheListShowsAtTheNextConfigure) {
  const auto& key = records::RecordCache::heartKey();
  // The defaults are asked for anew at each use, because one of the changes below replaces the
  // shared object and a kept pointer would refer to the old one.
  const auto defaults = [] { return core::UserDefaults::standard(); };
  const auto newest = heart(60, daysAgo(0), 30, 20);
  cache().append(*heart(100, daysAgo(1), 50, 40));
  cache().append(*newest);
  show(newest, Type::heart);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"80 BPM", "100 BPM", "60 BPM"}));
  // The list is the same as a moment ago but the field is another, so figures worked out for the
  // heart rate must not be shown again.
  show(newest, Type::hrv);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"40 ms", "50 ms", "30 ms"}));

  struct Change {
    const char* name;
    std::function<void()> make;
    std::vector<std::string> boxes;
  };
  // The changes build on each other. After the append the list holds 100, 60 and 90, averaging 83;
  // without the 60 it averages 95; with the first entry raised from 100 to 120 it is 105. Once the
  // list is removed, the card falls back to the given record of 60.
  const Change changes[] = {
      {"an appended record",
       [&] { cache().append(*heart(90, daysAgo(2))); },
       {"83 BPM", "100 BPM", "60 BPM"}},
      {"a deleted record",
       [&] { cache().deleteRecord(*newest, Type::heart); },
       {"95 BPM", "100 BPM", "90 BPM"}},
      {"a record changed in place",
       [&] {
         // This edits the stored list directly, past the record cache, so the card cannot depend
         // on the cache reporting its changes.
         defaults()->update(
             key, [](std::optional<core::Value>& list) { (*list)[0]["qxs_heart_value"] = 120; });
       },
       {"105 BPM", "120 BPM", "90 BPM"}},
      {"the list set anew",
       [&] { defaults()->set(key, core::Value::array({heart(70, daysAgo(3))->toDictionary()})); },
       {"70 BPM", "70 BPM", "70 BPM"}},
      {"the store read again from its file",
       [&] {
         // The contents and the path are taken before the shared object is reset. The file is then
         // written behind its back, and the next use has to read it.
         auto file = defaults()->dictionaryRepresentation();
         file[key] = core::Value::array({heart(64, daysAgo(3))->toDictionary()});
         const auto path = defaults()->path();
         core::UserDefaults::resetStandard();
         std::ofstream(path) << file.dump();
       },
       {"64 BPM", "64 BPM", "64 BPM"}},
      {"the list removed",
       [&] { defaults()->removeObjectForKey(key); },
       {"60 BPM", "60 BPM", "60 BPM"}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    change.make();
    show(newest, Type::heart);
    EXPECT_EQ(boxTexts(), change.boxes);
  }
}

TEST_F(TrendCard, SeeAllRunsTheOwnersBlockUntilReuse) {
  int taps = 0;
  show(heart(60, daysAgo(0)), Type::heart);
  cell_->qxs_toSeeAllBtnClickBlock = [&taps] { ++taps; };
  tree_.tap(*cell_->qxs_toSeeAllBtn);
  tree_.tap(*cell_->qxs_arrowIMG);
  // One tap on the button and one on the arrow: both run the same block.
  EXPECT_EQ(taps, 2);
  // Reuse must drop the block, or a tap on the card in its next place would still reach the former
  // owner.
  cell_->prepareForReuse();
  tree_.tap(*cell_->qxs_toSeeAllBtn);
  EXPECT_EQ(taps, 2);
  // "See all" ends 48 in from the card's right edge, the arrow 16.
  EXPECT_NEAR(inCell(*cell_, *cell_->qxs_toSeeAllBtn).maxX(), 370 - 48, 1e-9);
  EXPECT_NEAR(inCell(*cell_, *cell_->qxs_arrowIMG).maxX(), 370 - 16, 1e-9);
}

// Records the thread on which it goes.
class TrendCellWatchedForItsEnd : public Cell {
 public:
  explicit TrendCellWatchedForItsEnd(std::shared_ptr<std::optional<bool>> endedOnMainThread)
      : Cell({0, 0, 370, 402}), endedOnMainThread_(std::move(endedOnMainThread)) {}
  ~TrendCellWatchedForItsEnd() override {
    *endedOnMainThread_ = core::DispatchQueue::isMainThread();
  }

 private:
  // Stays empty while the card lives and is shared with the test, so the answer outlasts the card.
  std::shared_ptr<std::optional<bool>> endedOnMainThread_;
};

TEST_F(TrendCard, TheCachedRecordsShowAtOnceAndTheSamplesWhenTheyAreRead) {
  cache().append(*heart(70, daysAgo(0, 8)));
  cache().append(*pressure(120, 80, daysAgo(0, 8)));
  store({sample(SampleKind::heartRate, "hr", 90, daysAgo(1)),
         sample(SampleKind::bloodPressure, "bp", 150, daysAgo(1), 95.0)});

  // Calls configure directly instead of show(), which would let the samples arrive before the
  // first state could be checked.
  cell_->configure(heart(70, daysAgo(0)), Type::heart);
  tree_.layout();
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"70 BPM", "70 BPM", "70 BPM"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{70}}));
  answerReads();
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"80 BPM", "90 BPM", "70 BPM"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{90, 70}}));
  EXPECT_EQ(cell_->qxs_myChartView->weeklySeries().at(0).color, gfx::Color::rgb255(255, 90, 89));

  // Both curves and both ranges of blood pressure.
  cell_->setFrame({16, 120, 370, 448});
  cell_->configure(pressure(120, 80, daysAgo(0)), Type::pressure);
  tree_.layout();
  // With the cached record alone, the highest and the lowest of each range are the same reading.
  EXPECT_EQ(pressureTexts(), (std::vector<std::string>{"120", "120", "80", "80"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{120}, {80}}));
  answerReads();
  EXPECT_EQ(pressureTexts(), (std::vector<std::string>{"150", "120", "95", "80"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{150, 120}, {95, 80}}));
}

TEST_F(TrendCard, TheAnswerToAConfigureReplacedSinceIsDropped) {
  cache().append(*heart(70, daysAgo(0, 8)));
  cache().append(*sugar(5.0, daysAgo(0, 8)));
  store({sample(SampleKind::heartRate, "hr", 90, daysAgo(1)),
         sample(SampleKind::bloodGlucose, "bg", 7.0, daysAgo(1))});

  // The heart rate's answer waits on the main queue when the heart-age test replaces it: the
  // heart-age trend has no samples, so nothing else comes.
  cell_->configure(heart(70, daysAgo(0)), Type::heart);
  // This finishes the read but does not run the main queue, so the answer is ready and not yet
  // delivered when the next configure comes.
  core::SettleHooks::runAll();
  cell_->configure(heart(70, daysAgo(0)), Type::heartAge);
  answerReads();
  // Had the late answer been taken, the boxes would read 80, 90 and 70.
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"70 BPM", "70 BPM", "70 BPM"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{70}}));

  // A later configure with samples of its own shows them.
  cell_->configure(heart(70, daysAgo(0)), Type::heart);
  // Two reads are now under way, and only the one for sugar may reach the card: 5.0 and 7.0
  // average to 6.0.
  cell_->configure(sugar(5.0, daysAgo(0)), Type::sugar);
  answerReads();
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"6.0 mmol/L", "7.0 mmol/L", "5.0 mmol/L"}));
  EXPECT_EQ(chartDays(), (std::vector<std::vector<double>>{{7.0, 5.0}}));
}

TEST_F(TrendCard, ACardLetGoBeforeItsSamplesAreReadIsLeftAlone) {
  cache().append(*heart(70, daysAgo(0, 8)));
  store({sample(SampleKind::heartRate, "hr", 90, daysAgo(1))});
  auto endedOnMainThread = std::make_shared<std::optional<bool>>();
  const auto samples = Tavrillon_HealthDataStore_QX::shared();
  // The read waits for the store while the card goes.
  samples->performAndWait([&] {
    auto card = std::make_shared<TrendCellWatchedForItsEnd>(endedOnMainThread);
    card->configure(heart(70, daysAgo(0)), Type::heart);
    // Gives up the test's only reference while the card's read is still waiting.
    card.reset();
  });
  answerReads();
  // A value here means the card has really gone, so nothing left over from the read keeps it
  // alive. The check must stop the test, because the next line reads the value.
  ASSERT_TRUE(endedOnMainThread->has_value());
  EXPECT_TRUE(**endedOnMainThread);
}

}  // namespace
