#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/attributed_text.h"
#include "app/design_style.h"
#include "platform/graphics/attributed_string.h"
#include "platform/views/button.h"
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
// attributed string; what carries no colour takes the label's own font and colour.
gfx::AttributedString drawable(const Tavrillon_AttributedText& text);

// A guide page's main button: the localised title in white on the accent (a paler accent while
// disabled), rounded; a tap runs `action`.
std::shared_ptr<views::Button> mainButton(const char* title, gfx::FontWeight weight,
                                          std::function<void()> action);

// The named image filling `page` behind everything else on it.
void addBackground(views::View& page, const char* imageName);

}  // namespace guide_style
