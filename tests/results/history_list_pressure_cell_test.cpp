/*
 * Checks how a blood pressure row of the history list places its two values and captions, and how
 * its status chip follows the reading's category. The fixture places one row per test, and the
 * tests configure that same row repeatedly, so they also cover its reuse for another record.
 * Frames are valid only after the layout pass that follows configure(); texts can be read without
 * it.
 */
#include "results/history_list_pressure_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"

namespace {

using Row = Tavrillon_HistoryList_PressureCell;

// The time is fixed, so rows differ by their values alone; the date label is expected to read
// 21:05 30/12/2025 for it.
std::shared_ptr<Tavrillon_PressureModel_QX> reading(int systolic, int diastolic) {
  auto r = std::make_shared<Tavrillon_PressureModel_QX>();
  r->qxs_sysValue = systolic;
  r->qxs_diaValue = diastolic;
  r->qxs_time = static_cast<std::int64_t>(berlinTime(2025, 12, 30, 21, 5).secondsSince1970);
  return r;
}

class PressureRow : public CardTest {
 protected:
  // The chip's expected right edge, 354, is derived from this width of 370.
  void SetUp() override { row_ = place<Row>(370, 131); }

  // Dereferences the search result directly, so the text must be present in the tree.
  views::View& caption(const char* text) { return *tree_.findByText(text); }

  std::shared_ptr<Row> row_;
};

TEST_F(PressureRow, ValuesSitSideBySideWithTheirCaptions) {
  for (const auto& [systolic, diastolic] :
       {std::pair{120, 80}, std::pair{99, 60}, std::pair{185, 121}}) {
    SCOPED_TRACE(systolic);
    row_->configure(reading(systolic, diastolic));
    tree_.layout();
    const auto sys = row_->qxs_sysValueLabel->frame();
    const auto dia = row_->qxs_diaValueLabel->frame();
    EXPECT_EQ(row_->qxs_sysValueLabel->text(), std::to_string(systolic));
    EXPECT_EQ(row_->qxs_diaValueLabel->text(), std::to_string(diastolic));
    EXPECT_NEAR(sys.minX(), 19, 1e-9);
    EXPECT_NEAR(sys.minY(), 60, 1e-9);
    // The gap stays 23 whatever the number of digits, because the diastolic value is placed from
    // the systolic one's right edge.
    EXPECT_NEAR(dia.minX() - sys.maxX(), 23, 1e-9);
    EXPECT_NEAR(caption("Systolic").frame().midX(), sys.midX(), 1e-9);
    EXPECT_NEAR(caption("Diastolic").frame().midX(), dia.midX(), 1e-9);
    EXPECT_NEAR(caption("Systolic").frame().minY(), sys.maxY(), 1e-9);
  }
  // A third digit pushes the diastolic value to the right.
  row_->configure(reading(99, 80));
  tree_.layout();
  const double twoDigits = row_->qxs_diaValueLabel->frame().minX();
  row_->configure(reading(120, 80));
  tree_.layout();
  // The diastolic value is 80 both times, so the shift comes only from the wider systolic text.
  EXPECT_GT(row_->qxs_diaValueLabel->frame().minX(), twoDigits + 10);
}

TEST_F(PressureRow, EachCategoryHasItsOwnChip) {
  // One reading of each stage, 0 to 5.
  const std::pair<int, int> stages[] = {{85, 55},  {118, 76},  {135, 85},
                                        {150, 95}, {190, 110}, {205, 125}};
  // Sets drop duplicates, so a size of 6 at the end means that no two stages share an icon or a
  // colour.
  std::set<std::string> icons;
  std::set<std::tuple<double, double, double>> colors;
  // These stay 0 if no title matches below, which the last check of the test would catch.
  double normalWidth = 0, stageOneWidth = 0;
  for (const auto& [systolic, diastolic] : stages) {
    auto r = reading(systolic, diastolic);
    row_->configure(r);
    tree_.layout();
    // The expected chip text comes from the record's own category, so the row and the record have
    // to agree.
    const auto& level = r->qxs_pressure_infoTuples();
    const auto& chip = *row_->qxs_healthStatusBtn;
    EXPECT_EQ(chip.qxs_titleLabel->text(), level.icon + " " + level.title);
    icons.insert(level.icon);
    const auto color = chip.backgroundColor().value();
    colors.insert({color.r, color.g, color.b});
    // As wide as its own text and insets.
    EXPECT_NEAR(chip.frame().width(), chip.qxs_titleLabel->intrinsicContentSize().width + 24, 1e-9);
    if (level.title == "Normal") normalWidth = chip.frame().width();
    if (level.title == "Hypertension Stage 1") stageOneWidth = chip.frame().width();
    // Its right edge 16 in from the row's, 30 high at 73.
    EXPECT_NEAR(chip.frame().maxX(), 370 - 16, 1e-9);
    // The layout engine's solution carries rounding of its own, which depends on what it solved
    // before.
    EXPECT_NEAR(chip.frame().minY(), 73, 1e-9);
    EXPECT_NEAR(chip.frame().height(), 30, 1e-9);
  }
  EXPECT_EQ(icons.size(), 6u);
  EXPECT_EQ(colors.size(), 6u);
  // The longer title must give the wider chip, which a fixed width would not.
  EXPECT_GT(stageOneWidth, normalWidth);
  EXPECT_GT(normalWidth, 0);
}

TEST_F(PressureRow, OtherRecordsChangeNothing) {
  row_->configure(reading(120, 80));
  // A copy, so it still holds the first text after the later calls.
  const auto date = row_->qxs_dateTimeLabel->text();
  EXPECT_EQ(date, "21:05 30/12/2025");
  // A record of another kind, and then none at all, must leave the row as it was, with neither
  // blank labels nor a crash.
  row_->configure(std::make_shared<Tavrillon_SugarModel_QX>());
  row_->configure(nullptr);
  EXPECT_EQ(row_->qxs_dateTimeLabel->text(), date);
  EXPECT_EQ(row_->qxs_sysValueLabel->text(), "120");
}

}  // namespace
