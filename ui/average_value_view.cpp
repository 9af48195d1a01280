#include "ui/average_value_view.h"

#include <string>

#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/views/layout_constraint.h"

namespace {

constexpr const char* kPlaceholder = "--";
constexpr const char* kPressureUnit = "mmHg";

const gfx::Color kCardBackground = gfx::Color::rgb255(246, 246, 246);
const gfx::Color kInk = gfx::Color::rgb255(15, 15, 26);
const gfx::Color kUnitGrey = gfx::Color::rgb255(89, 91, 90);
const gfx::Color kLightUnitGrey = gfx::Color::rgb255(179, 179, 179);
const gfx::Color kSeparatorGrey = gfx::Color::rgb255(230, 230, 230);

// A design size on this screen.
double s(double designSize) {
  return designSize / layoutScale();
}

gfx::Font systemFont(double designSize, gfx::FontWeight weight) {
  return gfx::Font::system(s(designSize), weight);
}

void applyCardBody(views::View& card) {
  card.layer().setCornerRadius(s(12));
  card.setClipsToBounds(true);
  card.setBackgroundColor(kCardBackground);
}

std::shared_ptr<views::Label> label(const std::string& text, const gfx::Color& color,
                                    const gfx::Font& font) {
  auto l = views::Label::make();
  l->setText(text);
  l->setTextColor(color);
  l->setFont(font);
  return l;
}

}  // namespace

std::shared_ptr<Tavrillon_AverageValueView> Tavrillon_AverageValueView::make(
    const gfx::Rect& frame) {
  auto card = std::make_shared<Tavrillon_AverageValueView>(PassKey{}, frame);
  card->build();
  return card;
}

void Tavrillon_AverageValueView::build() {
  applyCardBody(*this);

  qxs_titleLabel = label(kPlaceholder, kInk, systemFont(12, gfx::FontWeight::medium));
  addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(s(12));
    make.height.equalTo(s(18));
  });

  qxs_valueLabel = label("", kUnitGrey, systemFont(12, gfx::FontWeight::medium));
  qxs_valueLabel->setTextAlignment(gfx::TextAlignment::center);
  // A high value with its unit ("35.0 mmol/L") shrinks to fit the card rather than being cut.
  qxs_valueLabel->setAdjustsFontSizeToFitWidth(true);
  qxs_valueLabel->setMinimumScaleFactor(0.5);
  gfx::AttributedString value(
      kPlaceholder, {.font = systemFont(28, gfx::FontWeight::bold), .foregroundColor = kInk});
  value.append(std::string(" ") + kPressureUnit,
               {.font = qxs_valueLabel->font(), .foregroundColor = qxs_valueLabel->textColor()});
  qxs_valueLabel->setAttributedText(value);
  addSubview(qxs_valueLabel);
  qxs_valueLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(s(35));
    make.leading.equalToSuperview().offset(s(8));
    make.trailing.equalToSuperview().offset(-s(8));
  });
}

std::shared_ptr<Tavrillon_AveragePressureValueView> Tavrillon_AveragePressureValueView::make(
    const gfx::Rect& frame) {
  auto card = std::make_shared<Tavrillon_AveragePressureValueView>(PassKey{}, frame);
  card->build();
  return card;
}

void Tavrillon_AveragePressureValueView::build() {
  applyCardBody(*this);

  qxs_titleLabel = label(kPlaceholder, kInk, systemFont(15, gfx::FontWeight::semibold));
  addSubview(qxs_titleLabel);
  qxs_titleLabel->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(s(8));
    make.leading.equalToSuperview().offset(s(16));
    make.height.equalTo(s(20));
  });

  auto unit = label(kPressureUnit, kLightUnitGrey, systemFont(12, gfx::FontWeight::regular));
  addSubview(unit);
  unit->makeConstraints([this](views::ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-s(16));
    make.centerY.equalTo(qxs_titleLabel->centerYAnchor());
    make.height.equalTo(s(20));
  });

  const gfx::Font valueFont = systemFont(24, gfx::FontWeight::bold);
  const gfx::Font captionFont = systemFont(12, gfx::FontWeight::semibold);
  // A value and the caption centred under it.
  auto addValue = [&](const char* caption, bool leading) {
    auto value = label(kPlaceholder, kInk, valueFont);
    addSubview(value);
    value->makeConstraints([leading](views::ConstraintMaker& make) {
      make.top.equalToSuperview().offset(s(32));
      if (leading) {
        make.leading.equalToSuperview().offset(s(16));
      } else {
        make.trailing.equalToSuperview().offset(-s(16));
      }
      make.height.equalTo(s(29));
    });
    auto under = label(localized(caption), kInk, captionFont);
    addSubview(under);
    under->makeConstraints([&value](views::ConstraintMaker& make) {
      make.top.equalToSuperview().offset(s(61));
      make.height.equalTo(s(16));
      make.centerX.equalTo(value->centerXAnchor());
    });
    return value;
  };

  qxs_maxValueLabel = addValue("Max", true);

  auto separator = views::View::make();
  separator->setBackgroundColor(kSeparatorGrey);
  addSubview(separator);
  separator->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(s(43));
    make.centerX.equalToSuperview();
    make.width.equalTo(1.0);  // plain points: a hairline on every screen
    make.height.equalTo(s(24));
  });

  qxs_minValueLabel = addValue("Min", false);
}
