#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/attributed_text.h"
#include "app/design_style.h"
#include "platform/graphics/attributed_string.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// What the first-run guide pages share: the design's sizes and colours, the tap sound and the
// highlighted titles.
namespace guide_style {

using design_style::accent;
using design_style::ink;
using design_style::pixel;
using design_style::scaled;

// A main button that cannot be tapped yet.
inline gfx::Color disabledAccent() {
  return gfx::Color::rgb255(255, 160, 166);
}

// Every main action of a guide page sounds this tap.
inline constexpr unsigned kTapSound = 1519;

// The localised `phrase` in the accent colour and nothing else: the piece a highlighted title
// puts in place of the phrase.
Tavrillon_AttributedText accentPiece(std::string_view phrase);

// The text with its colour runs ("#RRGGBB" foreground colours) as the drawing library's
// attributed string, aligned as given (an attributed text brings its own alignment to a label);
// what carries no colour takes the label's own font and colour.
gfx::AttributedString drawable(const Tavrillon_AttributedText& text, gfx::TextAlignment alignment);

// A guide page's main button: the localised title in white on the accent (a paler accent while
// disabled), rounded; a tap runs `action`.
std::shared_ptr<views::Button> mainButton(const char* title, gfx::FontWeight weight,
                                          std::function<void()> action);

// Pins a main button across the bottom of its page: 24 in from each side, 54 high, `designBottom`
// above the bottom edge and clear of the home indicator on a phone with a notch.
void pinAcrossBottom(views::Button& button, double designBottom);

// A guide page's title: bold ink, centred on as many lines as it takes, its phrases in the accent.
std::shared_ptr<views::Label> titleLabel(const Tavrillon_AttributedText& title, double designSize);

// The named image filling `page` behind everything else on it.
void addBackground(views::View& page, const char* imageName);

}  // namespace guide_style
