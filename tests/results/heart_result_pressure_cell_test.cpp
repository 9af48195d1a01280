/*
 * Tests the top card of a result, which shows the time of a reading as its title and the reading
 * itself under a gauge. The record's type chooses between pressure, sugar and heart figures, and
 * the kind matters only for heart records, where it picks HRV or stress. The tests compare the
 * card with the level information held by the same record, then give the card the height that its
 * advice needs and check the layout. Pressure is laid out differently from the rest: its value is
 * centred with the chip below, while the others keep the value left and the chip beside it.
 */
#include "results/heart_result_pressure_cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basics/localization.h"
#include "platform/core/log.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/advice_height.h"
#include "results/result_card_style.h"
#include "tests/activity/berlin_time.h"
#include "tests/results/gauge_card_fixture.h"

namespace {

using PressureCell = Tavrillon_HeartResult_PressureCell;
using Kind = Tavrillon_HealthCellType;
using Record = std::shared_ptr<Tavrillon_MyModelProtocol>;

// Records hold whole seconds since 1970, so the Berlin wall time is cut to an integer here.
std::int64_t at(int year, int month, int day, int hour, int minute) {
  return static_cast<std::int64_t>(berlinTime(year, month, day, hour, minute).secondsSince1970);
}

std::shared_ptr<Tavrillon_PressureModel_QX> pressure(int sys, int dia) {
  auto r = std::make_shared<Tavrillon_PressureModel_QX>();
  r->qxs_sysValue = sys;
  r->qxs_diaValue = dia;
  // Shown as "08:05 24/03/2025"; the test of all kinds expects this one title from pressure, sugar
  // and heart records alike.
  r->qxs_time = at(2025, 3, 24, 8, 5);
  return r;
}

std::shared_ptr<Tavrillon_SugarModel_QX> sugar(double value) {
  auto r = std::make_shared<Tavrillon_SugarModel_QX>();
  r->qxs_value = value;
  r->qxs_time = at(2025, 3, 24, 8, 5);
  return r;
}

// The level a card of `kind` shows for the record.
const Tavrillon_LevelInfo_QX& levelOf(const Record& record, Kind kind) {
  // The record's type is tried before the kind, so a pressure record keeps its pressure level even
  // on the HRV or stress card.
  if (auto p = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(record))
    return p->qxs_pressure_infoTuples();
  if (auto s = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(record))
    return s->qxs_sugar_infoTuples();
  // The record must be a heart record by now, because the result of this cast is used without a
  // check. Any kind other than the HRV one yields the stress level.
  auto h = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(record);
  return kind == Kind::qxs_result_hrv_top ? h->qxs_heart_hrv_infoTuples()
                                          : h->qxs_heart_stress_infoTuples();
}

class PressureCard : public GaugeCardTest {
 protected:
  void SetUp() override { card_ = place<PressureCell>(370, 480); }

  std::vector<std::string> texts() {
    return {card_->qxs_titleLabel->text(), card_->qxs_valueLabel->text(),
            card_->qxs_unitLabel->text(), card_->qxs_IdeaLabel->text(),
            card_->qxs_healthStatusBtn->qxs_titleLabel->text()};
  }
  // The card at the height the result screen gives it for the record's advice, configured.
  void show(const Record& record, Kind kind, double cardAboveAdvice) {
    // The height is the part above the advice plus the advice itself. Asking the record for its
    // level here, before configure, ties the height to the advice that the card will then show.
    card_->setFrame(
        {16, 120, 370, cardAboveAdvice + result_cards::adviceHeight(levelOf(record, kind))});
    card_->configure(record, kind);
    tree_.layout();
  }

  std::shared_ptr<PressureCell> card_;
};

TEST_F(PressureCard, StartsWithPlaceholdersAndAHalfFullGreenGauge) {
  EXPECT_EQ(texts(), (std::vector<std::string>{"08/08/2025 08:88", "90", "ms", "--", "Normal"}));
  const auto& gauge = *card_->qxs_progressView;
  EXPECT_EQ(gauge.progress(), 0.5);
  EXPECT_EQ(gauge.data()->colors, (std::vector<gfx::Color>{gfx::Color::rgb255(34, 199, 140),
                                                           gfx::Color::rgb255(34, 199, 140)}));
  // The first subview lies at the back, so the gauge must be first for the value and the chip to
  // be drawn over it.
  EXPECT_EQ(card_->contentView()->subviews().front(), card_->qxs_progressView);
  expectNearRect(inCell(*card_, *card_->qxs_Idea_textView), {16, 480 - 16 - 137, 338, 137});
  EXPECT_NEAR(inCell(*card_, *card_->qxs_titleLabel).minY(), 16, 1e-9);
  EXPECT_EQ(card_->qxs_titleLabel->font(), gfx::Font::system(17));
}

TEST_F(PressureCard, ShowsEachKindOfReading) {
  struct Case {
    const char* name;
    Record record;
    Kind kind;
    std::string value, unit;
    double progress;
  };
  // Each figure has its own full scale. Pressure fills by systolic / 300, so 120 gives 0.4 and 320
  // is held at 1; sugar fills by value / 35, HRV and stress by value / 100. The gauge uses the
  // unrounded value: a stress of 37.26 reads "37.3" but fills 0.3726.
  const Case cases[] = {
      {"pressure", pressure(120, 80), Kind::qxs_result_pressure_top, "120/80", "mmHg", 0.4},
      {"pressure on the HRV card", pressure(120, 80), Kind::qxs_result_hrv_top, "120/80", "mmHg",
       0.4},
      {"sugar", sugar(5.56), Kind::qxs_result_sugar_top, "5.6", "mmol/L", 5.56 / 35},
      {"sugar on the stress card", sugar(5.56), Kind::qxs_result_stress_top, "5.6", "mmol/L",
       5.56 / 35},
      {"HRV", variabilityRecord(42, 37.26), Kind::qxs_result_hrv_top, "42", "", 0.42},
      {"stress", variabilityRecord(42, 37.26), Kind::qxs_result_stress_top, "37.3", "", 0.3726},
      {"a pressure above the gauge", pressure(320, 90), Kind::qxs_result_pressure_top, "320/90",
       "mmHg", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    card_->configure(c.record, c.kind);
    const auto& level = levelOf(c.record, c.kind);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"08:05 24/03/2025", c.value, c.unit, level.idea_string,
                                        level.icon + " " + localized(level.title)}));
    // HRV and stress have an empty unit here, but the label itself stays visible.
    EXPECT_FALSE(card_->qxs_unitLabel->isHidden());
    const auto color = result_cards::color(level.color);
    EXPECT_EQ(card_->qxs_healthStatusBtn->backgroundColor(), color);
    EXPECT_EQ(card_->qxs_progressView->data()->colors, (std::vector<gfx::Color>{color, color}));
    EXPECT_NEAR(drawnAfterFill(*card_->qxs_progressView), c.progress, 1e-9);
  }
}

TEST_F(PressureCard, OtherRecordsAndKindsChangeNothing) {
  card_->configure(sugar(5.56), Kind::qxs_result_sugar_top);
  const auto before = texts();
  const auto gauge = card_->qxs_progressView;
  const Record others[] = {nullptr, std::make_shared<Tavrillon_BMIModel_QX>()};
  for (const auto& other : others) card_->configure(other, Kind::qxs_result_sugar_top);
  // A heart record is taken only with the two top kinds for HRV and stress. With the pressure and
  // sugar kinds, or the kinds of the smaller heart cards, it must leave the sugar reading as it
  // was.
  for (const Kind kind : {Kind::qxs_result_pressure_top, Kind::qxs_result_sugar_top,
                          Kind::qxs_result_heart_hrv, Kind::qxs_result_heart_stress}) {
    card_->configure(variabilityRecord(42, 37.26), kind);
  }
  EXPECT_EQ(texts(), before);
  EXPECT_EQ(card_->qxs_progressView, gauge);
}

TEST_F(PressureCard, DatesCarryTheirCalendarYear) {
  // Both days lie in a week numbered with the other year.
  struct Case {
    std::int64_t time;
    const char* shown;
  };
  // 30 December 2025 lies in ISO week 1 of 2026, and 1 January 2027 in week 53 of 2026. A date
  // format built on the week's year would therefore print 2026 for both.
  for (const Case c : {Case{at(2025, 12, 30, 21, 40), "21:40 30/12/2025"},
                       Case{at(2027, 1, 1, 7, 3), "07:03 01/01/2027"}}) {
    auto r = pressure(120, 80);
    r->qxs_time = c.time;
    card_->configure(r, Kind::qxs_result_pressure_top);
    EXPECT_EQ(card_->qxs_titleLabel->text(), c.shown);
  }
}

TEST_F(PressureCard, TheAdviceBoxHoldsTheAdviceAboveTheBottom) {
  // Every pressure stage with each of its advice texts, short and long, at the screen's height.
  for (const int sys : {85, 110, 125, 135, 150, 190}) {
    for (int advice = 0; advice < 3; ++advice) {
      // The diastolic value stays at 70, so the systolic one alone moves the record from stage to
      // stage.
      auto r = pressure(sys, 70);
      FixedRandom pick(advice);
      // The advice is settled before show() measures it; otherwise the loop would not reach each
      // text in turn.
      r->qxs_pressure_infoTuples(pick);
      SCOPED_TRACE(r->qxs_pressure_infoTuples().idea_string);
      show(r, Kind::qxs_result_pressure_top, 343 + 30 + 8);
      const double text = result_cards::adviceHeight(r->qxs_pressure_infoTuples());
      const auto box = inCell(*card_, *card_->qxs_Idea_textView);
      // Of the 40, 32 are the insets of 16 above and below the text and 8 are spare. With 381
      // above the advice the box starts at 381 - 16 - 40 = 325, and the chip ends at 275 + 30 =
      // 305, so 20 remain between them.
      EXPECT_NEAR(box.height(), 40 + text, 1e-9);
      EXPECT_NEAR(box.maxY(), card_->frame().height() - 16, 1e-9);
      EXPECT_NEAR(box.minX(), 16, 1e-9);
      EXPECT_NEAR(box.width(), 370 - 32, 1e-9);
      // The label's frame is in the box's own coordinates: insetting the box by 16 and taking off
      // its origin leaves a rectangle that starts at (16, 16).
      expectNearRect(card_->qxs_IdeaLabel->frame(), box.insetBy(16, 16).offsetBy(-16, -box.minY()));
      EXPECT_GE(card_->qxs_IdeaLabel->frame().height() + 1e-9, text);
      // The chip under the value ends above the box.
      EXPECT_LE(inCell(*card_, *card_->qxs_healthStatusBtn).maxY(), box.minY());
    }
  }
}

TEST_F(PressureCard, PressureCentresItsValueWithTheChipBelow) {
  auto r = pressure(150, 95);
  // The capture must exist before show(), since the line looked for below is written while the
  // card is configured or laid out.
  core::LogCapture log;
  show(r, Kind::qxs_result_pressure_top, 343 + 30 + 8);
  const auto value = inCell(*card_, *card_->qxs_valueLabel);
  const auto chip = inCell(*card_, *card_->qxs_healthStatusBtn);
  EXPECT_NEAR(value.midX(), 185, 1e-9);
  EXPECT_NEAR(value.minY(), 232, 1e-9);
  EXPECT_NEAR(value.height(), 43, 1e-9);
  EXPECT_NEAR(chip.midX(), 185, 1e-9);
  EXPECT_NEAR(chip.minY(), value.maxY(), 1e-9);
  EXPECT_NEAR(chip.height(), 30, 1e-9);
  EXPECT_NEAR(chip.width(), card_->qxs_healthStatusBtn->qxs_titleLabel->frame().width() + 24, 1e-9);
  // Half of the chip's height of 30, which makes its ends round.
  EXPECT_EQ(card_->qxs_healthStatusBtn->layer().cornerRadius(), 15);
  const auto unit = inCell(*card_, *card_->qxs_unitLabel);
  EXPECT_NEAR(unit.minX(), value.maxX(), 1e-9);
  EXPECT_NEAR(unit.maxY(), value.maxY() - 5, 1e-9);
  EXPECT_TRUE(log.contains("[Result] advaceStr1 = " + r->qxs_pressure_infoTuples().idea_string +
                           " height:"));
}

TEST_F(PressureCard, OtherReadingsKeepTheValueLeftAndTheChipBeside) {
  for (const auto& [record, kind] :
       {std::pair<Record, Kind>{sugar(8.2), Kind::qxs_result_sugar_top},
        {variabilityRecord(12, 64), Kind::qxs_result_hrv_top},
        {variabilityRecord(12, 64), Kind::qxs_result_stress_top}}) {
    core::LogCapture log;
    // These cards need 30 less than a pressure card, because the chip stands beside the value and
    // takes no row of its own.
    show(record, kind, 343 + 8);
    const auto value = inCell(*card_, *card_->qxs_valueLabel);
    const auto chip = inCell(*card_, *card_->qxs_healthStatusBtn);
    EXPECT_NEAR(value.minX(), 40, 1e-9);
    EXPECT_NEAR(value.minY(), 232, 1e-9);
    EXPECT_NEAR(chip.maxX(), 370 - 40, 1e-9);
    EXPECT_NEAR(chip.midY(), value.midY(), 1e-9);
    EXPECT_LE(chip.maxY(), inCell(*card_, *card_->qxs_Idea_textView).minY());
    // The advice height is logged for pressure only, so the other readings must leave no such
    // line.
    EXPECT_FALSE(log.contains("[Result]"));
  }
}

TEST_F(PressureCard, EveryConfigureLeavesOneGaugeAtTheBack) {
  card_->configure(pressure(120, 80), Kind::qxs_result_pressure_top);
  const auto first = card_->qxs_progressView;
  // The second record is kept in a variable so that the expected colour can be read from its level
  // afterwards.
  auto low = pressure(80, 50);
  card_->configure(low, Kind::qxs_result_pressure_top);
  auto& content = *card_->contentView();
  EXPECT_EQ(first->superview(), nullptr);
  // The gauge and the inner arc.
  EXPECT_EQ(gaugesOn(content), 2u);
  EXPECT_EQ(content.subviews().front(), card_->qxs_progressView);
  const auto color = result_cards::color(low->qxs_pressure_infoTuples().color);
  EXPECT_EQ(card_->qxs_progressView->data()->colors, (std::vector<gfx::Color>{color, color}));
}

}  // namespace
