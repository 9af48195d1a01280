#include "results/advice_height.h"

#include "app/design_style.h"
#include "app/localization.h"
#include "platform/graphics/text_layout.h"

namespace result_cards {

gfx::Font adviceFont() {
  return gfx::Font::system(design_style::scaled(16));
}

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

}  // namespace result_cards
