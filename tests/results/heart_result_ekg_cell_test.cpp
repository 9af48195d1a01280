/*
 * Checks the heart rate card that draws an ECG-like strip and shows the shares of High, Normal and
 * Low samples above an advice box. Configuring feeds the record's samples two ways: with random
 * spikes and dips added they become the chart's line, and unchanged they are counted into the
 * three shares and bar lengths. The random source is passed in, so a scripted one fixes each drawn
 * number and also proves how many were asked for. The record itself must stay unchanged, since a
 * card may show it again.
 */
#include "results/heart_result_ekg_cell.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "records/pressure_model.h"
#include "results/advice_height.h"
#include "tests/results/card_fixture.h"

namespace {

using EKGCell = Tavrillon_HeartResult_EKGCell;

// Hands out the listed numbers in order, each of which must lie below the bound asked for.
class ScriptedRandom final : public records::RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> values) : values_(values.begin(), values.end()) {}
  // Records the bound of each number handed out, which tells a spike (40) from a dip (30).
  int uniformBelow(int bound) override {
    EXPECT_FALSE(values_.empty()) << "more numbers drawn than scripted";
    // The expectation above does not stop the test, and taking from an empty deque is undefined,
    // so an unscripted draw gets 0.
    if (values_.empty()) return 0;
    const int value = values_.front();
    values_.pop_front();
    EXPECT_LT(value, bound);
    bounds.push_back(bound);
    return value;
  }
  // Completes the check on the count: uniformBelow reports draws beyond the script, and this
  // reveals draws that never came.
  bool exhausted() const { return values_.empty(); }
  std::vector<int> bounds;

 private:
  std::deque<int> values_;
};

// The heart rate is 70 whatever the samples are, so the shares in these tests can only come from
// the samples.
std::shared_ptr<Tavrillon_HeartModel_QX> heartRecord(std::vector<int> samples) {
  auto record = std::make_shared<Tavrillon_HeartModel_QX>();
  record->qxs_heart_values = std::move(samples);
  record->qxs_heart_value = 70;
  return record;
}

class EKGCard : public CardTest {
 protected:
  // The height may depend on the advice, so a test that wants a certain advice must settle it in
  // the record before calling this.
  std::shared_ptr<EKGCell> shown(const std::shared_ptr<Tavrillon_HeartModel_QX>& record,
                                 records::RandomSource& random) {
    auto cell = place<EKGCell>(370, EKGCell::cellHeight(*record));
    cell->configure(record, random);
    tree_.layout();
    return cell;
  }
  static std::vector<std::string> percentages(const EKGCell& cell) {
    std::vector<std::string> out;
    for (const auto& label : cell.qxs_valueLabels) out.push_back(label->text());
    return out;
  }
  // A chart with no line and a line with no values both come back as an empty list.
  static std::vector<double> drawn(const EKGCell& cell) {
    return cell.qxs_myChartVView->datas.empty() ? std::vector<double>{}
                                                : cell.qxs_myChartVView->datas[0]->values;
  }
};

TEST(EKGSeries, SpikesBeforeEveryTenthSampleAndDipsHalfwayDrawnFromTheLast) {
  const std::vector<int> samples = {70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81};
  // Drawn for positions 10 (spike), 5 (dip) and 0 (spike), in that order.
  ScriptedRandom random({39, 0, 1});
  // A spike is 120 plus its draw and a dip 30 plus its draw: 39 gives 159, 0 gives 30 and 1 gives
  // 121. Positions count samples, so the dip before sample 5 lands at index 6 of the strip and the
  // spike before sample 10 at index 12, behind those inserted earlier.
  EXPECT_EQ(EKGCell::ekgSeries(samples, random),
            (std::vector<int>{121, 70, 71, 72, 73, 74, 30, 75, 76, 77, 78, 79, 159, 80, 81}));
  EXPECT_EQ(random.bounds, (std::vector<int>{40, 30, 40}));
  EXPECT_TRUE(random.exhausted());

  ScriptedRandom none({});
  EXPECT_TRUE(EKGCell::ekgSeries({}, none).empty());
}

// A bar is as long as its share of the 240-wide track, in its constraint and on screen.
void expectBarsOfTheShares(const EKGCell& cell, const std::vector<std::string>& rows) {
  for (std::size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // stod stops at the percent sign, so "58%" reads as 58 and the bar must be 240 * 58 / 100 =
    // 139.2 wide. The tree must be laid out before this helper runs.
    const double share = std::stod(rows[row]);
    EXPECT_DOUBLE_EQ(cell.qxs_progressConstraints[row]->constant(), 240 * share / 100);
    const auto bar = cell.qxs_progressConstraints[row]->firstItem();
    // A failed assertion leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(bar);
    EXPECT_NEAR(std::static_pointer_cast<views::View>(bar)->frame().width(), 240 * share / 100,
                1e-9);
  }
}

TEST_F(EKGCard, SharesOfTheRecordsOwnSamples) {
  struct Case {
    const char* name;
    std::vector<int> samples;
    std::vector<int> draws;         // the spikes and dips of the strip, which count for nothing
    std::vector<std::string> rows;  // High, Normal, Low
  };
  // One number is drawn for each started group of five samples: 1 for four samples, 2 for seven, 3
  // for twelve. Normal runs from 55 to 105 inclusive. In the second case the strip contains a dip
  // of 30 and spikes above 120, which would show up as Low and High if the strip were counted.
  const Case cases[] = {
      {"one sample", {70}, {0}, {"0%", "100%", "0%"}},
      {"all normal, low dip", std::vector<int>(12, 64), {3, 0, 7}, {"0%", "100%", "0%"}},
      {"all fast, normal dip", std::vector<int>(12, 106), {0, 29, 39}, {"100%", "0%", "0%"}},
      {"bounds of the classes", {54, 55, 105, 106}, {0}, {"25%", "50%", "25%"}},
      // 1/7 and 2/7 are cut to 14 and 28; High takes the rest.
      {"remainder to High", {50, 60, 70, 110, 120, 130, 140}, {0, 0}, {"58%", "28%", "14%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRandom random(c.draws);
    auto cell = shown(heartRecord(c.samples), random);
    EXPECT_TRUE(random.exhausted());
    EXPECT_EQ(percentages(*cell), c.rows);
    EXPECT_EQ(drawn(*cell).size(), c.samples.size() + c.draws.size());
    expectBarsOfTheShares(*cell, c.rows);
    cell->removeFromSuperview();
  }
}

TEST_F(EKGCard, TheSharesStayAcrossShowingsWhateverTheStripDraws) {
  // Samples of 60 to 67 bpm, as a resting measurement gives them.
  std::vector<int> samples;
  // Forty samples take eight draws, at positions 35 down to 0. The first is a dip, because 35 is
  // no multiple of 10.
  for (int i = 0; i < 40; ++i) samples.push_back(60 + i % 8);
  const auto record = heartRecord(samples);
  const std::vector<std::string> allNormal = {"0%", "100%", "0%"};
  // Dips and spikes (drawn in turn from the last) at the ends of their ranges, then in the middle.
  ScriptedRandom extreme({0, 39, 29, 0, 0, 39, 29, 0});
  auto cell = shown(record, extreme);
  EXPECT_EQ(percentages(*cell), allNormal);
  // These give dips of 50 and spikes of 135, unlike the first showing, while the shares must come
  // out the same.
  ScriptedRandom middle({20, 15, 20, 15, 20, 15, 20, 15});
  cell->configure(record, middle);
  tree_.layout();
  EXPECT_TRUE(middle.exhausted());
  EXPECT_EQ(percentages(*cell), allNormal);
  expectBarsOfTheShares(*cell, allNormal);
}

TEST_F(EKGCard, TheStripIsTheSeriesAsOneStraightLine) {
  ScriptedRandom random({10, 5, 20});
  auto cell = shown(heartRecord(std::vector<int>(12, 70)), random);
  const auto& chart = *cell->qxs_myChartVView;
  ASSERT_EQ(chart.datas.size(), 1u);
  const auto& line = *chart.datas[0];
  EXPECT_EQ(line.values,
            (std::vector<double>{140, 70, 70, 70, 70, 70, 35, 70, 70, 70, 70, 70, 130, 70, 70}));
  EXPECT_EQ(line.lineWidth, 2);
  EXPECT_EQ(line.lineColor, gfx::Color::rgb255(251, 58, 87));
  EXPECT_EQ(line.indicatorColor, gfx::Color::clear());
  EXPECT_FALSE(line.isCurved);
  EXPECT_FALSE(line.isSameValueAndX);
  EXPECT_EQ(chart.xValues, std::vector<std::string>{""});
  // The range holds any spike or dip, since those stay between 30 and 159.
  EXPECT_EQ(chart.yMinValue, 20);
  EXPECT_EQ(chart.yMaxValue, 160);
  // Inside its box, 16 in and 65 down, as wide as the card less 32.
  EXPECT_EQ(inCell(*cell, chart), (gfx::Rect{16, 65, 338, 184}));
}

TEST_F(EKGCard, ASecondConfigureRedrawsAtTheSamePlaces) {
  const auto record = heartRecord(std::vector<int>(23, 70));
  // Positions 20, 15, 10, 5, 0: spike, dip, spike, dip, spike.
  ScriptedRandom first({0, 0, 0, 0, 0});
  auto cell = shown(record, first);
  const auto before = drawn(*cell);
  // The largest draws replace the smallest: spikes go from 120 to 159 and dips from 30 to 59, so
  // each inserted value changes.
  ScriptedRandom second({39, 29, 39, 29, 39});
  cell->configure(record, second);
  const auto after = drawn(*cell);
  // The loop below indexes both lists by the same position, so unequal sizes have to end the test
  // here.
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) moved.push_back(i);
    // A value of 70 can only be a sample, as dips stay below 60 and spikes start at 120.
    if (before[i] == 70) {
      EXPECT_EQ(after[i], 70) << i;
    }
  }
  // Each index is the sample position plus the insertions before it: 5 + 1 = 6, 10 + 2 = 12, 15 +
  // 3 = 18 and 20 + 4 = 24.
  EXPECT_EQ(moved, (std::vector<std::size_t>{0, 6, 12, 18, 24}));
  // The record keeps its own samples.
  EXPECT_EQ(record->qxs_heart_values, std::vector<int>(23, 70));
}

TEST_F(EKGCard, NoSamplesShowNoShareAndEmptyBars) {
  const std::vector<std::string> none = {"0%", "0%", "0%"};
  // The first record gives half Normal and half Low, so the empty one that follows has real
  // shares, bars and a line to clear.
  ScriptedRandom random({0});
  auto cell = shown(heartRecord({70, 40}), random);
  ScriptedRandom noDraws({});
  cell->configure(heartRecord({}), noDraws);
  tree_.layout();
  EXPECT_TRUE(drawn(*cell).empty());
  EXPECT_EQ(percentages(*cell), none);
  expectBarsOfTheShares(*cell, none);
  // A card never configured says the same.
  auto fresh = place<EKGCell>(370, 460);
  EXPECT_EQ(percentages(*fresh), none);
  expectBarsOfTheShares(*fresh, none);
}

TEST_F(EKGCard, OtherRecordsLeaveTheCardAsItWas) {
  auto cell = place<EKGCell>(370, 460);
  // Kept to show by pointer that neither ignored record replaced the card's model.
  const auto fresh = cell->qxs_myHeartModel;
  EXPECT_EQ(percentages(*cell), (std::vector<std::string>{"0%", "0%", "0%"}));
  EXPECT_EQ(cell->qxs_IdeaLabel->text(), "--");
  EXPECT_DOUBLE_EQ(cell->qxs_Idea_textView->frame().height(), 95);
  // With an empty script, any draw made for an ignored record fails the test.
  ScriptedRandom none({});
  cell->configure(nullptr, none);
  cell->configure(std::make_shared<Tavrillon_PressureModel_QX>(), none);
  tree_.layout();
  EXPECT_EQ(cell->qxs_myHeartModel, fresh);
  EXPECT_TRUE(cell->qxs_myChartVView->datas.empty());
  EXPECT_EQ(percentages(*cell), (std::vector<std::string>{"0%", "0%", "0%"}));
  for (const auto& width : cell->qxs_progressConstraints) EXPECT_DOUBLE_EQ(width->constant(), 0);
}

TEST_F(EKGCard, TheAdviceBoxHoldsTheRecordsAdvice) {
  const auto record = heartRecord({70, 72, 74});
  FixedRandom pick(1);
  // Settles the advice in the record first, because both the card's height and its text depend on
  // the pick.
  const auto& level = record->qxs_heart_infoTuples(pick);
  ScriptedRandom random({0});
  auto cell = shown(record, random);
  EXPECT_EQ(cell->qxs_IdeaLabel->text(), result_cards::adviceText(level));
  const double text = result_cards::adviceHeight(level);
  // With a height of 0 the sums below would hold without any advice being measured.
  EXPECT_GT(text, 0);
  const auto box = inCell(*cell, *cell->qxs_Idea_textView);
  // The box adds 42 to the text and ends 16 above the card's edge, and the card is 431 plus the
  // text. Its top is therefore 431 - 16 - 42 = 373 for any advice, 20 below the Low row.
  EXPECT_DOUBLE_EQ(box.height(), text + 42);
  EXPECT_DOUBLE_EQ(box.maxY(), cell->frame().height() - 16);
  EXPECT_DOUBLE_EQ(cell->frame().height(), 431 + text);
  // Below the Low row, which ends 353 below the top.
  EXPECT_GE(box.minY(), 353);
  EXPECT_EQ(cell->qxs_myHeartModel, record);
}

}  // namespace
