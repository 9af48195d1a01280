/*
 * Measures advice texts and builds the boxes that show them. Measuring and display share
 * adviceFont and adviceText, so the height computed for a level belongs to the text its label
 * gets. A box is first added with a provisional height, then showAdvice fits it to the text.
 */
#include "results/advice_height.h"

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/layout_constraint.h"

namespace result_cards {

gfx::Font adviceFont() {
  return gfx::Font::system(design_style::scaled(16));
}

// Equals the label's own width in a card 364 design units wide: 364 less 16 four times, for the
// box's and the label's insets.
double adviceWidth() {
  return design_style::scaled(300);
}

double adviceHeight(const std::string& text, double width, const gfx::Font& font) {
  return gfx::TextLayout::measure(text, font, width).height;
}

double adviceHeight(const std::string& text) {
  return adviceHeight(text, adviceWidth());
}

std::string adviceText(const Tavrillon_LevelInfo_QX& level) {
  return localized(level.idea_string);
}

double adviceHeight(const Tavrillon_LevelInfo_QX& level) {
  return adviceHeight(adviceText(level));
}

AdviceBox addAdviceBox(views::View& content, double designHeight) {
  using design_style::scaled;
  AdviceBox out{views::View::make(), views::Label::make()};
  out.box->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  out.box->layer().setCornerRadius(scaled(16));
  out.box->setClipsToBounds(true);
  content.addSubview(out.box);
  // Comes after addSubview because the constraints refer to the box's superview.
  pinAdviceBox(*out.box, scaled(designHeight));
  out.label->setText("--");
  out.label->setFont(adviceFont());
  out.label->setTextColor(gfx::Color::rgb255(89, 91, 90));
  out.label->setNumberOfLines(0);
  out.box->addSubview(out.label);
  out.label->makeConstraints(
      [](views::ConstraintMaker& make) { make.edges.equalToSuperview().inset(scaled(16)); });
  return out;
}

// Remaking drops the previous height, which would otherwise conflict with the new one. The top is
// left free, so a taller box grows upwards.
void pinAdviceBox(views::View& box, double height) {
  using design_style::scaled;
  box.remakeConstraints([height](views::ConstraintMaker& make) {
    make.bottom.equalToSuperview().offset(-scaled(16));
    make.leading.equalToSuperview().offset(scaled(16));
    make.trailing.equalToSuperview().offset(-scaled(16));
    make.height.equalTo(height);
  });
}

double showAdvice(const AdviceBox& advice, const Tavrillon_LevelInfo_QX& level,
                  double designPadding) {
  const std::string text = adviceText(level);
  const double height = adviceHeight(text);
  advice.label->setText(text);
  // Only the padding is scaled, as the measured height already is. A `designPadding` of 32 leaves
  // the label exactly the text's height, its insets taking 16 above and below.
  pinAdviceBox(*advice.box, design_style::scaled(designPadding) + height);
  return height;
}

}  // namespace result_cards
