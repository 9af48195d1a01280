/*
 * Shows one of two measures taken from the same heart record, chosen by the cell type at each
 * configure. The constructor lays down the title, then the gauge face, then an opaque empty state
 * over the face. configure either uncovers the face and refills it or puts the cover back and
 * stops there. Since one class serves both kinds and cells are reused, whatever differs between
 * stress and HRV is set again for each record.
 */
#include "home/home_param_cell.h"

#include <string>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "results/half_ring_gauge.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

const gfx::Color kSecondary = gfx::Color::rgb255(89, 91, 90);
// The advice box keeps one height whatever the advice: longer text is cut at its end.
constexpr double kAdviceHeight = 95;

}  // namespace

Tavrillon_Home_ParamCell::Tavrillon_Home_ParamCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::addTitle(content, "HRV", 22, gfx::FontWeight::bold, ink());
  // The face gets the whole cell, and configure later uses labels that are not created here, so
  // this has to run before the first configure.
  half_ring_gauge::addFace(*this, "--", kAdviceHeight);

  // Added after the face and therefore on top of it; its white background hides the face
  // completely. It starts 42 design units down so that the title stays readable, and a new card
  // shows it until a record arrives.
  qxs_notDataView = views::View::make();
  qxs_notDataView->setBackgroundColor(gfx::Color::white());
  content.addSubview(qxs_notDataView);
  qxs_notDataView->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(42));
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
    make.bottom.equalToSuperview();
  });
  auto& empty = *qxs_notDataView;
  auto icon = views::ImageView::make(gfx::Image::named("qxs_no_data_icon"));
  empty.addSubview(icon);
  icon->makeConstraints([](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(52), scaled(52)});
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(96));
  });
  auto noData = result_cards::label(localized("No data"), 16, gfx::FontWeight::bold, kSecondary);
  empty.addSubview(noData);
  noData->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    // 230 below the card's top: 24 under the pointer's bottom.
    make.top.equalToSuperview().offset(scaled(230 - 42));
    make.height.equalTo(scaled(16));
  });
  auto hint = result_cards::label(localized("No data yet, go and add it"), 12,
                                  gfx::FontWeight::medium, gfx::Color::rgb255(189, 188, 190));
  empty.addSubview(hint);
  hint->makeConstraints([&noData](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalTo(noData->bottomAnchor()).offset(scaled(4));
    make.width.lessThanOrEqualTo(scaled(343));
    make.height.equalTo(scaled(16));
  });
  addButton = result_cards::mainButton("Add");
  addButton->setUserInteractionEnabled(false);
  empty.addSubview(addButton);
  addButton->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(343), scaled(54)});
    make.bottom.equalToSuperview().offset(-scaled(16));
  });
}

double Tavrillon_Home_ParamCell::gaugeProgress(double value) {
  // A value of 64 gives 0.64 and one of 120 gives 1.2; the limit is left to the gauge.
  return value / 100;
}

void Tavrillon_Home_ParamCell::configure(const std::shared_ptr<Tavrillon_MyModelProtocol>& model,
                                         Tavrillon_HealthCellType cellType) {
  const bool stress = cellType != Tavrillon_HealthCellType::qxs_home_hrv;
  // Set before the record is looked at, because the title stays visible above the empty state.
  qxs_titleLabel->setText(localized(stress ? "Stress" : "HRV"));
  auto record = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!record) {
    // The face and qxs_myHeartModel keep their previous contents under the cover, so neither tells
    // whether the card currently has a record.
    qxs_notDataView->setHidden(false);
    return;
  }
  qxs_notDataView->setHidden(true);
  qxs_myHeartModel = record;

  // Set in both directions, as a reused cell may have shown the other measure before.
  qxs_unitLabel->setHidden(stress);
  const double value =
      stress ? record->qxs_stress_value : static_cast<double>(record->qxs_hrv_value);
  // Stress is rounded for the label only: 41.6 reads "42" while the gauge is still filled to
  // 0.416. The HRV value is printed without going through the double.
  qxs_valueLabel->setText(stress ? formatNumbers("%.0f", {value})
                                 : std::to_string(record->qxs_hrv_value));
  const auto& level =
      stress ? record->qxs_heart_stress_infoTuples() : record->qxs_heart_hrv_infoTuples();
  qxs_healthStatusBtn->showLevel(level);
  qxs_IdeaLabel->setText(localized(level.idea_string));
  // Runs after the new advice is in place and gives the box the same height again, whatever the
  // length of the text.
  result_cards::pinAdviceBox(*qxs_Idea_textView, scaled(kAdviceHeight));

  const gfx::Color color = result_cards::color(level.color);
  // A new ring takes the place of the one in qxs_progressView on every configure with a record, in
  // one flat colour taken from the level.
  half_ring_gauge::replace(*contentView(), qxs_progressView, {color, color}, gaugeProgress(value));
}
