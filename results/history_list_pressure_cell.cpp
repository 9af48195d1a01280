/*
 * Shows one blood-pressure record as a row, building every part itself. The constructor places the
 * parts in a chain: title and time align with the icon, and the divider and the diastolic value
 * follow the right edge of the systolic one. Each caption hangs under its value. configure changes
 * only the texts and the chip, and the chain then moves the parts to fit.
 */
#include "results/history_list_pressure_cell.h"

#include <numbers>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "records/pressure_model.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

const gfx::Color kCaption = gfx::Color::rgb255(89, 89, 89);
const gfx::Color kDivider = gfx::Color::rgb255(196, 200, 209);

// Both readings come from here, so they share one font and line up when placed at the same top.
// The "66" stands until configure runs.
std::shared_ptr<views::Label> valueLabel() {
  return result_cards::label("66", 34, gfx::FontWeight::semibold, ink());
}

// A caption right under its value and centred on it.
void addCaption(views::View& content, const char* text,
                const std::shared_ptr<views::Label>& value) {
  // `text` is the English key and is translated here. `value` must already be in `content`,
  // because the caption is laid out against it.
  auto caption = result_cards::label(localized(text), 12, gfx::FontWeight::medium, kCaption);
  content.addSubview(caption);
  caption->makeConstraints([&value](ConstraintMaker& make) {
    make.top.equalTo(value->bottomAnchor());
    make.centerX.equalTo(value->centerXAnchor());
  });
}

}  // namespace

Tavrillon_HistoryList_PressureCell::Tavrillon_HistoryList_PressureCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  layer().setCornerRadius(scaled(24));
  // The radius is on the cell while the white background is on the content view inside it; without
  // clipping, the square white corners would show.
  setClipsToBounds(true);
  auto& content = *contentView();
  content.setBackgroundColor(gfx::Color::white());

  auto icon = views::ImageView::make(gfx::Image::named("qxs_history_pressure"));
  content.addSubview(icon);
  icon->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.size.equalTo(gfx::Size{scaled(24), scaled(24)});
  });
  auto title = result_cards::label(localized("Blood Pressure"), 20, gfx::FontWeight::medium, ink());
  content.addSubview(title);
  title->makeConstraints([&icon](ConstraintMaker& make) {
    make.centerY.equalTo(icon->centerYAnchor());
    // Measured from the card's edge, not from the icon: 16 + 24 for the icon leaves a gap of 10. A
    // change to the icon's size or inset has to be repeated here.
    make.leading.equalToSuperview().offset(scaled(50));
    make.height.equalTo(scaled(24));
  });

  qxs_dateTimeLabel = result_cards::label("08:08 2025/08/08", 12, gfx::FontWeight::regular,
                                          gfx::Color::black().withAlpha(0.3));
  content.addSubview(qxs_dateTimeLabel);
  qxs_dateTimeLabel->makeConstraints([&icon](ConstraintMaker& make) {
    // Only the right edge is fixed, so a longer time text grows to the left, towards the title.
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(icon->centerYAnchor());
  });

  qxs_sysValueLabel = valueLabel();
  content.addSubview(qxs_sysValueLabel);
  qxs_sysValueLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(60));
    make.leading.equalToSuperview().offset(scaled(19));
  });

  auto divider = views::View::make();
  divider->setBackgroundColor(kDivider);
  // A turn of 1/pi radians, about 18 degrees.
  divider->setTransform(gfx::AffineTransform::rotation(std::numbers::inv_pi));
  content.addSubview(divider);
  divider->makeConstraints([this](ConstraintMaker& make) {
    // Centred in the gap between the readings: at a scale of 1, 11 before it, 1 for the line and
    // 11 after it make the 23 used for the diastolic label.
    make.leading.equalTo(qxs_sysValueLabel->trailingAnchor()).offset(scaled(11));
    make.centerY.equalTo(qxs_sysValueLabel->centerYAnchor());
    // Not scaled, so the line stays one point wide on every phone while its height follows the
    // design scale.
    make.width.equalTo(1);
    make.height.equalTo(scaled(17));
  });

  qxs_diaValueLabel = valueLabel();
  content.addSubview(qxs_diaValueLabel);
  qxs_diaValueLabel->makeConstraints([this](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(60));
    // Follows the systolic number's width: going from "80" to "120" pushes this label, its caption
    // and the divider to the right.
    make.leading.equalTo(qxs_sysValueLabel->trailingAnchor()).offset(scaled(23));
  });

  // Called once both values are in the card, as the captions are tied to them.
  addCaption(content, "Systolic", qxs_sysValueLabel);
  addCaption(content, "Diastolic", qxs_diaValueLabel);

  qxs_healthStatusBtn = Tavrillon_Health_StatusCell::pill(30);
  content.addSubview(qxs_healthStatusBtn);
  qxs_healthStatusBtn->makeConstraints([](ConstraintMaker& make) {
    // Fixed at the right only, so the chip's left edge moves with its text.
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.top.equalToSuperview().offset(scaled(73));
    make.height.equalTo(scaled(30));
  });
}

void Tavrillon_HistoryList_PressureCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  // Null for a null model or another kind of record, in which case nothing is touched. Otherwise
  // all four changing parts are written, so a reused row keeps nothing from the record before.
  auto record = std::dynamic_pointer_cast<Tavrillon_PressureModel_QX>(model);
  if (!record) return;
  qxs_dateTimeLabel->setText(result_cards::recordTimeText(record->qxs_time));
  qxs_sysValueLabel->setText(std::to_string(record->qxs_sysValue));
  qxs_diaValueLabel->setText(std::to_string(record->qxs_diaValue));
  qxs_healthStatusBtn->showLevel(record->qxs_pressure_infoTuples());
}
