#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/text_engine.h"

namespace gfx {
namespace {

TEST(FontTest, SystemFontIsInterWithEmojiFallback) {
  struct Case {
    const char* text;
    std::vector<std::string> families;
  };
  const Case cases[] = {
      {"Pulse \xE2\x9D\xA4\xEF\xB8\x8F", {"Inter", "Noto Color Emoji"}},
      // Digits are emoji characters too; they must stay in the text font.
      {"72 BPM", {"Inter"}},
      {"\xF0\x9F\x98\x80 48 ms", {"Noto Color Emoji", "Inter"}},
  };
  for (const Case& c : cases) {
    for (FontWeight w : {FontWeight::regular, FontWeight::black})
      EXPECT_EQ(detail::familiesUsed(c.text, Font::system(17, w)), c.families) << c.text;
  }
}

TEST(FontTest, MetricsScaleWithFractionalSizes) {
  Font f17 = Font::system(17);
  // Inter's ascender and descender span about 1.21 em.
  EXPECT_NEAR(f17.lineHeight(), 17 * 1.21, 0.3);
  EXPECT_GT(f17.ascender(), 0);
  EXPECT_LT(f17.descender(), 0);
  EXPECT_NEAR(f17.lineHeight(), f17.ascender() - f17.descender(), 1e-9);
  Font scaled = Font::system(17 / 1.15);
  EXPECT_NEAR(scaled.lineHeight() / f17.lineHeight(), 1 / 1.15, 0.01);
  // Weights change widths, not line heights.
  Size regular = TextLayout::measure("Measure", Font::system(20));
  Size black = TextLayout::measure("Measure", Font::system(20, FontWeight::black));
  EXPECT_GT(black.width, regular.width);
  EXPECT_NEAR(black.height, regular.height, 0.5);
}

TEST(TextLayoutTest, OneLineIsOneLineHeightTall) {
  Font f = Font::system(15);
  Size s = TextLayout::measure("Heart rate", f);
  EXPECT_NEAR(s.height, f.lineHeight(), 0.01);
  EXPECT_GT(s.width, 40);
  EXPECT_EQ(TextLayout::measure("", f), (Size{0, 0}));
}

TEST(TextLayoutTest, WrapsAtTheWidthAndHonoursTheLineLimit) {
  const std::string text = "Place your fingertip gently over the camera and the flash";
  Font f = Font::system(16);
  double natural = TextLayout::measure(text, f).width;
  TextLayout t;
  t.setText(text);
  t.setDefaultFont(f);
  t.setWidth(natural / 2.5);
  int lines = t.lineCount();
  EXPECT_GE(lines, 3);
  EXPECT_LE(t.size().width, natural / 2.5 + 0.01);
  EXPECT_NEAR(t.size().height, lines * f.lineHeight(), 0.5);

  t.setMaxLines(2);
  EXPECT_EQ(t.lineCount(), 2);
  EXPECT_NEAR(t.size().height, 2 * f.lineHeight(), 0.5);
  t.setLineBreakMode(LineBreakMode::byTruncatingTail);
  EXPECT_EQ(t.lineCount(), 2);
}

TEST(TextLayoutTest, ShrinksToFitDownToTheMinimumScale) {
  const std::string text = "Blood pressure history";
  Font f = Font::system(20, FontWeight::semibold);
  double natural = TextLayout::measure(text, f).width;
  struct Case {
    double widthShare, minScale;
    double expectScaleAtMost, expectScaleAtLeast;
    bool fits;
  };
  const Case cases[] = {
      {2.0, 0.5, 1.0, 1.0, true},   // room enough: no shrinking
      {0.7, 0.5, 0.71, 0.6, true},  // shrinks to about the share
      {0.4, 0.8, 0.8, 0.8, false},  // stops at the floor and truncates
  };
  for (const Case& c : cases) {
    TextLayout t;
    t.setText(text);
    t.setDefaultFont(f);
    t.setWidth(natural * c.widthShare);
    t.setMaxLines(1);
    t.setLineBreakMode(LineBreakMode::byTruncatingTail);
    t.setMinimumScaleFactor(c.minScale);
    EXPECT_LE(t.fontScale(), c.expectScaleAtMost + 1e-9) << c.widthShare;
    EXPECT_GE(t.fontScale(), c.expectScaleAtLeast - 1e-9) << c.widthShare;
    EXPECT_LE(t.size().width, natural * c.widthShare + 0.01);
    if (c.fits) {
      double full = TextLayout::measure(text, f.withSize(f.pointSize() * t.fontScale())).width;
      EXPECT_LE(full, natural * c.widthShare + 0.01);
    }
  }
}

TEST(TextLayoutTest, RangeRectsLocateATappableWord) {
  AttributedString s("Read the terms of use");
  std::size_t at = s.string().find("terms");
  s.addAttributes(at, 5, {.foregroundColor = Color::systemBlue(), .underline = true});
  TextLayout t;
  t.setText(s);
  t.setDefaultFont(Font::system(14));
  std::vector<Rect> rects = t.rectsForRange(at, 5);
  ASSERT_EQ(rects.size(), 1u);
  double before = TextLayout::measure("Read the ", Font::system(14)).width;
  EXPECT_NEAR(rects[0].x(), before, 0.5);
  EXPECT_NEAR(rects[0].width(), TextLayout::measure("terms", Font::system(14)).width, 0.5);
  std::optional<std::size_t> hit = t.indexAtPoint({rects[0].midX(), rects[0].midY()});
  ASSERT_TRUE(hit);
  EXPECT_GE(*hit, at);
  EXPECT_LT(*hit, at + 5);
  EXPECT_FALSE(t.indexAtPoint({1, 100}));
}

TEST(AttributedStringTest, AddingAttributesSplitsRunsAndKeepsOthers) {
  AttributedString s("abcdef", {.font = Font::system(12)});
  s.addAttributes(2, 2, {.foregroundColor = Color::red()});
  ASSERT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.runs()[1].start, 2u);
  EXPECT_EQ(s.runs()[1].length, 2u);
  EXPECT_EQ(s.runs()[1].attributes.font, Font::system(12));
  EXPECT_EQ(s.runs()[1].attributes.foregroundColor, Color::red());
  EXPECT_FALSE(s.runs()[2].attributes.foregroundColor);
}

}  // namespace
}  // namespace gfx
