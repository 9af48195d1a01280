/*
 * Checks what two history cells show after configure is given records of different kinds. Small
 * builders make heart, sugar and BMI records at fixed Berlin times, the fixtures place a 370 by
 * 118 cell before each test, and the tests read its labels, icon and styled runs back. Several
 * tests configure one cell repeatedly, so they also cover what a reused cell replaces or keeps.
 * Frames are read after tree_.layout().
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/history_list_bmi_cell.h"
#include "results/history_list_sugar_cell.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"

namespace {

// The cast drops any fraction of a second, as the builders store whole seconds in qxs_time.
std::int64_t rowTime(core::Date date) {
  return static_cast<std::int64_t>(date.secondsSince1970);
}

// The time is fixed at 07:45 on 3 June 2025, which the date label checks rely on.
std::shared_ptr<Tavrillon_HeartModel_QX> rowHeart(int bpm) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_heart_value = bpm;
  r->qxs_time = rowTime(berlinTime(2025, 6, 3, 7, 45));
  return r;
}
std::shared_ptr<Tavrillon_SugarModel_QX> rowSugar(double value, core::Date when) {
  auto r = std::make_shared<Tavrillon_SugarModel_QX>();
  r->qxs_value = value;
  r->qxs_time = rowTime(when);
  return r;
}
std::shared_ptr<Tavrillon_BMIModel_QX> rowBmi(double weight, double height) {
  auto r = std::make_shared<Tavrillon_BMIModel_QX>();
  r->qxs_weight = weight;
  r->qxs_height = height;
  r->qxs_time = rowTime(berlinTime(2025, 6, 3, 7, 45));
  return r;
}

class SugarRow : public CardTest {
 protected:
  void SetUp() override { row_ = place<Tavrillon_HistoryList_SugarCell>(370, 118); }
  std::shared_ptr<Tavrillon_HistoryList_SugarCell> row_;
};

TEST_F(SugarRow, HeartAndSugarRecordsShowTheirKind) {
  row_->configure(rowSugar(5, berlinTime(2025, 6, 2, 12)));
  EXPECT_EQ(row_->qxs_valueLabel->text(), "5.0 mmol/L");
  EXPECT_EQ(row_->qxs_titileLabel->text(), "Blood Sugar");
  // Kept before the row is configured again, so that the heart icon can be shown to have replaced
  // it.
  const auto sugarIcon = row_->qxs_iconIMG->image();

  // A heart record in the row last used for sugar.
  auto heart = rowHeart(72);
  row_->configure(heart);
  EXPECT_EQ(row_->qxs_valueLabel->text(), "72 BPM");
  EXPECT_EQ(row_->qxs_titileLabel->text(), "Heart rate");
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), "07:45 03/06/2025");
  EXPECT_NE(row_->qxs_iconIMG->image(), sugarIcon);
  // The expected status comes from the record's own rating, so this checks the icon, space, title
  // format and not the rating limits.
  const auto& level = heart->qxs_heart_infoTuples();
  EXPECT_EQ(row_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + " " + level.title);
  // The number in large type, the unit in the label's own.
  const auto runs = styledRuns(*row_->qxs_valueLabel->attributedText());
  // In "72 BPM" the one run covers characters 0 and 1, the number, at 34 points. The unit has no
  // run and falls back to the label's 16 points.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 0u);
  EXPECT_EQ(runs[0].length, 2u);
  EXPECT_EQ(runs[0].attributes.font->pointSize(), 34);
  EXPECT_EQ(row_->qxs_valueLabel->font().pointSize(), 16);

  tree_.layout();
  EXPECT_NEAR(inCell(*row_, *row_->qxs_valueLabel).minY(), 60, 1e-9);
  EXPECT_NEAR(inCell(*row_, *row_->qxs_healthStatusBtn).minY(), 72, 1e-9);
  EXPECT_NEAR(inCell(*row_, *row_->qxs_healthStatusBtn).maxX(), 370 - 16, 1e-9);
  EXPECT_NEAR(inCell(*row_, *row_->qxs_dateTimeLabel).maxX(), 370 - 16, 1e-9);
}

TEST_F(SugarRow, SugarValuesReadAsTheirShortestDecimal) {
  // Whole numbers keep one decimal, so 5 gives "5.0". The sum 0.1 + 0.2 is not exactly 0.3 as a
  // double and must appear with its 17 digits, which shows that the cell does not round.
  const std::pair<double, const char*> cases[] = {
      {5, "5.0"}, {5.6, "5.6"}, {12.3, "12.3"}, {0.1 + 0.2, "0.30000000000000004"}, {40, "40.0"}};
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    row_->configure(rowSugar(value, berlinTime(2025, 6, 2, 12)));
    EXPECT_EQ(row_->qxs_valueLabel->text(), std::string(text) + " mmol/L");
  }
}

// The level's key is misspelt; the English table spells it out.
TEST_F(SugarRow, APreDiabetesReadingIsSpelledOut) {
  row_->configure(rowSugar(6.0, berlinTime(2025, 6, 2, 12)));
  const std::string status = row_->qxs_healthStatusBtn->qxs_titleLabel->text();
  // Skips the icon before the first space. Without a space, find returns npos, npos + 1 wraps to 0
  // and the whole text is compared.
  EXPECT_EQ(status.substr(status.find(' ') + 1), "Pre-diabetes");
}

TEST_F(SugarRow, TheYearIsTheCalendarYear) {
  // 30 December 2025 lies in the first week of 2026, 1 January 2027 in the last week of 2026.
  row_->configure(rowSugar(5.5, berlinTime(2025, 12, 30, 21, 5)));
  // A week-based year would print 30/12/2026 here, and 01/01/2026 for the second date.
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), "21:05 30/12/2025");
  row_->configure(rowSugar(5.5, berlinTime(2027, 1, 1, 8, 0)));
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), "08:00 01/01/2027");
}

// Pressure, BMI and null are ignored as a whole: the BMI record carries 07:45 on 3 June, yet the
// date stays at 12:00 on 2 June along with the value.
TEST_F(SugarRow, OtherRecordsChangeNothing) {
  row_->configure(rowSugar(6.5, berlinTime(2025, 6, 2, 12)));
  row_->configure(std::make_shared<Tavrillon_PressureModel_QX>());
  row_->configure(rowBmi(70, 175));
  row_->configure(nullptr);
  EXPECT_EQ(row_->qxs_valueLabel->text(), "6.5 mmol/L");
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), "12:00 02/06/2025");
}

class BmiRow : public CardTest {
 protected:
  void SetUp() override { row_ = place<Tavrillon_HistoryList_BMICell>(370, 118); }
  std::shared_ptr<Tavrillon_HistoryList_BMICell> row_;
};

TEST_F(BmiRow, ValueAndLegendLines) {
  struct Case {
    double weight, height;
    const char *value, *heightLine, *weightLine;
  };
  // The BMI is cut to one decimal, not rounded: 70 / 1.75² is 22.857 and shows "22.8". Heights are
  // rounded instead, so 175.96 becomes "176.0", while whole amounts carry no decimals. A height of
  // 0 must give "0.0" and not the result of a division by zero.
  const Case cases[] = {
      {70, 175, "22.8", "Height 175cm", "Weight 70kg"},
      {70, 170.5, "24.0", "Height 170.5cm", "Weight 70kg"},
      {70.5, 175.96, "22.7", "Height 176.0cm", "Weight 70.5kg"},
      {70, 0, "0.0", "Height 0cm", "Weight 70kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto record = rowBmi(c.weight, c.height);
    row_->configure(record);
    EXPECT_EQ(row_->qxs_valueLabel->text(), c.value);
    EXPECT_EQ(row_->qxs_heightValueLabel->text(), c.heightLine);
    EXPECT_EQ(row_->qxs_weightValueLabel->text(), c.weightLine);
    const auto& level = record->qxs_bmi_infoTuples();
    EXPECT_EQ(row_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + " " + level.title);
  }
  // The row still holds the last case, so the layout below is measured beside the value "0.0".
  EXPECT_EQ(row_->qxs_titileLabel->text(), "BMI");
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), "07:45 03/06/2025");
  // The legend follows the value: its dots 16 beyond the value's end.
  tree_.layout();
  const auto value = inCell(*row_, *row_->qxs_valueLabel);
  const auto heightLine = inCell(*row_, *row_->qxs_heightValueLabel);
  // The text starts 34 beyond the value: 16 to the dot, then 10 and 8 for the dot and the gap
  // after it.
  EXPECT_NEAR(heightLine.minX(), value.maxX() + 16 + 10 + 8, 1e-9);
  EXPECT_NEAR(heightLine.midY(), 64 + 5, 1e-9);
  EXPECT_NEAR(inCell(*row_, *row_->qxs_weightValueLabel).midY(), 83 + 5, 1e-9);
  // The amount in ink, the name in the label's grey.
  const auto runs = styledRuns(*row_->qxs_weightValueLabel->attributedText());
  ASSERT_EQ(runs.size(), 1u);
  // The run starts at 7, just past "Weight ", so the name keeps the label's own colour.
  EXPECT_EQ(runs[0].start, std::string("Weight ").size());
}

TEST_F(BmiRow, OtherRecordsChangeNothing) {
  row_->configure(rowBmi(70, 175));
  row_->configure(rowSugar(5, berlinTime(2025, 6, 2, 12)));
  row_->configure(rowHeart(72));
  EXPECT_EQ(row_->qxs_valueLabel->text(), "22.8");
  EXPECT_EQ(row_->qxs_heightValueLabel->text(), "Height 175cm");
}

}  // namespace
