#pragma once

#include <string>

#include "measure/level_info.h"
#include "platform/graphics/font.h"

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

}  // namespace result_cards
