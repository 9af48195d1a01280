/*
 * Builds the home screen's health card, with a tile each for blood pressure, blood sugar and BMI,
 * and fills it with readings. The constructor makes the whole view tree, so the configure methods
 * can write to the labels and segments straight away. Each configure method takes a model that may
 * be null and then shows dashes. Taps travel the other way: a recogniser calls a click method,
 * which passes the tap to the block the owner has set, if there is one.
 */
#include "home/home_health_cell.h"

#include <cmath>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

// More than a picture name: makeValueTile compares its argument with this text to tell the
// pressure tile from the sugar tile. The call for the pressure tile must therefore pass this very
// constant.
constexpr const char* kPressureAddIcon = "qxs_home_pressure_add";
// The leading blank belongs to the unit, because showValue appends it directly to the value: "--"
// becomes "-- mmHg".
constexpr const char* kPressureUnit = " mmHg";
constexpr const char* kSugarUnit = " mmol/L";
// Fixed per tile, whatever the reading's level.
const gfx::Color kPressureValue = gfx::Color::rgb255(0, 180, 42);
const gfx::Color kSugarValue = gfx::Color::rgb255(62, 116, 254);
const gfx::Color kSegmentLit = gfx::Color::rgb255(255, 125, 0);

// The value in heavy 20 in the tile's colour, the unit in the label's own style.
void showValue(views::Label& label, const std::string& value, const char* unit,
               const gfx::Color& color) {
  gfx::AttributedString text(value, {.font = gfx::Font::system(scaled(20), gfx::FontWeight::heavy),
                                     .foregroundColor = color});
  // Appended without attributes, so the large font and the colour stay with the value alone.
  text.append(unit);
  label.setAttributedText(text);
}

std::shared_ptr<views::View> greyTile() {
  auto tile = views::View::make();
  tile->setBackgroundColor(result_cards::tileGrey());
  tile->layer().setCornerRadius(scaled(15));
  tile->setClipsToBounds(true);
  tile->setUserInteractionEnabled(true);
  return tile;
}

// The recogniser keeps the action for as long as it exists, so whatever the action captures must
// live that long too. The action must not be empty, since calling an empty std::function throws.
std::shared_ptr<views::ImageView> tappableImage(const std::string& name,
                                                std::function<void()> action) {
  auto image = views::ImageView::make(gfx::Image::named(name));
  // The tap is recognised on the image view itself, so it has to accept touches.
  image->setUserInteractionEnabled(true);
  image->addGestureRecognizer(views::TapGestureRecognizer::make(
      [action = std::move(action)](views::GestureRecognizer&) { action(); }));
  return image;
}

// Adds a tap to a view that already exists, under the same conditions for the action as
// tappableImage. It does not switch on touches; greyTile has done that for the tiles passed here.
void onTap(views::View& view, std::function<void()> action) {
  view.addGestureRecognizer(views::TapGestureRecognizer::make(
      [action = std::move(action)](views::GestureRecognizer&) { action(); }));
}

}  // namespace

// Everything is built here rather than on first use, because the actions capture a plain this and
// need no shared owner. In return, they may run only while the cell is alive.
Tavrillon_Home_HealthCell::Tavrillon_Home_HealthCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  auto title =
      result_cards::label(localized("More health data"), 22, gfx::FontWeight::semibold, ink());
  content.addSubview(title);
  title->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(26));
  });

  // Besides returning the tile, each call stores its value label and add button in the members for
  // that tile. Both calls must be made before a configure method runs.
  pressureTile = makeValueTile("qxs_home_pressure", kPressureAddIcon, "Blood Pressure");
  sugarTile = makeValueTile("qxs_home_sugar", "qxs_home_sugar_add", "Blood Sugar");
  for (const auto& tile : {pressureTile, sugarTile}) {
    content.addSubview(tile);
    // One loop places both tiles: the pressure tile is pinned to the leading edge and the sugar
    // tile to the trailing edge. With margins of 20 and widths of 153 they need a card at least 2
    // * 20 + 2 * 153 = 346 design points wide to stay apart.
    const bool left = tile == pressureTile;
    tile->makeConstraints([left](ConstraintMaker& make) {
      make.top.equalToSuperview().offset(scaled(52));
      if (left) {
        make.leading.equalToSuperview().offset(scaled(20));
      } else {
        make.trailing.equalToSuperview().offset(-scaled(20));
      }
      make.size.equalTo(gfx::Size{scaled(153), scaled(151)});
    });
  }
  onTap(*pressureTile, [this] { qxs_toPressureClick(); });
  onTap(*sugarTile, [this] { qxs_toSugarClick(); });

  bmiTile = greyTile();
  content.addSubview(bmiTile);
  bmiTile->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(20));
    make.trailing.equalToSuperview().offset(-scaled(20));
    // Measured from the bottom, while the two tiles above are measured from the top and end at 52
    // + 151 = 203. The card must be at least 203 + 114 + 16 = 333 design points high, or they
    // overlap.
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(114));
  });
  onTap(*bmiTile, [this] { qxs_toBMIClick(); });

  for (std::size_t i = 0; i < kBMISegments; ++i) {
    auto segment = views::View::make();
    segment->setBackgroundColor(gfx::Color::white());
    // Half of the segment's width of 5.5, which makes its ends fully round.
    segment->layer().setCornerRadius(scaled(2.75));
    segment->setClipsToBounds(true);
    bmiTile->addSubview(segment);
    // A step of 9.5 is a segment of 5.5 and a gap of 4: the first starts at 11, the second at
    // 20.5, the third at 30.
    const double left = 11 + 9.5 * static_cast<double>(i);
    segment->makeConstraints([left](ConstraintMaker& make) {
      make.leading.equalToSuperview().offset(scaled(left));
      make.top.equalToSuperview().offset(scaled(20));
      make.size.equalTo(gfx::Size{scaled(5.5), scaled(28)});
    });
    // Stored from left to right; configureBMI relies on this order to light the bar from its
    // leading end.
    qxs_bmi_progress_Views.push_back(segment);
  }

  auto bmiName = result_cards::label("BMI", 15, gfx::FontWeight::bold, ink());
  bmiTile->addSubview(bmiName);
  bmiName->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(11));
    make.top.equalToSuperview().offset(scaled(69));
    make.height.equalTo(scaled(25));
  });

  // Made before the add button, whose constraint below centres it on this label.
  qxs_bmiValueLabel = result_cards::label("--", 22, gfx::FontWeight::bold, ink());
  bmiTile->addSubview(qxs_bmiValueLabel);
  qxs_bmiValueLabel->makeConstraints([](ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.top.equalToSuperview().offset(scaled(68));
    make.height.equalTo(scaled(26));
  });

  bmiAddButton = tappableImage("qxs_home_bmi_add", [this] { qxs_addBMIClick(); });
  bmiAddButton->setAccessibilityIdentifier("home-add-bmi");
  bmiTile->addSubview(bmiAddButton);
  bmiAddButton->makeConstraints([this](ConstraintMaker& make) {
    make.size.equalTo(gfx::Size{scaled(34), scaled(34)});
    make.trailing.equalToSuperview().offset(-scaled(10));
    make.centerY.equalTo(qxs_bmiValueLabel->centerYAnchor());
  });
}

// Builds the pressure or the sugar tile, whichever addIconName selects, with dashes for its value.
// The tile comes back without a superview; the caller adds it and sets its place and size, while
// the positions in here are relative to the tile.
std::shared_ptr<views::View> Tavrillon_Home_HealthCell::makeValueTile(
    const std::string& iconName, const std::string& addIconName, const std::string& title) {
  const bool pressure = addIconName == kPressureAddIcon;
  auto tile = greyTile();

  auto icon = views::ImageView::make(gfx::Image::named(iconName));
  tile->addSubview(icon);
  icon->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(10));
    make.top.equalToSuperview().offset(scaled(20));
    make.size.equalTo(gfx::Size{scaled(52), scaled(52)});
  });

  // Captures pressure by value, because the local variable is gone by the time of a tap.
  auto add = tappableImage(addIconName, [this, pressure] {
    if (pressure) {
      qxs_addPressureClick();
    } else {
      qxs_addSugarClick();
    }
  });
  add->setAccessibilityIdentifier(pressure ? "home-add-pressure" : "home-add-sugar");
  tile->addSubview(add);
  add->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(20));
    make.trailing.equalToSuperview().offset(-scaled(10));
    make.size.equalTo(gfx::Size{scaled(34), scaled(34)});
  });

  auto name = result_cards::label(localized(title), 12, gfx::FontWeight::bold, ink());
  tile->addSubview(name);
  name->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(10));
    // The rows follow one another down the tile: the icon ends at 20 + 52 = 72, the name runs from
    // 76 to 101 and the value from 107 to 131, within a height of 151.
    make.top.equalToSuperview().offset(scaled(76));
    make.height.equalTo(scaled(25));
  });

  // The small grey style given here is what the unit is drawn in; showValue overrides it for the
  // value only.
  auto value =
      result_cards::label("", 12, gfx::FontWeight::semibold, gfx::Color::rgb255(89, 91, 90));
  showValue(*value, "--", pressure ? kPressureUnit : kSugarUnit,
            pressure ? kPressureValue : kSugarValue);
  tile->addSubview(value);
  value->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(10));
    make.top.equalToSuperview().offset(scaled(107));
    make.height.equalTo(scaled(24));
  });

  (pressure ? qxs_pressureValueLabel : qxs_sugarValueLabel) = value;
  (pressure ? pressureAddButton : sugarAddButton) = add;
  return tile;
}

// The two values are joined by a slash into one text, so both get the tile's colour. A null model
// brings back the dashes and removes an earlier reading.
void Tavrillon_Home_HealthCell::configurePressure(
    const std::shared_ptr<Tavrillon_PressureModel_QX>& model) {
  const std::string value =
      model ? std::to_string(model->qxs_sysValue) + "/" + std::to_string(model->qxs_diaValue)
            : "--";
  showValue(*qxs_pressureValueLabel, value, kPressureUnit, kPressureValue);
}

void Tavrillon_Home_HealthCell::configureSugar(
    const std::shared_ptr<Tavrillon_SugarModel_QX>& model) {
  // Shown with one decimal, or as dashes when there is no reading.
  showValue(*qxs_sugarValueLabel, model ? formatNumbers("%.1f", {model->qxs_value}) : "--",
            kSugarUnit, kSugarValue);
}

// One segment stands for each whole point of BMI, counted from zero and capped at the number of
// segments. For example 3.9 truncates to 3 and lights three, 0.9 lights none, and infinity lights
// them all.
std::size_t Tavrillon_Home_HealthCell::litSegments(double bmi) {
  // Counted in floating point: a BMI that is no number or is negative lights nothing, and no
  // value is ever converted beyond the segments there are.
  std::size_t lit = 0;
  // A NaN stays NaN here and makes the loop's comparison false at once, so the count remains 0.
  const double whole = std::trunc(bmi);
  while (lit < kBMISegments && static_cast<double>(lit) < whole) ++lit;
  return lit;
}

void Tavrillon_Home_HealthCell::configureBMI(const std::shared_ptr<Tavrillon_BMIModel_QX>& model) {
  // Stays 0 without a model, so the loop at the end turns the whole bar white.
  std::size_t lit = 0;
  if (model) {
    const double bmi = model->bmiValue();
    qxs_bmiValueLabel->setText(formatNumbers("%.1f", {bmi}));
    lit = litSegments(bmi);
  } else {
    // Cleared as well, so that no segments of a deleted reading stay lit beside the dashes.
    qxs_bmiValueLabel->setText("--");
  }
  // Repaints lit and unlit segments alike, so a lower reading also puts out what a higher one had
  // lit. With lit at 3, positions 0 to 2 turn orange and the rest white.
  for (std::size_t i = 0; i < qxs_bmi_progress_Views.size(); ++i) {
    qxs_bmi_progress_Views[i]->setBackgroundColor(i < lit ? kSegmentLit : gfx::Color::white());
  }
}

// The owner may leave any of these blocks unset. Each click method tests its own first, because
// calling an empty std::function throws, and the tap then has no effect.
void Tavrillon_Home_HealthCell::qxs_addPressureClick() {
  if (qxs_addPressureBlock) qxs_addPressureBlock();
}
void Tavrillon_Home_HealthCell::qxs_addSugarClick() {
  if (qxs_addSugarBlock) qxs_addSugarBlock();
}
void Tavrillon_Home_HealthCell::qxs_addBMIClick() {
  if (qxs_addBMIBlock) qxs_addBMIBlock();
}
// Reached from the recogniser on the tile as a whole, whereas the add methods above are reached
// from the small images inside the tiles.
void Tavrillon_Home_HealthCell::qxs_toPressureClick() {
  if (qxs_toPressureBlock) qxs_toPressureBlock();
}
void Tavrillon_Home_HealthCell::qxs_toSugarClick() {
  if (qxs_toSugarBlock) qxs_toSugarBlock();
}
void Tavrillon_Home_HealthCell::qxs_toBMIClick() {
  if (qxs_toBMIBlock) qxs_toBMIBlock();
}
