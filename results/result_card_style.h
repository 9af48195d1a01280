#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "basics/attributed_text.h"
#include "platform/core/date.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/level_info.h"

// What the result cards and the history rows share: their colours, labels, styled texts, text
// measurement and the time of a record.
namespace result_cards {

inline gfx::Color ink() {
  return gfx::Color::rgb255(15, 15, 26);
}
inline gfx::Color tileGrey() {
  return gfx::Color::rgb255(246, 246, 246);
}

gfx::Color color(const records::LevelColor& level);

// A card's content view: its background, rounded by 24 design points and clipping.
void styleCard(views::View& content, const gfx::Color& background);

// A label in the system font at a design size (divided by layoutScale) and weight.
std::shared_ptr<views::Label> label(const std::string& text, double designSize,
                                    gfx::FontWeight weight, const gfx::Color& color);

// A card's title line, 16 in from the top and the leading edge, 28 high, added to `content`.
std::shared_ptr<views::Label> addTitle(views::View& content, const std::string& text,
                                       double designSize, gfx::FontWeight weight,
                                       const gfx::Color& color);

// Attributes of a localisation helper's styled piece: a foreground colour ("#RRGGBB"), a font
// ({"size": points, "weight": name}).
Tavrillon_TextAttributes colorAttributes(const gfx::Color& color);
Tavrillon_TextAttributes fontAttributes(const gfx::Font& font);
Tavrillon_TextAttributes fontAndColorAttributes(const gfx::Font& font, const gfx::Color& color);

// The styled text as the drawing library's attributed string: runs with those two attributes
// keep them, everything else takes the label's own font and colour.
gfx::AttributedString drawable(const Tavrillon_AttributedText& text);

// The height of the text wrapped at `width` (unbounded in height), each run in its own font
// and the rest in `font`; not rounded.
double measuredHeight(const gfx::AttributedString& text, const gfx::Font& font, double width);
double measuredHeight(const std::string& text, const gfx::Font& font, double width);

// A record's time as the cards and rows show it: "HH:mm dd/MM/yyyy" in the device's time zone
// and locale. The calendar year, not the week-based one: 30 December 2025 reads 30/12/2025 even
// though that day lies in the first week of 2026.
std::string recordTimeText(core::Date date);
std::string recordTimeText(std::int64_t secondsSince1970);

// A card's main button: the localised title in white semibold 20 on one pixel of action red
// (255, 66, 78), rounded by 16 and clipping. Its owner places it and sets its action.
std::shared_ptr<views::Button> mainButton(const char* title);

// The cell of type Cell that holds `view`, found through its superviews, or null. Buttons deep in
// a card reach their card so, holding no reference to it.
template <class Cell>
std::shared_ptr<Cell> enclosingCell(const views::View& view) {
  for (auto at = view.superview(); at; at = at->superview()) {
    if (auto cell = std::dynamic_pointer_cast<Cell>(at)) return cell;
  }
  return nullptr;
}

}  // namespace result_cards
