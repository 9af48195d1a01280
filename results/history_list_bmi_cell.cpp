/*
 * Shows one BMI record as a row. The constructor has history_rows::build make the parts it shares
 * with other rows, keeps them in this cell's fields, and adds two dot-and-label pairs to the right
 * of the BMI value. Until configure gets a BMI record, the row shows placeholder amounts.
 * configure then rewrites the time, value, chip and both labels, while the icon and title stay as
 * built.
 */
#include "results/history_list_bmi_cell.h"

#include <cstdio>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "records/bmi_model.h"
#include "results/history_row_parts.h"
#include "results/result_card_style.h"
#include "ui/decimal_text.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

const gfx::Color kHeightGreen = gfx::Color::rgb255(0, 180, 42);
const gfx::Color kWeightBlue = gfx::Color::rgb255(62, 116, 254);
// The base colour of both small labels; only the name shows it, as the amount carries its own
// colour.
const gfx::Color kLegendName = gfx::Color::rgb255(117, 118, 130);

// "Height 175cm": the name in the label's own colour, the amount and unit in ink.
gfx::AttributedString legendText(const std::string& name, const std::string& amount) {
  gfx::AttributedString text(name + " ");
  text.append(amount, {.foregroundColor = ink()});
  return text;
}

}  // namespace

Tavrillon_HistoryList_BMICell::Tavrillon_HistoryList_BMICell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto parts = history_rows::build(*this, "qxs_history_bmi", localized("BMI"),
                                   result_cards::label("80", 34, gfx::FontWeight::semibold, ink()));
  qxs_iconIMG = parts.icon;
  qxs_titileLabel = parts.title;
  qxs_dateTimeLabel = parts.dateTime;
  qxs_valueLabel = parts.value;
  qxs_healthStatusBtn = parts.chip;

  auto& content = *contentView();
  struct Legend {
    const char* name;
    gfx::Color color;
    // Points at the cell's own field, so that the loop below can store the label it creates there
    // for configure to use.
    std::shared_ptr<views::Label>* label;
  };
  const Legend legends[] = {{"Height", kHeightGreen, &qxs_heightValueLabel},
                            {"Weight", kWeightBlue, &qxs_weightValueLabel}};
  for (std::size_t i = 0; i < std::size(legends); ++i) {
    auto dot = views::View::make();
    dot->setBackgroundColor(legends[i].color);
    dot->layer().setCornerRadius(scaled(3));
    dot->setClipsToBounds(true);
    content.addSubview(dot);
    // The dots sit at 64 and 83. A label is 17 high and centred on its dot, so the 19 between rows
    // leaves 2 between the labels.
    const double top = 64 + 19 * static_cast<double>(i);
    dot->makeConstraints([this, top](ConstraintMaker& make) {
      make.top.equalToSuperview().offset(scaled(top));
      // Tied to the value's right edge, so the pairs move along when the BMI text gets wider.
      // qxs_valueLabel must therefore be set before this loop.
      make.leading.equalTo(qxs_valueLabel->trailingAnchor()).offset(scaled(16));
      make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    });
    auto label = result_cards::label("", 12, gfx::FontWeight::semibold, kLegendName);
    label->setAttributedText(legendText(legends[i].name, "66kg"));
    content.addSubview(label);
    label->makeConstraints([&dot](ConstraintMaker& make) {
      make.leading.equalTo(dot->trailingAnchor()).offset(scaled(8));
      make.centerY.equalTo(dot->centerYAnchor());
      make.height.equalTo(scaled(17));
    });
    *legends[i].label = label;
  }
}

void Tavrillon_HistoryList_BMICell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  // The cast gives null for a null model as well as for another kind of record; the row then keeps
  // what it showed before.
  auto record = std::dynamic_pointer_cast<Tavrillon_BMIModel_QX>(model);
  if (!record) return;
  qxs_dateTimeLabel->setText(result_cards::recordTimeText(record->qxs_time));
  char bmi[400];
  // One decimal, rounded: 22.857 shows as "22.9". The buffer holds even the largest double in this
  // format, which needs a little over 300 characters.
  std::snprintf(bmi, sizeof bmi, "%.1f", record->bmiValue());
  qxs_valueLabel->setText(bmi);
  qxs_healthStatusBtn->showLevel(record->qxs_bmi_infoTuples());
  // The unit is joined to the number first, so both are drawn in ink. The name is translated again
  // because the whole text is replaced.
  qxs_heightValueLabel->setAttributedText(
      legendText(localized("Height"), decimalText(record->qxs_height) + "cm"));
  qxs_weightValueLabel->setAttributedText(
      legendText(localized("Weight"), decimalText(record->qxs_weight) + "kg"));
}
