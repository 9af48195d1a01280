/*
 * Checks the BMI result card, from its placeholders to a configured entry and the place of its
 * advice panel. SetUp places one card for each test, and the tests configure that same card again
 * and again, so nothing of an earlier entry may remain. Configuring takes effect only when a BMI
 * record comes together with the BMI card type. The advice text is picked at random once and then
 * kept by the record, which lets the card, its height and the expectations agree on it.
 */
#include "results/heart_result_bmi_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/heart_model.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/card_fixture.h"

namespace {

using BMICell = Tavrillon_HeartResult_BMICell;

// Height is in centimetres and weight in kilograms. The time is a fixed moment in Berlin, so the
// title can be compared as a literal string.
std::shared_ptr<Tavrillon_BMIModel_QX> bmiRecord(double height, double weight) {
  auto r = std::make_shared<Tavrillon_BMIModel_QX>();
  r->qxs_height = height;
  r->qxs_weight = weight;
  r->qxs_time = static_cast<std::int64_t>(berlinTime(2025, 3, 24, 8, 5).secondsSince1970);
  return r;
}

class BMICard : public CardTest {
 protected:
  void SetUp() override { card_ = place<BMICell>(370, 480); }

  // Collects the texts in a fixed order, which the expected lists must follow: title, value, unit,
  // advice, height, weight.
  std::vector<std::string> texts() {
    return {card_->qxs_titleLabel->text(),
            card_->qxs_valueLabel->text(),
            card_->qxs_unitLabel->text(),
            card_->qxs_IdeaLabel->text(),
            card_->qxs_bimValueLabels[0]->attributedText()->string(),
            card_->qxs_bimValueLabels[1]->attributedText()->string()};
  }

  std::shared_ptr<BMICell> card_;
};

TEST_F(BMICard, PlaceholdersStayForAnythingButABMIRecordOnItsCard) {
  const std::vector<std::string> placeholders{"08/08/2025 08:88", "90",       "ms", "--",
                                              "Height --",        "Weight --"};
  // The three calls below each break one condition: a record of another kind, a BMI record on
  // another card type, and no record at all.
  EXPECT_EQ(texts(), placeholders);
  card_->configure(std::make_shared<Tavrillon_HeartModel_QX>(),
                   Tavrillon_HealthCellType::qxs_result_bmi_top);
  card_->configure(bmiRecord(175, 70), Tavrillon_HealthCellType::qxs_result_heart_top);
  card_->configure(nullptr, Tavrillon_HealthCellType::qxs_result_bmi_top);
  EXPECT_EQ(texts(), placeholders);
}

TEST_F(BMICard, ShowsTheEntry) {
  struct Case {
    double height, weight;
    std::string value, heightText, weightText;
  };
  // The value is cut to one decimal: 70.4 / 1.754² is about 22.88 and shows as 22.8. A height of 0
  // must give 0.0 and not the result of a division by zero.
  const Case cases[] = {
      {175.4, 70.4, "22.8", "Height 175cm", "Weight 70kg"},
      {175, 76.5, "24.9", "Height 175cm", "Weight 76kg"},  // 24.979 cut to 24.9
      {0, 70, "0.0", "Height 0cm", "Weight 70kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto r = bmiRecord(c.height, c.weight);
    card_->configure(r, Tavrillon_HealthCellType::qxs_result_bmi_top);
    // Asked for after the card was configured, this must return the advice the card already shows;
    // a new pick could differ from it.
    const auto& level = r->qxs_bmi_infoTuples();
    EXPECT_EQ(texts(), (std::vector<std::string>{"08:05 24/03/2025", c.value, "BMI",
                                                 level.idea_string, c.heightText, c.weightText}));
    EXPECT_EQ(card_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + " " + level.title);
  }
  // The names keep the label's grey; the values are ink.
  const auto& legend = *card_->qxs_bimValueLabels[1]->attributedText();
  const auto runs = styledRuns(legend);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(legend.string().substr(runs[0].start), "70kg");
  EXPECT_EQ(runs[0].attributes.foregroundColor, gfx::Color::rgb255(15, 15, 26));
  EXPECT_EQ(card_->qxs_bimValueLabels[1]->textColor(), gfx::Color::rgb255(117, 118, 130));
}

TEST_F(BMICard, TheAdvicePanelStartsAtTheSamePlaceForEveryAdvice) {
  // Every level with each of its three advice texts, short and long.
  const std::pair<double, double> levels[] = {{175, 50}, {175, 65}, {175, 80}, {175, 110}};
  // At 175 cm the four weights give a BMI of about 16.3, 21.2, 26.1 and 35.9, one for each level.
  for (const auto& [height, weight] : levels) {
    for (int advice = 0; advice < 3; ++advice) {
      auto r = bmiRecord(height, weight);
      FixedRandom pick(advice);
      // Settles the advice before the height is computed and the card configured. Later calls
      // without a source return this same pick.
      r->qxs_bmi_infoTuples(pick);
      SCOPED_TRACE(r->qxs_bmi_infoTuples().idea_string);
      card_->setFrame({16, 120, 370, BMICell::cellHeight(*r)});
      card_->configure(r, Tavrillon_HealthCellType::qxs_result_bmi_top);
      tree_.layout();
      const auto panel = inCell(*card_, *card_->qxs_Idea_textView);
      // The value label therefore ends at 297 - 22 = 275 whatever the advice is; a longer advice
      // may only make the card grow below the panel's top.
      EXPECT_NEAR(panel.minY(), 297, 1e-9);
      EXPECT_NEAR(panel.minY() - inCell(*card_, *card_->qxs_valueLabel).maxY(), 22, 1e-9);
      // The advice fits its label.
      EXPECT_GE(card_->qxs_IdeaLabel->frame().height() + 1e-9, BMICell::adviceHeight(*r));
    }
  }
}

}  // namespace
