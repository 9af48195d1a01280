/*
 * Builds the BMI card and fills it from a BMI record. The constructor adds the title and the
 * height and weight legend, then has the shared gauge code create the reading, level chip and
 * advice box and store them in this card's fields. configure writes into those fields, so it
 * relies on that call having run. Card height and shown advice come from the same level of the
 * record, so a host should size and configure with the same one.
 */
#include "results/heart_result_bmi_cell.h"

#include <cstdio>
#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/advice_height.h"
#include "results/half_ring_gauge.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

struct LegendRow {
  const char* name;
  gfx::Color color;
};
// The order matters: the constructor adds one label per row, and configure addresses height as 0
// and weight as 1.
const LegendRow kLegend[] = {
    {"Height", gfx::Color::rgb255(0, 180, 42)},
    {"Weight", gfx::Color::rgb255(62, 116, 254)},
};

const gfx::Color kLegendName = gfx::Color::rgb255(117, 118, 130);

// The card above the advice panel and the panel's padding around the advice.
constexpr double kCardAboveAdvice = 343 + 10;
// Handed to showAdvice in configure along with the level.
constexpr double kPanelPadding = 40;

std::string formatted(const char* format, double value) {
  char text[64];
  // snprintf cuts at the buffer's size and still terminates the text. "%.1f" turns 22.86 into
  // "22.9", and "%.0fcm" turns 175 into "175cm".
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "Height 175cm": the name in the label's own colour, the value in ink.
gfx::AttributedString legendText(const std::string& name, const std::string& value) {
  gfx::AttributedString text(localized(name) + " ");
  text.append(value, {.foregroundColor = ink()});
  return text;
}

}  // namespace

Tavrillon_HeartResult_BMICell::Tavrillon_HeartResult_BMICell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::addTitle(content, "08/08/2025 08:88", 17, gfx::FontWeight::regular,
                                          gfx::Color::rgb255(143, 143, 143));

  for (std::size_t i = 0; i < std::size(kLegend); ++i) {
    auto dot = views::View::make();
    dot->setBackgroundColor(kLegend[i].color);
    dot->layer().setCornerRadius(scaled(3));
    dot->setClipsToBounds(true);
    auto label = result_cards::label("", 12, gfx::FontWeight::semibold, kLegendName);
    label->setAttributedText(legendText(kLegend[i].name, "--"));
    content.addSubview(dot);
    content.addSubview(label);
    // Rows are 23 apart: height at 20, weight at 43.
    const double top = 20 + 23 * static_cast<double>(i);
    dot->makeConstraints([top](ConstraintMaker& make) {
      make.trailing.equalToSuperview().offset(-scaled(97));
      make.top.equalToSuperview().offset(scaled(top));
      make.size.equalTo(gfx::Size{scaled(10), scaled(10)});
    });
    label->makeConstraints([&dot](ConstraintMaker& make) {
      make.leading.equalTo(dot->trailingAnchor()).offset(scaled(8));
      make.centerY.equalTo(dot->centerYAnchor());
      make.height.equalTo(scaled(17));
    });
    qxs_bimPointViews.push_back(dot);
    qxs_bimValueLabels.push_back(label);
  }

  // The gauge stays half full whatever the BMI.
  half_ring_gauge::addFace(*this, "90", 137);
}

double Tavrillon_HeartResult_BMICell::adviceHeight(const Tavrillon_BMIModel_QX& model) {
  return result_cards::adviceHeight(model.qxs_bmi_infoTuples());
}

double Tavrillon_HeartResult_BMICell::cellHeight(const Tavrillon_BMIModel_QX& model) {
  // Only the fixed 353 is scaled here; the advice height is added as it comes.
  return scaled(kCardAboveAdvice) + adviceHeight(model);
}

void Tavrillon_HeartResult_BMICell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model, Tavrillon_HealthCellType cellType) {
  // The cast gives null for a null model or another kind of record. Then, as for another cell
  // type, the card keeps what it shows.
  auto record = std::dynamic_pointer_cast<Tavrillon_BMIModel_QX>(model);
  if (!record || cellType != Tavrillon_HealthCellType::qxs_result_bmi_top) return;

  qxs_unitLabel->setHidden(false);
  qxs_titleLabel->setText(result_cards::recordTimeText(record->qxs_date()));
  qxs_valueLabel->setText(formatted("%.1f", record->bmiValue()));
  qxs_unitLabel->setText(localized("BMI"));
  qxs_bimValueLabels[0]->setAttributedText(
      legendText(kLegend[0].name, formatted("%.0fcm", record->qxs_height)));
  qxs_bimValueLabels[1]->setAttributedText(
      legendText(kLegend[1].name, formatted("%.0fkg", record->qxs_weight)));

  // One level feeds both the advice and the chip, so the two cannot name different results.
  const auto& level = record->qxs_bmi_infoTuples();
  result_cards::showAdvice({qxs_Idea_textView, qxs_IdeaLabel}, level, kPanelPadding);
  qxs_healthStatusBtn->showLevel(level);
}
