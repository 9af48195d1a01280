/*
 * Builds the views and coloured texts that the guide pages share. A highlight colour travels as a
 * "#RRGGBB" string inside an attributed text: coloredPiece writes it through hexText, and drawable
 * reads it back through colorFromHex when a title is about to be shown. The button, label and
 * animation makers return views that belong to no page yet. pinAcrossBottom ties a button to its
 * superview, so the button has to be added to the page first; stackIntroPage keeps that order
 * itself.
 */
#include "onboarding/guide_style.h"

#include <charconv>
#include <cstdint>

#include "basics/localization.h"
#include "platform/views/image_view.h"
#include "platform/views/layout_constraint.h"
#include "ui/color_helpers.h"

namespace guide_style {
namespace {

// Scales each channel from 0–1 to 0–255 and rounds to nearest by adding 0.5 before the cast cuts
// the fraction: 0.5 gives 127.5, then 128, written "80". Without the rounding, a channel that came
// from a whole number could land one lower. Only red, green and blue are written, so a colour's
// opacity does not survive the trip.
std::string hexText(const gfx::Color& c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (double channel : {c.r, c.g, c.b}) {
    const int v = static_cast<int>(channel * 255 + 0.5);
    out += kDigits[(v >> 4) & 15];
    out += kDigits[v & 15];
  }
  return out;
}

// Reads what hexText writes and refuses the rest: a value that is not a string, a length other
// than seven or a missing '#' gives no colour, so the caller can leave the text as it is.
std::optional<gfx::Color> colorFromHex(const core::Value& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 7 || text.front() != '#') return std::nullopt;
  std::uint64_t rgb = 0;
  // from_chars stops quietly at the first character that is not a hex digit, so the end pointer is
  // checked too: "#12G456" parses as 12 but ends early and is refused.
  auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return hexColor(rgb);
}

}  // namespace

Tavrillon_AttributedText accentPiece(std::string_view phrase) {
  return coloredPiece(phrase, accent());
}

// The phrase is a localisation key, translated here, so callers pass the untranslated words. The
// colour is stored as text because drawable looks for it in that form.
Tavrillon_AttributedText coloredPiece(std::string_view phrase, const gfx::Color& color) {
  return Tavrillon_AttributedText::styled(
      localized(phrase),
      Tavrillon_TextAttributes{{kTavrillonForegroundColorAttribute, hexText(color)}});
}

// The alignment covers the whole text, then each run with a readable colour paints its own
// stretch. A run without the colour attribute, or with one that colorFromHex refuses, is passed
// over and its text still shows in the label's colour.
gfx::AttributedString drawable(const Tavrillon_AttributedText& text, gfx::TextAlignment alignment) {
  gfx::AttributedString out(text.text);
  out.setParagraphStyle({.alignment = alignment});
  for (const auto& run : text.runs) {
    if (!run.attributes.contains(kTavrillonForegroundColorAttribute)) continue;
    if (auto color = colorFromHex(run.attributes[kTavrillonForegroundColorAttribute])) {
      out.addAttributes(run.location, run.length, {.foregroundColor = *color});
    }
  }
  return out;
}

std::shared_ptr<views::Button> mainButton(const char* title, gfx::FontWeight weight,
                                          std::function<void()> action) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(localized(title));
  button->setTitleColor(gfx::Color::white());
  button->titleLabel()->setFont(gfx::Font::system(scaled(20), weight));
  // The fills are background images rather than a background colour because images are held per
  // control state: setEnabled alone then switches between the two accents. Clipping to bounds, set
  // below, is what makes the corner radius cut these images.
  button->setBackgroundImage(pixel(accent()));
  button->setBackgroundImage(pixel(disabledAccent()), views::control_state::disabled);
  button->layer().setCornerRadius(scaled(16));
  button->setClipsToBounds(true);
  button->addAction(views::control_event::touchUpInside,
                    [action = std::move(action)](views::Control&) { action(); });
  return button;
}

void pinAcrossBottom(views::Button& button, double designBottom) {
  // Points, not scaled: the home indicator's strip.
  constexpr double kHomeIndicator = 34;
  // Both edges and the bottom are measured from the superview. With designBottom 38 the button
  // ends scaled(38) above the page's bottom, and 34 unscaled points higher still on a phone with a
  // notch.
  button.makeConstraints([designBottom](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    make.height.equalTo(scaled(54));
    make.bottom.equalToSuperview().offset(
        -(scaled(designBottom) + (isNotchPhone() ? kHomeIndicator : 0)));
  });
}

// Font and ink are set on the label as the base for the whole title; the colour runs from drawable
// override the ink only where they apply. Zero lines means no limit, so a long translation wraps
// and the label grows taller.
std::shared_ptr<views::Label> titleLabel(const Tavrillon_AttributedText& title, double designSize) {
  auto label = views::Label::make();
  label->setTextColor(ink());
  label->setFont(gfx::Font::system(scaled(designSize), gfx::FontWeight::bold));
  label->setNumberOfLines(0);
  label->setTextAlignment(views::TextAlignment::center);
  label->setAttributedText(drawable(title, gfx::TextAlignment::center));
  return label;
}

// Subviews added later lie on top, so this has to be called before the page's other views are
// added. The picture is stretched to the page without keeping its proportions.
void addBackground(views::View& page, const char* imageName) {
  auto background = views::ImageView::make(gfx::Image::named(imageName));
  background->setContentMode(views::ContentMode::scaleToFill);
  page.addSubview(background);
  background->makeConstraints([](views::ConstraintMaker& make) { make.edges.equalToSuperview(); });
}

std::shared_ptr<views::Button> addSkipButton(views::View& page,
                                             std::function<void(views::Button&)> action) {
  // Points, not scaled: the band of the navigation bar that is hidden.
  constexpr double kBarContent = 44;
  auto skip = views::Button::make(views::ButtonType::custom);
  skip->setTitle(localized("Skip"));
  skip->setTitleColor(gfx::Color::rgb255(169, 150, 157, 0.6));
  skip->addAction(views::control_event::touchUpInside,
                  [action = std::move(action)](views::Control& sender) {
                    // The cast holds because this action is registered on the Skip button alone,
                    // so the sender can be no other control.
                    action(static_cast<views::Button&>(sender));
                  });
  page.addSubview(skip);
  skip->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(20));
    // Skip fills the lowest 44 points of the bar's area: with a bar height of 88 it spans 44 to
    // 88, and whatever starts at navigationBarHeight() follows directly below it.
    make.top.equalToSuperview().offset(navigationBarHeight() - kBarContent);
    make.height.equalTo(kBarContent);
  });
  return skip;
}

std::shared_ptr<views::LottieView> introAnimation(const char* name) {
  auto animation = views::LottieView::make(name);
  animation->setContentMode(views::ContentMode::scaleToFill);
  animation->setLoopMode(views::LottieLoopMode::playOnce);
  animation->setBackgroundBehavior(views::LottieBackgroundBehavior::pauseAndRestore);
  return animation;
}

// Each view joins the page before its constraints are made, and the order follows the chain: the
// title hangs on the button's top and the animation on the title's top. The title gets no height,
// so each extra line pushes the animation up by that much.
void stackIntroPage(views::View& page, views::Button& button, views::Label& title,
                    views::LottieView& animation, const IntroPageLayout& layout) {
  constexpr double kAnimationHeight = 506;
  constexpr double kAnimationGap = 30;
  page.addSubview(button.self());
  pinAcrossBottom(button, layout.buttonBottom);
  page.addSubview(title.self());
  title.makeConstraints([&](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(layout.titleInset));
    make.trailing.equalToSuperview().offset(-scaled(layout.titleInset));
    make.bottom.equalTo(button.topAnchor()).offset(-scaled(layout.titleGap));
  });
  page.addSubview(animation.self());
  animation.makeConstraints([&](views::ConstraintMaker& make) {
    make.centerX.equalToSuperview();
    make.width.equalToSuperview();
    make.height.equalTo(scaled(kAnimationHeight));
    make.bottom.equalTo(title.topAnchor()).offset(-scaled(kAnimationGap));
  });
}

}  // namespace guide_style
