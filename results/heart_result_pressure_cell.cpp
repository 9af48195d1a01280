/*
 * Shows the latest reading of several record kinds on one card by first reducing the record to a
 * common form: text, unit, gauge fraction and level. shownOf makes that reduction, and configure
 * copies the result into the views without caring which kind it came from, except that blood
 * pressure also moves the value and chip. A record that cannot be reduced leaves the card as it
 * was. The constructor has to add the face before it places the reading, because placeReading
 * works on the labels of that face.
 */
#include "results/heart_result_pressure_cell.h"

#include <cstdio>
#include <optional>
#include <string>

#include "basics/design_style.h"
#include "platform/core/log.h"
#include "platform/views/layout_constraint.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"
#include "results/advice_height.h"
#include "results/half_ring_gauge.h"
#include "results/result_card_style.h"

using design_style::scaled;
using views::ConstraintMaker;

namespace {

// Room the advice box takes around its text.
constexpr double kAdvicePadding = 40;

// The values go straight to snprintf, so their types and order must match the conversions in the
// format. Text beyond 63 characters is cut off.
template <typename... Args>
std::string formatted(const char* format, Args... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// What the card shows of one record.
struct Shown {
  std::string value;
  const char* unit;
  double progress;
  // Borrowed, not owned: it is used while configure's caller still holds the record.
  const Tavrillon_LevelInfo_QX* level;
};

// The record's own type is tried first; the card kind matters just for heart records, which carry
// two values. A null model fails every cast and ends as nullopt.
std::optional<Shown> shownOf(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                             Tavrillon_HealthCellType cellType) {
  if (auto pressure = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(model)) {
    // Dividing by 300.0 keeps the fraction: 120/80 gives 120 / 300.0 = 0.4, where whole-number
    // division would give 0.
    return Shown{formatted("%d/%d", pressure->qxs_sysValue, pressure->qxs_diaValue), "mmHg",
                 pressure->qxs_sysValue / 300.0, &pressure->qxs_pressure_infoTuples()};
  }
  if (auto sugar = std::dynamic_pointer_cast<Tavrillon_SugarModel_QX>(model)) {
    return Shown{formatted("%.1f", sugar->qxs_value), "mmol/L", sugar->qxs_value / 35,
                 &sugar->qxs_sugar_infoTuples()};
  }
  auto heart = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!heart) return std::nullopt;
  if (cellType == Tavrillon_HealthCellType::qxs_result_hrv_top) {
    return Shown{std::to_string(heart->qxs_hrv_value), "", heart->qxs_hrv_value / 100.0,
                 &heart->qxs_heart_hrv_infoTuples()};
  }
  if (cellType == Tavrillon_HealthCellType::qxs_result_stress_top) {
    return Shown{formatted("%.1f", heart->qxs_stress_value), "", heart->qxs_stress_value / 100,
                 &heart->qxs_heart_stress_infoTuples()};
  }
  return std::nullopt;
}

}  // namespace

Tavrillon_HeartResult_PressureCell::Tavrillon_HeartResult_PressureCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::addTitle(content, "08/08/2025 08:88", 17, gfx::FontWeight::regular,
                                          gfx::Color::rgb255(143, 143, 143));

  half_ring_gauge::addFace(*this, "90", 137);
  placeReading(false);
}

void Tavrillon_HeartResult_PressureCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Tavrillon_HealthCellType cellType) {
  const auto shown = shownOf(model, cellType);
  // Past this point the model is known to be non-null, so its date can be read below.
  if (!shown) return;
  const bool pressure = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(model) != nullptr;

  qxs_unitLabel->setHidden(false);
  qxs_titleLabel->setText(result_cards::recordTimeText(model->qxs_date()));
  qxs_valueLabel->setText(shown->value);
  qxs_unitLabel->setText(shown->unit);
  const double height =
      result_cards::showAdvice({qxs_Idea_textView, qxs_IdeaLabel}, *shown->level, kAdvicePadding);
  qxs_healthStatusBtn->showLevel(*shown->level);
  const auto color = result_cards::color(shown->level->color);
  updateGauge({color, color}, shown->progress);

  if (pressure) {
    placeReading(true);
    core::log("[Result] advaceStr1 = " + qxs_IdeaLabel->text() +
              " height:" + formatted("%g", height));
  }
}

void Tavrillon_HeartResult_PressureCell::updateGauge(const std::vector<gfx::Color>& colors,
                                                     double progress) {
  half_ring_gauge::replace(*contentView(), qxs_progressView, colors, progress);
}

// Remaking drops the constraints of the earlier placement, which would otherwise conflict with the
// new ones. When centred, the value spans 232 to 275 design points and the chip follows from 275
// to 305.
void Tavrillon_HeartResult_PressureCell::placeReading(bool centred) {
  qxs_valueLabel->remakeConstraints([centred](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(232));
    make.height.equalTo(scaled(43));
    if (centred) {
      make.centerX.equalToSuperview();
    } else {
      make.leading.equalToSuperview().offset(scaled(40));
    }
  });
  qxs_healthStatusBtn->remakeConstraints([this, centred](ConstraintMaker& make) {
    make.height.equalTo(scaled(30));
    if (centred) {
      make.top.equalTo(qxs_valueLabel->bottomAnchor());
      make.centerX.equalToSuperview();
    } else {
      make.trailing.equalToSuperview().offset(-scaled(40));
      make.centerY.equalTo(qxs_valueLabel->centerYAnchor());
    }
  });
}
