/*
 * Builds the shared views of the result cards and turns colours and fonts into the attribute
 * values of styled texts and back. colorAttributes and fontAttributes write those values into a
 * text's runs; drawable later reads them through colorOf and fontOf and gives the drawing
 * library's string, whose height measuredHeight can take. Both directions must agree on the value
 * format and on the table of weight names. Nothing here keeps state between calls.
 */
#include "results/result_card_style.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "basics/design_style.h"
#include "basics/localization.h"
#include "platform/core/date_formatter.h"
#include "platform/graphics/text_layout.h"
#include "platform/views/layout_constraint.h"

namespace result_cards {
namespace {

// The position in this table is the numeric value of gfx::FontWeight: fontAttributes casts a
// weight to an index and fontOf casts an index back. Reordering either the table or the
// enumeration alone would silently swap weights.
constexpr std::string_view kWeightNames[] = {"thin",     "light", "regular", "medium",
                                             "semibold", "bold",  "heavy",   "black"};

// Takes a unit from 0 to 1. Adding a half before the cut rounds to the nearest: 0.5 gives 127.5,
// then 128, and 1 stays 255.
int channel(double unit) {
  return static_cast<int>(unit * 255 + 0.5);
}

std::optional<gfx::Color> colorOf(const core::Value& value) {
  if (!value.is_string()) return std::nullopt;
  unsigned r = 0, g = 0, b = 0;
  char end = 0;
  const std::string& text = value.get_ref<const std::string&>();
  // The length check refuses "#12345", which the three fields alone would accept as 12, 34 and 5.
  // The closing %c matches only when text is left over, so exactly three conversions mean that all
  // was read: "#FF424E" gives 255, 66, 78.
  if (text.size() != 7 || std::sscanf(text.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &end) != 3) {
    return std::nullopt;
  }
  return gfx::Color::rgb255(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

std::optional<gfx::Font> fontOf(const core::Value& value) {
  // A font without a numeric size is no font at all, while the weight may be missing.
  if (!value.is_object() || !value.contains("size") || !value["size"].is_number()) {
    return std::nullopt;
  }
  // Stays regular when the weight is missing, is not a string or has a name the table does not
  // hold.
  gfx::FontWeight weight = gfx::FontWeight::regular;
  if (value.contains("weight") && value["weight"].is_string()) {
    const auto& name = value["weight"].get_ref<const std::string&>();
    for (std::size_t i = 0; i < std::size(kWeightNames); ++i) {
      if (kWeightNames[i] == name) weight = static_cast<gfx::FontWeight>(i);
    }
  }
  return gfx::Font::system(value["size"].get<double>(), weight);
}

}  // namespace

gfx::Color color(const records::LevelColor& level) {
  return gfx::Color::rgb255(level.red, level.green, level.blue, level.alpha);
}

void styleCard(views::View& content, const gfx::Color& background) {
  content.setBackgroundColor(background);
  content.layer().setCornerRadius(design_style::scaled(24));
  // Without clipping, subviews would draw over the rounded corners.
  content.setClipsToBounds(true);
}

std::shared_ptr<views::Label> label(const std::string& text, double designSize,
                                    gfx::FontWeight weight, const gfx::Color& color) {
  auto out = views::Label::make();
  out->setText(text);
  out->setFont(gfx::Font::system(design_style::scaled(designSize), weight));
  out->setTextColor(color);
  return out;
}

std::shared_ptr<views::Label> addTitle(views::View& content, const std::string& text,
                                       double designSize, gfx::FontWeight weight,
                                       const gfx::Color& color) {
  using design_style::scaled;
  auto title = label(text, designSize, weight, color);
  // Added before its constraints are made, since these refer to the superview. No trailing edge or
  // width is set here.
  content.addSubview(title);
  title->makeConstraints([](views::ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(16));
    make.top.equalToSuperview().offset(scaled(16));
    make.height.equalTo(scaled(28));
  });
  return title;
}

Tavrillon_TextAttributes colorAttributes(const gfx::Color& color) {
  // Room for "#", six digits and the closing null, which holds as long as the channels stay within
  // 255. Alpha is not written, so it does not survive the way through drawable.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", channel(color.r), channel(color.g),
                channel(color.b));
  return Tavrillon_TextAttributes{{kTavrillonForegroundColorAttribute, hex}};
}

Tavrillon_TextAttributes fontAttributes(const gfx::Font& font) {
  const auto weight = kWeightNames[static_cast<std::size_t>(font.weight())];
  return Tavrillon_TextAttributes{
      {kTavrillonFontAttribute, {{"size", font.pointSize()}, {"weight", std::string(weight)}}}};
}

Tavrillon_TextAttributes fontAndColorAttributes(const gfx::Font& font, const gfx::Color& color) {
  auto out = fontAttributes(font);
  // The two attributes have keys of their own, so merging keeps both.
  out.update(colorAttributes(color));
  return out;
}

// An attribute that is present but malformed comes back empty from colorOf or fontOf and counts as
// absent. Locations and lengths pass through unchanged, so both text types must count characters
// in the same unit.
gfx::AttributedString drawable(const Tavrillon_AttributedText& text) {
  gfx::AttributedString out(text.text);
  for (const auto& run : text.runs) {
    gfx::TextAttributes attributes;
    if (run.attributes.contains(kTavrillonForegroundColorAttribute)) {
      attributes.foregroundColor = colorOf(run.attributes[kTavrillonForegroundColorAttribute]);
    }
    if (run.attributes.contains(kTavrillonFontAttribute)) {
      attributes.font = fontOf(run.attributes[kTavrillonFontAttribute]);
    }
    // A run left without either attribute adds nothing and keeps the defaults.
    if (attributes != gfx::TextAttributes{})
      out.addAttributes(run.location, run.length, attributes);
  }
  return out;
}

double measuredHeight(const gfx::AttributedString& text, const gfx::Font& font, double width) {
  gfx::TextLayout layout;
  layout.setText(text);
  layout.setDefaultFont(font);
  layout.setWidth(width);
  return layout.size().height;
}

double measuredHeight(const std::string& text, const gfx::Font& font, double width) {
  return gfx::TextLayout::measure(text, font, width).height;
}

std::shared_ptr<views::Button> mainButton(const char* title) {
  auto button = views::Button::make(views::ButtonType::custom);
  button->setTitle(localized(title));
  button->setTitleColor(gfx::Color::white());
  button->titleLabel()->setFont(
      gfx::Font::system(design_style::scaled(20), gfx::FontWeight::semibold));
  button->setBackgroundImage(design_style::pixel(design_style::accent()));
  button->layer().setCornerRadius(design_style::scaled(16));
  // The background image is square, so the rounded corners show only with clipping.
  button->setClipsToBounds(true);
  return button;
}

std::string recordTimeText(core::Date date) {
  // The device's locale and zone, read anew each time: a card may outlive a change of either.
  core::DateFormatter formatter;
  formatter.setDateFormat("HH:mm dd/MM/yyyy");
  return formatter.stringFromDate(date);
}

std::string recordTimeText(std::int64_t secondsSince1970) {
  return recordTimeText(core::Date{static_cast<double>(secondsSince1970)});
}

}  // namespace result_cards
