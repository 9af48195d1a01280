/*
 * Builds the level chip and fills it from a level record. Both factories end in a chip whose label
 * is already attached, and showLevel then sets colour and text together, so the two agree.
 */
#include "results/health_status_cell.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;

Tavrillon_Health_StatusCell::Tavrillon_Health_StatusCell(PassKey, const gfx::Rect& frame)
    : views::View(frame) {
  qxs_titleLabel = views::Label::make();
  qxs_titleLabel->setText(localized("Normal"));
  qxs_titleLabel->setTextColor(gfx::Color::white());
  qxs_titleLabel->setFont(gfx::Font::system(scaled(13), gfx::FontWeight::semibold));
}

std::shared_ptr<Tavrillon_Health_StatusCell> Tavrillon_Health_StatusCell::make(
    const gfx::Rect& frame) {
  auto chip = std::make_shared<Tavrillon_Health_StatusCell>(PassKey{}, frame);
  chip->addSubview(chip->qxs_titleLabel);
  // With both sides pinned 12 in, the label's own width sets the chip's; no height is pinned here.
  chip->qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(12));
    make.trailing.equalToSuperview().offset(-scaled(12));
    make.centerY.equalToSuperview();
  });
  return chip;
}

std::shared_ptr<Tavrillon_Health_StatusCell> Tavrillon_Health_StatusCell::pill(
    double designHeight) {
  auto chip = make();
  // Half the height rounds the ends fully: 30 high gives a radius of 15, so an owner pinning
  // another height loses the pill shape.
  chip->layer().setCornerRadius(scaled(designHeight / 2));
  chip->setClipsToBounds(true);
  return chip;
}

void Tavrillon_Health_StatusCell::showLevel(const Tavrillon_LevelInfo_QX& level) {
  setBackgroundColor(result_cards::color(level.color));
  qxs_titleLabel->setText(level.icon + " " + localized(level.title));
}
