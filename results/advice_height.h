#pragma once

#include <memory>
#include <string>

#include "platform/graphics/font.h"
#include "platform/views/label.h"
#include "platform/views/view.h"
#include "records/level_info.h"

// How tall a card's advice text is. The result screen sizes its cards with these and the cards
// size their advice boxes with them, so a card always has room for the text it shows.
namespace result_cards {

// The advice font, the regular system font 16, and the width advice texts are measured at, 300;
// both design sizes divided by layoutScale.
gfx::Font adviceFont();
double adviceWidth();

// The height of `text` wrapped at `width` in `font`, on as many lines as it needs, not rounded;
// 0 for an empty text.
double adviceHeight(const std::string& text, double width, const gfx::Font& font = adviceFont());
// The same at the advice width.
double adviceHeight(const std::string& text);

// A level's advice as the cards show it, localised, and its height at the advice width.
std::string adviceText(const Tavrillon_LevelInfo_QX& level);
double adviceHeight(const Tavrillon_LevelInfo_QX& level);

// A card's advice box: a grey panel rounded by 16, 16 in from the card's leading, trailing and
// bottom edges, `designHeight` high, holding the advice ("--" until shown) 16 in on every side.
struct AdviceBox {
  std::shared_ptr<views::View> box;
  std::shared_ptr<views::Label> label;
};
AdviceBox addAdviceBox(views::View& content, double designHeight);
// The box made `height` high (already scaled), its other edges kept.
void pinAdviceBox(views::View& box, double height);
// Shows the level's advice and makes the box as tall as the text plus `designPadding`; returns
// the text's height.
double showAdvice(const AdviceBox& advice, const Tavrillon_LevelInfo_QX& level,
                  double designPadding);

}  // namespace result_cards
