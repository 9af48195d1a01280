/*
 * Checks the card that tells how a reading compares with people of the same age, as a chart and a
 * sentence with a percentage. Configuring picks a distribution by the kind of record, gives its
 * labels, values and axis range to the chart, and sums some of its bins for the sentence. Heart
 * rate, blood sugar and blood pressure each have their own way of summing, which the case tables
 * pin down. Records of another kind, and null, leave the card as it was built.
 */
#include "results/heart_result_compare_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "tests/results/card_fixture.h"

namespace {

using CompareCell = Tavrillon_HeartResult_CompareCell;

const gfx::Color kFigure = gfx::Color::rgb255(251, 58, 87);
// "HTN" names both the first and the last stage, so a stage is told by its position and not by its
// label.
const std::vector<std::string> kStages = {"HTN", "N", "E", "HTN-1", "HTN-2", "HTN"};

std::shared_ptr<Tavrillon_HeartModel_QX> heartAt(int bpm) {
  auto r = std::make_shared<Tavrillon_HeartModel_QX>();
  r->qxs_heart_value = bpm;
  return r;
}
std::shared_ptr<Tavrillon_SugarModel_QX> sugarAt(double value) {
  auto r = std::make_shared<Tavrillon_SugarModel_QX>();
  r->qxs_value = value;
  return r;
}
// The age matters here as well as the two pressures, since it decides which table the card uses.
std::shared_ptr<Tavrillon_PressureModel_QX> pressureAt(int sys, int dia, int age) {
  auto r = std::make_shared<Tavrillon_PressureModel_QX>();
  r->qxs_sysValue = sys;
  r->qxs_diaValue = dia;
  r->qxs_age = age;
  return r;
}

class CompareCard : public CardTest {
 protected:
  std::shared_ptr<CompareCell> shown(const std::shared_ptr<Tavrillon_MyModelProtocol>& record) {
    auto cell = place<CompareCell>(370, 385);
    cell->configure(record);
    tree_.layout();
    return cell;
  }
  // A label without attributed text gives an empty string, so a comparison fails plainly instead
  // of reading an empty optional.
  static std::string sentence(const CompareCell& cell) {
    return cell.qxs_highLabel->attributedText() ? cell.qxs_highLabel->attributedText()->string()
                                                : std::string();
  }
  // With no line in the chart, at throws and the test fails; plain indexing would be undefined.
  static const Tavrillon_Chart_LineModel& line(const CompareCell& cell) {
    return *cell.qxs_customeChartView->datas.at(0);
  }
};

TEST_F(CompareCard, HeartRateAndBloodSugarAgainstTheirBins) {
  struct Case {
    const char* name;
    std::shared_ptr<Tavrillon_MyModelProtocol> record;
    const char* sentence;
  };
  // A bin counts only when it lies strictly below the reading, so a heart rate of 70 still shows
  // 5.5 and 75 shows 13.0. For sugar 4.2 the bins 3, 3.5 and 4 lie below with shares 1, 10 and 14;
  // the last is left out, which gives 11.0. At 3.2 the only bin below is the one left out, so the
  // sum is 0.
  const Case cases[] = {
      // A heart rate counts every bin below it; no space follows "%".
      {"heart 60", heartAt(60), "Higher than 0.0% of same age"},
      {"heart 61", heartAt(61), "Higher than 5.5% of same age"},
      {"heart 70", heartAt(70), "Higher than 5.5% of same age"},
      {"heart 75", heartAt(75), "Higher than 13.0% of same age"},
      {"heart 200", heartAt(200), "Higher than 100.0% of same age"},
      // Blood sugar leaves out the highest bin below it; two spaces before "of", the percent
      // part's own and the sentence's.
      {"sugar 2.0", sugarAt(2.0), "Higher than 0.0%  of same age"},
      {"sugar 3.2", sugarAt(3.2), "Higher than 0.0%  of same age"},
      {"sugar 4.2", sugarAt(4.2), "Higher than 11.0%  of same age"},
      {"sugar 5.1", sugarAt(5.1), "Higher than 44.8%  of same age"},
      {"sugar 9.0", sugarAt(9.0), "Higher than 99.3%  of same age"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = shown(c.record);
    EXPECT_EQ(sentence(*cell), c.sentence);
    cell->removeFromSuperview();
  }
}

TEST_F(CompareCard, BloodPressureIsPlacedByItsStage) {
  struct Case {
    int sys;
    int dia;
    int age;
    const char* number;
  };
  // The figure is the sum of the stages before the reading's own, divided by the sum of the table
  // and rounded to one decimal. At 40 the table is 4, 60, 40, 34, 30, 28 with a sum of 196, and
  // 150/95 falls in the fourth stage: 104 / 196 gives 53.1. At 41 the sum is 200 and the same
  // reading gives 70 / 200, or 35.0. A high lower pressure alone also raises the stage: 90/150
  // reaches the fifth, 110 / 200 or 55.0.
  const Case cases[] = {
      {85, 60, 40, "0.0"},   {120, 80, 40, "2.0"},  {150, 95, 40, "53.1"}, {210, 100, 40, "85.7"},
      {85, 60, 41, "0.0"},   {120, 80, 41, "4.0"},  {150, 95, 41, "35.0"}, {210, 100, 41, "90.0"},
      {150, 95, 30, "53.1"}, {90, 150, 41, "55.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sys) + "/" + std::to_string(c.dia) + " at " +
                 std::to_string(c.age));
    auto cell = shown(pressureAt(c.sys, c.dia, c.age));
    EXPECT_EQ(sentence(*cell), std::string("Higher than ") + c.number + "%  of same age");
    cell->removeFromSuperview();
  }
}

TEST_F(CompareCard, BloodPressureDrawsTheTableOfItsAge) {
  struct Case {
    int age;
    std::vector<double> values;
  };
  // The tables change between 40 and 41, so these two ages stand on either side of the boundary.
  // Stage labels and axis range are the same for both.
  const Case cases[] = {{40, {4, 60, 40, 34, 30, 28}}, {41, {8, 30, 32, 40, 70, 20}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    auto cell = shown(pressureAt(150, 95, c.age));
    const auto& chart = *cell->qxs_customeChartView;
    EXPECT_EQ(line(*cell).values, c.values);
    EXPECT_EQ(chart.xValues, kStages);
    EXPECT_EQ(chart.yMinValue, 0);
    EXPECT_EQ(chart.yMaxValue, 100);
    EXPECT_EQ(line(*cell).lineColor, kFigure);
    EXPECT_TRUE(line(*cell).isCurved);
    cell->removeFromSuperview();
  }
}

TEST_F(CompareCard, TheFigureAndPercentAreStyledTheRestIsTheLabels) {
  auto cell = shown(sugarAt(4.2));
  const auto& text = *cell->qxs_highLabel->attributedText();
  const auto runs = styledRuns(text);
  // Figure and percent sign are separate runs because only the figure has its own font; the sign
  // takes the label's 16-point medium.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(text.string().substr(runs[0].start, runs[0].length), "11.0");
  EXPECT_EQ(runs[0].attributes,
            (gfx::TextAttributes{.font = gfx::Font::system(28, gfx::FontWeight::heavy),
                                 .foregroundColor = kFigure}));
  EXPECT_EQ(text.string().substr(runs[1].start, runs[1].length), "%");
  EXPECT_EQ(runs[1].attributes, (gfx::TextAttributes{.foregroundColor = kFigure}));
  // Centring belongs to the whole paragraph and so does not show up among the styled runs.
  EXPECT_EQ(text.paragraphStyle().alignment, gfx::TextAlignment::center);
  EXPECT_EQ(cell->qxs_highLabel->font(), gfx::Font::system(16, gfx::FontWeight::medium));
}

TEST_F(CompareCard, TheBuiltCardIsABloodPressureCardAndOtherRecordsKeepIt) {
  auto cell = place<CompareCell>(370, 385);
  // These starting values match neither age's table, and the axis runs from 10 to 60, so any
  // configuring that took effect would show. It is called before and after the records that must
  // be ignored.
  const auto built = [&] {
    EXPECT_EQ(sentence(*cell), "Higher than 90%  of same age");
    EXPECT_EQ(line(*cell).values, (std::vector<double>{20, 30, 20, 40, 45, 20}));
    EXPECT_EQ(cell->qxs_customeChartView->xValues, kStages);
    EXPECT_EQ(cell->qxs_customeChartView->yMinValue, 10);
    EXPECT_EQ(cell->qxs_customeChartView->yMaxValue, 60);
  };
  built();
  // Keeps the line object itself. Comparing the pointer at the end shows that the line was not
  // replaced by another with equal values.
  const auto chartLine = cell->qxs_customeChartView->datas.at(0);
  auto bmi = std::make_shared<Tavrillon_BMIModel_QX>();
  bmi->qxs_height = 176;
  bmi->qxs_weight = 70;
  cell->configure(bmi);
  cell->configure(nullptr);
  tree_.layout();
  built();
  EXPECT_EQ(cell->qxs_customeChartView->datas.at(0), chartLine);
  // The title and the sentence's place.
  EXPECT_EQ(cell->qxs_titleLabel->text(), "Compare with same age");
  EXPECT_DOUBLE_EQ(inCell(*cell, *cell->qxs_highLabel).maxY(), 385 - 32);
  EXPECT_EQ(inCell(*cell, *cell->qxs_customeChartView), (gfx::Rect{0, 76, 370, 220}));
}

TEST_F(CompareCard, HeartThenSugarSwitchesLabelsLineAndSpacing) {
  auto cell = shown(heartAt(75));
  EXPECT_EQ(cell->qxs_customeChartView->xValues, CompareCell::heartDistribution().labels);
  EXPECT_EQ(line(*cell).values, CompareCell::heartDistribution().values);
  EXPECT_EQ(cell->qxs_customeChartView->yMaxValue, 20);
  EXPECT_EQ(sentence(*cell), "Higher than 13.0% of same age");

  // The same card is configured again without being prepared for reuse, so each part set for the
  // heart rate has to be overwritten.
  cell->configure(sugarAt(4.2));
  tree_.layout();
  EXPECT_EQ(
      cell->qxs_customeChartView->xValues,
      (std::vector<std::string>{"3", "3.5", "4", "4.5", "5", "5.5", "6", "6.5", "7", "7.5", "8"}));
  // Values and labels pair up by position, eleven of each. The tallest bin, 19.8 at 4.5, just
  // stays under the axis maximum of 20.
  EXPECT_EQ(line(*cell).values, (std::vector<double>{1, 10, 14, 19.8, 18, 17, 10, 5, 3, 1.5, 0.5}));
  EXPECT_EQ(cell->qxs_customeChartView->yMinValue, 0);
  EXPECT_EQ(cell->qxs_customeChartView->yMaxValue, 20);
  EXPECT_EQ(sentence(*cell), "Higher than 11.0%  of same age");
  // The x labels were rebuilt for the new bins.
  std::vector<std::string> shownLabels;
  for (const auto& label : cell->qxs_customeChartView->XLabels)
    shownLabels.push_back(label->text());
  EXPECT_EQ(shownLabels, cell->qxs_customeChartView->xValues);
}

TEST(CompareShareText, ShortestFormWithOneDecimalAtLeast) {
  struct Case {
    double share;
    const char* text;
  };
  // Whole numbers gain ".0", and other values keep as many digits as they need. A third keeps
  // sixteen decimals, so rounding a share to one decimal is not done by this method.
  const Case cases[] = {{0, "0.0"},
                        {13, "13.0"},
                        {44.8, "44.8"},
                        {100, "100.0"},
                        {99.3, "99.3"},
                        {5.5, "5.5"},
                        {1.0 / 3, "0.3333333333333333"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CompareCell::shareText(c.share), c.text);
  }
}

}  // namespace
