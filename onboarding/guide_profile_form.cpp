/*
 * Supplies the building blocks of a profile form: a scroll view with title, header, card, section
 * labels and rulers, and a button fixed beneath it. The pieces are chained by constraints, so they
 * are added from the top down, each taking the view it hangs from. The scroll view gets its lower
 * edge only when the main button is added, and its content size only from fitContent, once layout
 * has run. Until both are done the form is not fully placed and cannot scroll to its end.
 */
#include "onboarding/guide_profile_form.h"

#include "basics/localization.h"
#include "onboarding/guide_style.h"
#include "platform/views/layout_constraint.h"

using guide_style::scaled;

namespace guide_form {
namespace {

constexpr double kRulerHeight = 80;
// Below the last view, within the form; the form ends this far above its button.
constexpr double kContentBottom = 20;
// The gap lies outside the scroll view and stays visible while the form scrolls, unlike
// kContentBottom, which is part of the scrolled content.
constexpr double kGapAboveButton = 12;

gfx::Color headingGrey() {
  return gfx::Color::rgb255(53, 53, 53);
}

// Takes the size in design points and scales it here, so callers pass plain numbers. The text is
// shown as given; callers localize it first.
std::shared_ptr<views::Label> label(const std::string& text, double size, gfx::FontWeight weight,
                                    const gfx::Color& color) {
  auto l = views::Label::make();
  l->setText(text);
  l->setFont(gfx::Font::system(scaled(size), weight));
  l->setTextColor(color);
  return l;
}

}  // namespace

gfx::Color unchosenGrey() {
  return gfx::Color::rgb255(196, 200, 209);
}

std::shared_ptr<views::ScrollView> addScrollView(views::View& page) {
  // Starts with the page's bounds, but the constraints decide the final frame. There is no bottom
  // constraint yet: addMainButton adds it, so a page without that call leaves the form's height
  // open.
  auto form = views::ScrollView::make(page.bounds());
  page.addSubview(form);
  form->makeConstraints([](views::ConstraintMaker& make) {
    make.top.equalToSuperview().offset(navigationBarHeight());
    make.leading.equalToSuperview();
    make.trailing.equalToSuperview();
  });
  return form;
}

std::shared_ptr<views::Label> addTitle(views::ScrollView& form) {
  auto title = label(localized("Your Personalized Health Profile"), 25, gfx::FontWeight::bold,
                     guide_style::ink());
  // A translation that needs more than two lines is cut off; the header below follows the title's
  // actual height.
  title->setNumberOfLines(2);
  title->setTextAlignment(views::TextAlignment::center);
  form.addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    // Centring together with a leading inset of 16 also fixes the trailing side, so the title has
    // equal margins without a third constraint.
    make.centerX.equalToSuperview();
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview();
  });
  return title;
}

std::shared_ptr<views::ImageView> addHeader(views::ScrollView& form, views::View& title,
                                            const char* image, double pageWidth) {
  auto header = views::ImageView::make(gfx::Image::named(image));
  form.addSubview(header);
  header->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(title.bottomAnchor()).offset(scaled(12));
    make.leading.equalToSuperview();
    // The width is given by the caller and used unscaled, so it must be in real points, such as
    // the page's own width.
    make.width.equalTo(pageWidth);
    make.height.equalTo(scaled(120));
  });
  return header;
}

std::shared_ptr<views::View> addInfoCard(views::ScrollView& form, views::View& header,
                                         const char* question, const char* answer) {
  auto card = views::View::make();
  card->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  card->layer().setCornerRadius(scaled(16));
  card->setClipsToBounds(true);
  form.addSubview(card);
  // No height is set. The card is as tall as its contents: the heading hangs from the top, the
  // answer from the heading, and the answer's bottom inset of 16 closes the chain.
  card->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(header.bottomAnchor()).offset(scaled(15));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });

  auto icon = views::ImageView::make(gfx::Image::named("qxs_gudieB_5_question"));
  card->addSubview(icon);
  icon->makeConstraints([](views::ConstraintMaker& make) {
    make.size.equalTo(views::Size{scaled(33), scaled(33)});
    // The icon spans 11 to 44, leaving 6 design points before the heading and answer, which both
    // start at 50.
    make.leading.equalToSuperview().offset(scaled(11));
    make.top.equalToSuperview().offset(scaled(12));
  });
  auto heading = label(localized(question), 14, gfx::FontWeight::regular, guide_style::ink());
  card->addSubview(heading);
  heading->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(50));
    make.top.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
  });
  auto text =
      label(localized(answer), 14, gfx::FontWeight::regular, gfx::Color::rgb255(89, 89, 89));
  text->setNumberOfLines(0);
  card->addSubview(text);
  text->makeConstraints([&](views::ConstraintMaker& make) {
    make.top.equalTo(heading->bottomAnchor()).offset(scaled(5));
    make.leading.equalToSuperview().offset(scaled(50));
    make.trailing.equalToSuperview().offset(-scaled(16));
    // Removing this constraint would leave the card's height undefined, and whatever hangs below
    // the card would lose its position.
    make.bottom.equalToSuperview().offset(-scaled(16));
  });
  return card;
}

std::shared_ptr<views::Label> addSectionLabel(views::ScrollView& form, const char* text) {
  auto heading = label(localized(text), 20, gfx::FontWeight::semibold, headingGrey());
  form.addSubview(heading);
  // Only the leading edge is set here. The caller must add the vertical position, because sections
  // hang from different views.
  heading->makeConstraints(
      [](views::ConstraintMaker& make) { make.leading.equalToSuperview().offset(scaled(22)); });
  return heading;
}

Tavrillon_RulesDialstrip::Configuration rulerConfiguration(std::int64_t minimum,
                                                           std::int64_t maximum,
                                                           std::int64_t majorMultiple,
                                                           double majorTickHeight) {
  // Filled by position, so the order must match the fields of the configuration struct; a field
  // inserted there shifts every value after it. Sizes pass through scaled() except for the 6
  // marked below.
  return {minimum,
          maximum,
          1,
          scaled(22),
          {scaled(3), scaled(39)},
          {scaled(5), scaled(majorTickHeight)},
          gfx::Color::white(0.78),
          gfx::Color::white(0.55),
          majorMultiple,
          gfx::Font::system(scaled(12), gfx::FontWeight::medium),
          unchosenGrey(),
          6,  // points, not scaled
          true,
          gfx::Color::systemRed(),
          scaled(5),
          scaled(55)};
}

Tavrillon_RulesDialstrip_FT::Configuration feetRulerConfiguration(std::int64_t minimumInches,
                                                                  std::int64_t maximumInches) {
  // The cast assigns only the shared marks part of the configuration. The range in inches is held
  // in fields of its own and has to be set separately below.
  Tavrillon_RulesDialstrip_FT::Configuration feet;
  // The marks of the whole-number rulers, with a major tick at every whole foot.
  static_cast<Tavrillon_RulerMarks&>(feet) =
      rulerConfiguration(minimumInches, maximumInches, 12, 52);
  // With major ticks at multiples of 12, a range of 48 to 84 has them at 48, 60, 72 and 84, that
  // is at 4, 5, 6 and 7 feet.
  feet.minimumInches = minimumInches;
  feet.maximumInches = maximumInches;
  return feet;
}

void addRuler(views::ScrollView& form, const std::shared_ptr<views::View>& ruler,
              views::View& indicator, views::View& heading, const char* identifier) {
  // Clears the indicator's own background; the caller keeps the indicator, which is not added to
  // the form here.
  indicator.setBackgroundColor(gfx::Color::clear());
  ruler->setAccessibilityIdentifier(identifier);
  form.addSubview(ruler);
  ruler->makeConstraints([&](views::ConstraintMaker& make) {
    // The gap of 34 leaves room for the value label, which addValueLabel stands on the ruler's
    // upper edge.
    make.top.equalTo(heading.bottomAnchor()).offset(scaled(34));
    make.leading.equalToSuperview().offset(scaled(20));
    // Beyond the form's edge, not inside it: as wide as the form, shifted to the right.
    make.trailing.equalToSuperview().offset(scaled(20));
    make.height.equalTo(scaled(kRulerHeight));
  });
}

// Starts empty and has no fixed size, so it grows upwards and to both sides as its text is set.
// The ruler must already be in the form.
std::shared_ptr<views::Label> addValueLabel(views::ScrollView& form, views::View& ruler) {
  auto value = label("", 14, gfx::FontWeight::bold, unchosenGrey());
  form.addSubview(value);
  value->makeConstraints([&](views::ConstraintMaker& make) {
    make.bottom.equalTo(ruler.topAnchor());
    make.centerX.equalTo(ruler.centerXAnchor());
  });
  return value;
}

gfx::AttributedString valueText(std::initializer_list<ValuePiece> pieces) {
  gfx::AttributedString text;
  for (const auto& piece : pieces) {
    gfx::TextAttributes attributes;
    // Only number pieces get the large font. The other pieces carry no font attribute, so a number
    // stands out from the unit beside it.
    if (piece.number) attributes.font = gfx::Font::system(scaled(24), gfx::FontWeight::bold);
    text.append(piece.text, attributes);
  }
  return text;
}

std::shared_ptr<views::Button> addMainButton(views::View& page, views::ScrollView& form,
                                             const char* title, std::function<void()> action) {
  auto button = guide_style::mainButton(title, gfx::FontWeight::bold, std::move(action));
  // Starts disabled; the page must enable it once its own condition for going on is met, or the
  // action never runs.
  button->setEnabled(false);
  page.addSubview(button);
  guide_style::pinAcrossBottom(*button, 50);
  // Adds the missing lower edge to the constraints from addScrollView. The button belongs to the
  // page, not the form, so it stays in place while the form scrolls, and it must be added to the
  // page before this refers to its anchor.
  form.makeConstraints([&button](views::ConstraintMaker& make) {
    make.bottom.equalTo(button->topAnchor()).offset(-scaled(kGapAboveButton));
  });
  return button;
}

void fitContent(views::ScrollView& form, views::View& last) {
  // Reads frames rather than constraints, so call it after layout and again whenever the layout
  // changes; earlier the frames may still be zero. `last` must be a direct child of the form, as
  // its frame is in its parent's coordinates. With the last view ending at 700 and a scale of 1
  // the content is 720 high. Its width equals the form's, so there is no sideways scrolling.
  form.setContentSize({form.bounds().width(), last.frame().maxY() + scaled(kContentBottom)});
}

}  // namespace guide_form
