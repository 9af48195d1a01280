/*
 * Tests the gauge card that shows a single figure of a heart record: HRV for the kind
 * qxs_result_heart_hrv, stress for the other kinds tried here. Each test configures a fresh 370 by
 * 480 card and checks its texts, chip colour and gauge, which must agree on one level. The gauge
 * is replaced on configure, so the tests also check that the old one leaves the card and that an
 * unsuitable record leaves the present one in place. The last test sizes the card from its advice
 * text and checks the layout at that height.
 */
#include "results/heart_result_param_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/bmi_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/advice_height.h"
#include "tests/results/gauge_card_fixture.h"

namespace {

using ParamCell = Tavrillon_HeartResult_ParamCell;
using Kind = Tavrillon_HealthCellType;

// Red marks low HRV and high stress, green the medium levels and high HRV, and blue low stress
// alone.
const gfx::Color kLevelRed = gfx::Color::rgb255(255, 84, 95);
const gfx::Color kLevelGreen = gfx::Color::rgb255(0, 180, 42);
const gfx::Color kLevelBlue = gfx::Color::rgb255(62, 116, 254);

class ParamCard : public GaugeCardTest {
 protected:
  void SetUp() override { card_ = place<ParamCell>(370, 480); }

  // The unit's text is returned even while its label is hidden, which is why the stress cases
  // still expect "ms".
  std::vector<std::string> texts() {
    return {card_->qxs_titleLabel->text(), card_->qxs_valueLabel->text(),
            card_->qxs_unitLabel->text(), card_->qxs_IdeaLabel->text(),
            card_->qxs_healthStatusBtn->qxs_titleLabel->text()};
  }
  const std::string& chipText() { return card_->qxs_healthStatusBtn->qxs_titleLabel->text(); }

  std::shared_ptr<ParamCell> card_;
};

TEST_F(ParamCard, StartsAsAnHRVCardWithPlaceholders) {
  EXPECT_EQ(texts(), (std::vector<std::string>{"HRV", "90", "ms", "--", "Normal"}));
  EXPECT_EQ(card_->qxs_titleLabel->font(), gfx::Font::system(22, gfx::FontWeight::bold));
  EXPECT_EQ(card_->qxs_progressView->progress(), 0.5);
  // The card starts with a model whose HRV is 0, so the "90" on show is a placeholder and not read
  // from that model.
  EXPECT_EQ(card_->qxs_myHeartModel->qxs_hrv_value, 0);
  expectNearRect(inCell(*card_, *card_->qxs_Idea_textView), {16, 480 - 16 - 137, 338, 137});
}

TEST_F(ParamCard, HRVLevels) {
  struct Case {
    int hrv;
    const char* level;
    gfx::Color color;
    double drawn;
  };
  // The pairs 20/21 and 50/51 sit on both sides of the level limits. The gauge fills by value / 35
  // and stops at 1: 7 gives 0.2, while 35 and 50 both give a full gauge.
  const Case cases[] = {
      {0, "❕ Low", kLevelRed, 0},          {7, "❕ Low", kLevelRed, 0.2},
      {20, "❕ Low", kLevelRed, 20 / 35.0}, {21, "💡 Medium", kLevelGreen, 21 / 35.0},
      {35, "💡 Medium", kLevelGreen, 1},    {50, "💡 Medium", kLevelGreen, 1},
      {51, "⚡️ High", kLevelGreen, 1}, {120, "⚡️ High", kLevelGreen, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hrv);
    auto r = variabilityRecord(c.hrv, 64.4);
    card_->configure(r, Kind::qxs_result_heart_hrv);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"HRV", std::to_string(c.hrv), "ms",
                                        r->qxs_heart_hrv_infoTuples().idea_string, c.level}));
    EXPECT_FALSE(card_->qxs_unitLabel->isHidden());
    EXPECT_EQ(card_->qxs_healthStatusBtn->backgroundColor(), c.color);
    EXPECT_EQ(card_->qxs_progressView->data()->colors, (std::vector<gfx::Color>{c.color, c.color}));
    EXPECT_NEAR(drawnAfterFill(*card_->qxs_progressView), c.drawn, 1e-9);
    EXPECT_EQ(card_->qxs_myHeartModel, r);
  }
}

TEST_F(ParamCard, StressLevelsOnEveryKindButHRV) {
  struct Case {
    double stress;
    Kind kind;
    const char* value;
    const char* level;
    gfx::Color color;
  };
  // The stress scale runs against its number: up to 20 is high, 21 to 50 medium, from 51 low. The
  // last two cases use kinds meant for other places and must still show stress.
  const Case cases[] = {
      {20, Kind::qxs_result_heart_stress, "20", "⚡️ High", kLevelRed},
      {21, Kind::qxs_result_heart_stress, "21", "💡 Medium", kLevelGreen},
      {50, Kind::qxs_result_heart_stress, "50", "💡 Medium", kLevelGreen},
      {51, Kind::qxs_result_heart_stress, "51", "❕ Low", kLevelBlue},
      {37.6, Kind::qxs_result_heart_stress, "38", "💡 Medium", kLevelGreen},
      {12.4, Kind::qxs_result_hrv_top, "12", "⚡️ High", kLevelRed},
      {64, Kind::qxs_home_hrv, "64", "❕ Low", kLevelBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stress);
    auto r = variabilityRecord(45, c.stress);
    card_->configure(r, c.kind);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Stress", c.value, "ms",
                                        r->qxs_heart_stress_infoTuples().idea_string, c.level}));
    EXPECT_TRUE(card_->qxs_unitLabel->isHidden());
    EXPECT_EQ(card_->qxs_healthStatusBtn->backgroundColor(), c.color);
    // The gauge takes the stress before rounding: 12.4 is shown as "12" but fills 12.4 / 35.
    EXPECT_NEAR(drawnAfterFill(*card_->qxs_progressView), std::min(c.stress / 35, 1.0), 1e-9);
  }
}

TEST_F(ParamCard, OtherRecordsChangeNothing) {
  // A real reading goes in first, so that a card falling back to its placeholders would be noticed
  // too.
  card_->configure(variabilityRecord(45, 30), Kind::qxs_result_heart_hrv);
  const auto before = texts();
  const auto gauge = card_->qxs_progressView;
  const auto model = card_->qxs_myHeartModel;
  for (const std::shared_ptr<Tavrillon_MyModelProtocol>& other :
       {std::shared_ptr<Tavrillon_MyModelProtocol>(),
        std::shared_ptr<Tavrillon_MyModelProtocol>(std::make_shared<Tavrillon_PressureModel_QX>()),
        std::shared_ptr<Tavrillon_MyModelProtocol>(std::make_shared<Tavrillon_SugarModel_QX>()),
        std::shared_ptr<Tavrillon_MyModelProtocol>(std::make_shared<Tavrillon_BMIModel_QX>())}) {
    card_->configure(other, Kind::qxs_result_heart_stress);
  }
  EXPECT_EQ(texts(), before);
  // Comparing the pointers shows that the gauge was not even rebuilt with equal contents.
  EXPECT_EQ(card_->qxs_progressView, gauge);
  EXPECT_EQ(card_->qxs_myHeartModel, model);
}

TEST_F(ParamCard, TwoConfiguresLeaveOneGaugeInTheSecondColour) {
  card_->configure(variabilityRecord(10, 30), Kind::qxs_result_heart_hrv);
  // This copy of the pointer keeps the first gauge alive after the card has replaced it, so its
  // superview can still be asked.
  const auto first = card_->qxs_progressView;
  card_->configure(variabilityRecord(60, 30), Kind::qxs_result_heart_hrv);
  auto& content = *card_->contentView();
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(gaugesOn(content), 2u);  // the gauge and the inner arc
  EXPECT_EQ(content.subviews().front(), card_->qxs_progressView);
  EXPECT_EQ(card_->qxs_progressView->data()->colors,
            (std::vector<gfx::Color>{kLevelGreen, kLevelGreen}));
}

TEST_F(ParamCard, LaysOutForTheScreensHeight) {
  for (int advice = 0; advice < 3; ++advice) {
    auto r = variabilityRecord(45, 30);
    FixedRandom pick(advice);
    // This call settles which advice the record holds. It has to come before the height is worked
    // out, because the card and adviceHeight must use the same text.
    r->qxs_heart_hrv_infoTuples(pick);
    SCOPED_TRACE(r->qxs_heart_hrv_infoTuples().idea_string);
    const double text = result_cards::adviceHeight(r->qxs_heart_hrv_infoTuples());
    // The box takes 32 + text + 10 and ends 16 above the bottom, so its top stays at 342 - 16 - 32
    // = 294 for any text length. The value ends at 232 + 43 = 275, which leaves 19 between them.
    card_->setFrame({16, 120, 370, 342 + text + 10});
    card_->configure(r, Kind::qxs_result_heart_hrv);
    tree_.layout();
    const auto box = inCell(*card_, *card_->qxs_Idea_textView);
    EXPECT_NEAR(box.height(), 32 + text + 10, 1e-9);
    EXPECT_NEAR(box.maxY(), card_->frame().height() - 16, 1e-9);
    EXPECT_GE(card_->qxs_IdeaLabel->frame().height() + 1e-9, text);
    const auto value = inCell(*card_, *card_->qxs_valueLabel);
    const auto chip = inCell(*card_, *card_->qxs_healthStatusBtn);
    // The value's width depends on its digits, so it is compared with itself and only the position
    // and height are really checked.
    expectNearRect(value, {40, 232, value.width(), 43});
    EXPECT_NEAR(chip.minY(), 232, 1e-9);
    EXPECT_NEAR(chip.height(), 30, 1e-9);
    EXPECT_NEAR(chip.maxX(), 370 - 40, 1e-9);
    EXPECT_LE(value.maxY(), box.minY());
    const auto unit = inCell(*card_, *card_->qxs_unitLabel);
    EXPECT_NEAR(unit.minX(), value.maxX(), 1e-9);
    EXPECT_NEAR(unit.maxY(), value.maxY() - 5, 1e-9);
  }
}

}  // namespace
