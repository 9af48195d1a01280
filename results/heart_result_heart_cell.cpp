/*
 * Lays out a heart-rate card and fills it from a heart record. The constructor builds the large
 * reading, its status pill, three small tiles and a separate column of score and rate labels;
 * makeParamView stores each tile's value label in a member as a side effect. configure writes
 * through those members without testing them, so all three tiles have to exist before it runs. It
 * also settles which of the two overlapping left-hand groups is visible, showing the reading and
 * hiding the score and rate labels.
 */
#include "results/heart_result_heart_cell.h"

#include <cstdio>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using result_cards::ink;
using views::ConstraintMaker;

namespace {

constexpr const char* kHeartRate = "Heart rate";
// A full-width colon follows the row titles.
constexpr const char* kRowColon = "\xEF\xBC\x9A";

const gfx::Color kUnitGrey = gfx::Color::rgb255(89, 89, 89);
const gfx::Color kRateRed = gfx::Color::rgb255(251, 58, 87);

// The tile's place in the row of three, 244 below the top.
enum class TileSlot { leading, center, trailing };

// Pins a tile that is already in the card, since the constraints refer to its superview. On a card
// 370 wide the three tiles span 15 to 123, 131 to 239 and 246 to 354, leaving gaps of 8 and 7.
void placeTile(views::View& tile, TileSlot slot) {
  tile.makeConstraints([slot](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(244));
    make.width.equalTo(scaled(108));
    make.height.equalTo(scaled(60));
    switch (slot) {
      case TileSlot::leading:
        make.leading.equalToSuperview().offset(scaled(15));
        break;
      case TileSlot::center:
        make.centerX.equalToSuperview();
        break;
      case TileSlot::trailing:
        make.trailing.equalToSuperview().offset(-scaled(16));
        break;
    }
  });
}

}  // namespace

Tavrillon_HeartResult_HeartCell::Tavrillon_HeartResult_HeartCell(const gfx::Rect& frame)
    : views::CollectionViewCell(frame) {
  auto& content = *contentView();
  result_cards::styleCard(content, gfx::Color::white());

  qxs_titleLabel = result_cards::label(localized(kHeartRate), 22, gfx::FontWeight::bold, ink());
  qxs_valueLabel = result_cards::label("--", 60, gfx::FontWeight::heavy, ink());
  qxs_unitLabel = result_cards::label("BPM", 16, gfx::FontWeight::semibold, ink());
  qxs_healthStatusBtn = Tavrillon_Health_StatusCell::pill(34);
  auto heart = views::ImageView::make(gfx::Image::named("qxs_heart_result_icon"));
  // The list names its element type because the views have different classes, and a bare braced
  // list could not settle on one. They are added before any constraint is made, as the constraints
  // refer to the superview and to each other.
  for (const auto& v : std::initializer_list<std::shared_ptr<views::View>>{
           qxs_titleLabel, qxs_valueLabel, qxs_unitLabel, qxs_healthStatusBtn, heart}) {
    content.addSubview(v);
  }

  qxs_titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });
  qxs_valueLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(64));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(72));
  });
  qxs_unitLabel->makeConstraints([this](ConstraintMaker& make) {
    // The unit hangs from the reading's bottom edge, 64 + 72 = 136 below the top, so it follows if
    // the reading is moved or resized.
    make.top.equalTo(qxs_valueLabel->bottomAnchor());
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(21));
  });
  qxs_healthStatusBtn->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(170));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(34));
  });
  heart->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(28));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.size.equalTo(gfx::Size{scaled(186), scaled(186)});
  });

  // The numbers are placeholders that stand until configure replaces them. The titles double as
  // keys that makeParamView compares, so their spelling has to match there.
  auto hrv = makeParamView("HRV", "2", "ms");
  auto stress = makeParamView("Stress", "2", "");
  auto energy = makeParamView("Energy", "96", "%");
  content.addSubview(hrv);
  content.addSubview(stress);
  content.addSubview(energy);
  placeTile(*hrv, TileSlot::leading);
  placeTile(*stress, TileSlot::center);
  placeTile(*energy, TileSlot::trailing);

  const auto rowTitle = [](const char* key) {
    // The colon is joined on after translation, so the translated titles should not carry one.
    return result_cards::label(localized(key) + kRowColon, 16, gfx::FontWeight::medium, ink());
  };
  qxs_scoreTitleLabel = rowTitle("Heart age");
  qxs_scroreValueLabel = result_cards::label("--/100", 36, gfx::FontWeight::heavy, ink());
  qxs_rateTitleLabel = rowTitle(kHeartRate);
  qxs_rateValueLabel = result_cards::label("--/100", 36, gfx::FontWeight::heavy, kRateRed);
  // The loop stacks the four labels by remembering the previous one and the gap to leave below it.
  // Their tops come to 61, 86, 149 and 174 design points; the first has nothing above it and is
  // pinned to the card instead.
  std::shared_ptr<views::View> above;
  double gap = 0;
  for (const auto& [row, height] :
       {std::pair{qxs_scoreTitleLabel, 25.0}, std::pair{qxs_scroreValueLabel, 43.0},
        std::pair{qxs_rateTitleLabel, 25.0}, std::pair{qxs_rateValueLabel, 43.0}}) {
    content.addSubview(row);
    // The block reads above and gap by reference, so it has to run within this call, before the
    // lines below move both on for the next row.
    row->makeConstraints([&above, &gap, height = height](ConstraintMaker& make) {
      if (above) {
        make.top.equalTo(above->bottomAnchor()).offset(scaled(gap));
      } else {
        make.top.equalToSuperview().offset(scaled(61));
      }
      make.leading.equalToSuperview().offset(scaled(16));
      make.height.equalTo(scaled(height));
    });
    // The rate title sits 20 below the score value; the values right under their titles.
    gap = row == qxs_scroreValueLabel ? 20 : 0;
    above = row;
  }
}

// Builds one tile: a bar 4 wide, a gap of 2 and a box of 102, which add up to the 108 that
// placeTile gives it. The title is translated for display; the value and unit are shown as passed.
std::shared_ptr<views::View> Tavrillon_HeartResult_HeartCell::makeParamView(
    const std::string& title, const std::string& value, const std::string& unit) {
  auto tile = views::View::make();
  tile->setBackgroundColor(gfx::Color::white());
  auto bar = views::View::make();
  auto box = views::View::make();
  bar->layer().setCornerRadius(scaled(2));
  box->layer().setCornerRadius(scaled(6));
  for (const auto& v : {bar, box}) {
    v->setBackgroundColor(result_cards::tileGrey());
    v->setClipsToBounds(true);
    tile->addSubview(v);
  }
  bar->makeConstraints([](ConstraintMaker& make) {
    make.leading.equalToSuperview();
    make.verticalEdges.equalToSuperview();
    make.width.equalTo(scaled(4));
  });
  box->makeConstraints([](ConstraintMaker& make) {
    make.verticalEdges.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(6));
    make.width.equalTo(scaled(102));
  });

  auto titleLabel = result_cards::label(localized(title), 14, gfx::FontWeight::medium, ink());
  auto valueLabel = result_cards::label(value, 22, gfx::FontWeight::heavy, ink());
  auto unitLabel = result_cards::label(unit, 16, gfx::FontWeight::medium, kUnitGrey);
  box->addSubview(titleLabel);
  box->addSubview(valueLabel);
  box->addSubview(unitLabel);
  titleLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(5));
    make.leading.equalToSuperview().offset(scaled(6));
    make.height.equalTo(scaled(20));
  });
  valueLabel->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(30));
    make.leading.equalToSuperview().offset(scaled(6));
    make.height.equalTo(scaled(26));
  });
  unitLabel->makeConstraints([&valueLabel](ConstraintMaker& make) {
    // Tied to the value's trailing edge, the unit moves along when configure sets a longer or
    // shorter number.
    make.leading.equalTo(valueLabel->trailingAnchor());
    make.centerY.equalTo(valueLabel->centerYAnchor());
    make.height.equalTo(scaled(19));
  });

  // The comparison uses the untranslated title, so it works in any language. A title that matches
  // none of the three still gives a tile, but no member keeps its value label and configure cannot
  // update it.
  if (title == "HRV") qxs_hrvValueLabel = valueLabel;
  if (title == "Stress") qxs_qxs_stress_valueLabel = valueLabel;
  if (title == "Energy") qxs_energyValueLabel = valueLabel;
  return tile;
}

void Tavrillon_HeartResult_HeartCell::configure(
    const std::shared_ptr<Tavrillon_MyModelProtocol>& model) {
  // A null pointer and a record of another kind both come out as null here, and the card then
  // keeps what it showed before.
  auto record = std::dynamic_pointer_cast<Tavrillon_HeartModel_QX>(model);
  if (!record) return;
  qxs_myHeartModel = record;

  qxs_valueLabel->setText(std::to_string(record->qxs_heart_value));
  qxs_hrvValueLabel->setText(std::to_string(record->qxs_hrv_value));
  char stress[64];
  // The format rounds to a whole number, so 2.6 shows as 3. The size limit cuts off an extremely
  // large value at 63 characters instead of overrunning the buffer.
  std::snprintf(stress, sizeof stress, "%.0f", record->qxs_stress_value);
  qxs_qxs_stress_valueLabel->setText(stress);
  const auto energy = records::truncatedInteger<int>(record->energyPercent() * 100);
  // The conversion may give no integer, and the tile then shows 0. The percent sign is a label of
  // its own, so the number alone is written here.
  qxs_energyValueLabel->setText(std::to_string(energy.value_or(0)));
  qxs_titleLabel->setText(localized(kHeartRate));
  qxs_healthStatusBtn->showLevel(record->qxs_heart_infoTuples());

  // These four start 61 below the top at the same left margin as the reading, which starts at 64,
  // so they would be drawn over it if left visible.
  for (const auto& row :
       {qxs_scoreTitleLabel, qxs_scroreValueLabel, qxs_rateTitleLabel, qxs_rateValueLabel}) {
    row->setHidden(true);
  }
  // Visibility is set both ways on each call, so the outcome does not depend on what was hidden
  // before.
  for (const auto& shown : std::initializer_list<std::shared_ptr<views::View>>{
           qxs_valueLabel, qxs_unitLabel, qxs_healthStatusBtn}) {
    shown->setHidden(false);
  }
}
