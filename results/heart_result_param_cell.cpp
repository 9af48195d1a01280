/*
 * Builds an HRV or stress card once in the constructor and refills it from a heart record through
 * configure. The card kind picks one of the record's two values. The level of that value then
 * drives the chip, the advice and the gauge colour, so they agree with the figure shown.
 */
#include "results/heart_result_param_cell.h"

#include <cstdio>
#include <string>

#include "basics/localization.h"
#include "results/advice_height.h"
#include "results/half_ring_gauge.h"
#include "results/result_card_style.h"

namespace {

// Room the advice bubble takes around its text: 32 of padding and 10 more below.
constexpr double kAdvicePadding = 32 + 10;
// Both values fill the half ring at 35.
constexpr double kFullGauge = 35;

}  // namespace

Tavrillon_HeartResult_ParamCell::Tavrillon_HeartResult_ParamCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::addTitle(content, localized("HRV"), 22, gfx::FontWeight::bold,
                                          result_cards::ink());

  // Must run before configure, which uses labels and a chip that the constructor does not set
  // itself.
  half_ring_gauge::addFace(*this, "90", 137);
}

void Tavrillon_HeartResult_ParamCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Tavrillon_HealthCellType cellType) {
  auto record = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!record) return;
  qxs_myHeartModel = record;

  const bool hrv = cellType == Tavrillon_HealthCellType::qxs_result_heart_hrv;
  qxs_unitLabel->setHidden(!hrv);
  double value = 0;
  if (hrv) {
    qxs_titleLabel->setText(localized("HRV"));
    qxs_valueLabel->setText(std::to_string(record->qxs_hrv_value));
    value = record->qxs_hrv_value;
  } else {
    // The text is rounded but the gauge is not: a stress of 41.6 reads "42" and still fills by
    // 41.6.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", record->qxs_stress_value);
    qxs_titleLabel->setText(localized("Stress"));
    qxs_valueLabel->setText(text);
    value = record->qxs_stress_value;
  }
  const auto& level =
      hrv ? record->qxs_heart_hrv_infoTuples() : record->qxs_heart_stress_infoTuples();
  qxs_healthStatusBtn->showLevel(level);
  result_cards::showAdvice({qxs_Idea_textView, qxs_IdeaLabel}, level, kAdvicePadding);
  const auto color = result_cards::color(level.color);
  // A fraction of the half ring, not a percentage: an HRV of 28 gives 28 / 35 = 0.8.
  rebuildProgressRing({color, color}, value / kFullGauge);
}

void Tavrillon_HeartResult_ParamCell::rebuildProgressRing(const std::vector<gfx::Color>& colors,
                                                          double progress) {
  half_ring_gauge::replace(*contentView(), qxs_progressView, colors, progress);
}
