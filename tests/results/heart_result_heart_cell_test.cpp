/*
 * Tests the heart-rate result card: the texts it shows for a heart record, the parts it hides, and
 * where its pill and tiles sit. Each test gets a fresh 370 by 324 card, feeds it records through
 * configure and compares the labels as one list of strings. Level icons and colours are read from
 * the very record the card was given, so the expectations follow the record's own level.
 */
#include "results/heart_result_heart_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/bmi_model.h"
#include "records/pressure_model.h"
#include "tests/results/card_fixture.h"

namespace {

class HeartCard : public CardTest {
 protected:
  void SetUp() override { card_ = place<Tavrillon_HeartResult_HeartCell>(370, 324); }

  // The default bpm of 72 is what the value table below expects in each case, since it passes no
  // bpm of its own.
  static std::shared_ptr<Tavrillon_HeartModel_QX> record(std::vector<int> values, int hrv = 41,
                                                         double stress = 62.4, int bpm = 72) {
    auto r = std::make_shared<Tavrillon_HeartModel_QX>();
    r->qxs_heart_values = std::move(values);
    r->qxs_hrv_value = hrv;
    r->qxs_stress_value = stress;
    r->qxs_heart_value = bpm;
    return r;
  }
  // The order is value, unit, HRV, stress, energy, status; the expected lists depend on it.
  std::vector<std::string> shownTexts() {
    return {
        card_->qxs_valueLabel->text(),       card_->qxs_unitLabel->text(),
        card_->qxs_hrvValueLabel->text(),    card_->qxs_qxs_stress_valueLabel->text(),
        card_->qxs_energyValueLabel->text(), card_->qxs_healthStatusBtn->qxs_titleLabel->text()};
  }

  std::shared_ptr<Tavrillon_HeartResult_HeartCell> card_;
};

TEST_F(HeartCard, ShowsTheRecordsValues) {
  struct Case {
    std::vector<int> values;
    int hrv;
    double stress;
    const char* hrvText;
    const char* stressText;
    const char* energyText;
  };
  // The energy figures agree with the distance of the mean from the highest value, as a share of
  // the range: 60, 60, 90 has mean 70, and (90 - 70) / 30 is 66.7, shown as 66. An empty list and
  // a flat one have no range and expect 0.
  const Case cases[] = {
      {{60, 70, 80}, 41, 62.4, "41", "62", "50"},
      {{60, 60, 90}, 0, 62.5, "0", "62", "66"},  // the fraction is cut off; %.0f rounds to even
      {{}, 35, 70.6, "35", "71", "0"},
      {{70, 70, 70}, 35, 0, "35", "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.energyText);
    auto shown = record(c.values, c.hrv, c.stress);
    card_->configure(shown);
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"72", "BPM", c.hrvText, c.stressText, c.energyText,
                                        shown->qxs_heart_infoTuples().icon + " Normal"}));
  }
}

TEST_F(HeartCard, ConfigureShowsTheLevelAndHidesTheScoreRows) {
  const std::vector rows{card_->qxs_scoreTitleLabel, card_->qxs_scroreValueLabel,
                         card_->qxs_rateTitleLabel, card_->qxs_rateValueLabel};
  for (const auto& row : rows) EXPECT_FALSE(row->isHidden());
  EXPECT_EQ(card_->qxs_scoreTitleLabel->text(), "Heart age\xEF\xBC\x9A");

  // The record carries a heart age, yet the score rows must still disappear on configure.
  auto fast = record({90, 120}, 30, 40, 130);
  fast->qxs_heart_age = 50;
  card_->configure(fast);
  // The pill's width follows its new text, so its frame is read only after a layout.
  tree_.layout();
  for (const auto& row : rows) EXPECT_TRUE(row->isHidden());
  EXPECT_EQ(card_->qxs_myHeartModel, fast);
  const auto& level = fast->qxs_heart_infoTuples();
  EXPECT_EQ(card_->qxs_healthStatusBtn->qxs_titleLabel->text(), level.icon + " Fast");
  EXPECT_EQ(card_->qxs_healthStatusBtn->backgroundColor(),
            gfx::Color::rgb255(level.color.red, level.color.green, level.color.blue));
  // The pill: 34 high at (16, 170), as wide as its text and insets.
  const auto chip = inCell(*card_, *card_->qxs_healthStatusBtn);
  EXPECT_EQ(chip.origin, (gfx::Point{16, 170}));
  EXPECT_EQ(chip.height(), 34);
  EXPECT_NEAR(chip.width(), card_->qxs_healthStatusBtn->qxs_titleLabel->frame().width() + 24, 1e-9);
}

TEST_F(HeartCard, OtherRecordsChangeNothing) {
  const auto before = shownTexts();
  EXPECT_EQ(before, (std::vector<std::string>{"--", "BPM", "2", "2", "96", "Normal"}));
  // The elements are converted to the base pointer by hand because a braced list in a range-for
  // needs one element type.
  for (const std::shared_ptr<Tavrillon_MyModelProtocol>& other :
       {std::shared_ptr<Tavrillon_MyModelProtocol>(),
        std::shared_ptr<Tavrillon_MyModelProtocol>(std::make_shared<Tavrillon_PressureModel_QX>()),
        std::shared_ptr<Tavrillon_MyModelProtocol>(std::make_shared<Tavrillon_BMIModel_QX>())}) {
    card_->configure(other);
    EXPECT_EQ(shownTexts(), before);
    EXPECT_FALSE(card_->qxs_scoreTitleLabel->isHidden());
  }
}

// The tiles are 108 wide, and the middle one starts at 185 - 54 = 131, half the card less half a
// tile. They end at 244 + 60 = 304, which is 20 above the card's bottom.
TEST_F(HeartCard, TilesSitInARowUnderThePicture) {
  const auto tileOf = [this](const std::shared_ptr<views::Label>& value) {
    // value label -> box -> tile
    return inCell(*card_, *value->superview()->superview());
  };
  // The middle tile is centred: the process's one layout solver reaches 131 along a path that
  // depends on the symbols earlier view trees left it, so the last bit may differ.
  expectNearRect(tileOf(card_->qxs_hrvValueLabel), gfx::Rect{15, 244, 108, 60});
  expectNearRect(tileOf(card_->qxs_qxs_stress_valueLabel), gfx::Rect{131, 244, 108, 60});
  expectNearRect(tileOf(card_->qxs_energyValueLabel), gfx::Rect{246, 244, 108, 60});
  EXPECT_EQ(inCell(*card_, *card_->qxs_unitLabel).minY(), 64 + 72);
}

}  // namespace
