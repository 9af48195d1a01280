#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "basics/attributed_text.h"
#include "basics/design_style.h"
#include "platform/graphics/attributed_string.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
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
// The same in any colour.
Tavrillon_AttributedText coloredPiece(std::string_view phrase, const gfx::Color& color);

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

// "Skip" at the top left of a page, in the band of its hidden navigation bar; a tap runs
// `action` with the button.
std::shared_ptr<views::Button> addSkipButton(views::View& page,
                                             std::function<void(views::Button&)> action);

// An intro page's animation: stretched over its frame, played once, paused in the background.
std::shared_ptr<views::LottieView> introAnimation(const char* name);

// Where an intro page puts its button and title (design points).
struct IntroPageLayout {
  double buttonBottom;  // above the page's bottom edge
  double titleInset;    // from each side of the page
  double titleGap;      // between the title and the button
};

// An intro page stacked from the bottom up: the button, the title at its natural height above
// it, and the animation (the page's width, 506 high) 30 above the title. On a short screen the
// animation's top runs off the page; on a tall one a gap stays above it.
void stackIntroPage(views::View& page, views::Button& button, views::Label& title,
                    views::LottieView& animation, const IntroPageLayout& layout);

}  // namespace guide_style
