/*
 * Assembles the shared look of a history row inside a cell the caller owns and hands back its
 * views, so that the caller can fill them later. The caller makes the value label and passes it
 * in, while the icon, title, time and chip are made here. Text for the value label comes from
 * readingText, which sets the number apart from its unit.
 */
#include "results/history_row_parts.h"

#include "basics/design_style.h"
#include "platform/views/layout_constraint.h"
#include "results/result_card_style.h"

using design_style::scaled;
using views::ConstraintMaker;

namespace history_rows {

RowParts build(views::CollectionViewCell& cell, const char* iconName, const std::string& title,
               std::shared_ptr<views::Label> value) {
  // The radius alone rounds the cell's own layer; clipping makes the white content view follow the
  // corners.
  cell.layer().setCornerRadius(scaled(24));
  cell.setClipsToBounds(true);
  auto& content = *cell.contentView();
  content.setBackgroundColor(gfx::Color::white());

  RowParts parts;
  parts.icon = views::ImageView::make(gfx::Image::named(iconName));
  content.addSubview(parts.icon);
  parts.icon->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.size.equalTo(gfx::Size{scaled(24), scaled(24)});
  });

  parts.title = result_cards::label(title, 20, gfx::FontWeight::medium, result_cards::ink());
  content.addSubview(parts.title);
  // The icon is already in the content view, as the title and the time both centre on it: 16 + 24
  // / 2 = 28 points from the top.
  parts.title->makeConstraints([&parts](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(50));
    make.centerY.equalTo(parts.icon->centerYAnchor());
    make.height.equalTo(scaled(24));
  });

  parts.dateTime = result_cards::label("08:08 2025/08/08", 12, gfx::FontWeight::regular,
                                       gfx::Color::black().withAlpha(0.3));
  content.addSubview(parts.dateTime);
  parts.dateTime->makeConstraints([&parts](ConstraintMaker& make) {
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.centerY.equalTo(parts.icon->centerYAnchor());
  });

  // The label must not be null, since it is constrained right after being added.
  parts.value = std::move(value);
  content.addSubview(parts.value);
  parts.value->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(60));
    make.leading.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(41));
  });

  parts.chip = Tavrillon_Health_StatusCell::pill(30);
  content.addSubview(parts.chip);
  // In a row 118 points high the chip ends at 72 + 30 = 102, which leaves 16 points below it, the
  // same as its trailing margin.
  parts.chip->makeConstraints([](ConstraintMaker& make) {
    make.top.equalToSuperview().offset(scaled(72));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(scaled(30));
  });
  return parts;
}

gfx::AttributedString readingText(const std::string& number, const std::string& unit) {
  gfx::AttributedString text(number,
                             {.font = gfx::Font::system(scaled(34), gfx::FontWeight::semibold),
                              .foregroundColor = result_cards::ink()});
  // No blank is put between the two, so a gap has to come with the unit.
  text.append(unit);
  return text;
}

}  // namespace history_rows
