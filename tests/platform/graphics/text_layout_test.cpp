/*
 * Checks fonts and text layout against each other: a width or line height measured by one call
 * sets the bounds for a layout built by another. The layout cases put text, font, width and line
 * limit on a TextLayout, then read back its line count, size, scale or rectangles. The
 * word-breaking test goes on to the drawing itself and compares where the ink of a wrapped line
 * ends with the ink of the same characters drawn alone. Its helpers pass data one way: character
 * rectangles become line records, whose text is drawn again and whose heights choose the pixel
 * rows to scan.
 */
#include "platform/graphics/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/text_engine.h"

namespace gfx {
namespace {

TEST(FontTest, SystemFontIsInterWithEmojiFallback) {
  struct Case {
    const char* text;
    // In order of first use: the heart after "Pulse " puts Inter first, the face before " 48 ms"
    // puts the emoji font first.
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
  // The descender is negative, so taking it away adds its depth; nothing else, such as a line gap,
  // is part of the height.
  EXPECT_NEAR(f17.lineHeight(), f17.ascender() - f17.descender(), 1e-9);
  // About 14.78 points. Rounded to 15, the ratio would be 0.882 against the expected 0.870 and
  // miss the tolerance of 0.01.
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
  // Empty text has no size at all, not the height of one empty line.
  EXPECT_EQ(TextLayout::measure("", f), (Size{0, 0}));
}

TEST(TextLayoutTest, WrapsAtTheWidthAndHonoursTheLineLimit) {
  const std::string text = "Place your fingertip gently over the camera and the flash";
  Font f = Font::system(16);
  // Measured without a width to wrap at, so this is the whole text on one line.
  double natural = TextLayout::measure(text, f).width;
  TextLayout t;
  t.setText(text);
  t.setDefaultFont(f);
  t.setWidth(natural / 2.5);
  int lines = t.lineCount();
  // Two full lines hold only 2 / 2.5 of the text, so a fifth is left for a third. Breaks at words
  // may need more, hence a lower bound.
  EXPECT_GE(lines, 3);
  EXPECT_LE(t.size().width, natural / 2.5 + 0.01);
  EXPECT_NEAR(t.size().height, lines * f.lineHeight(), 0.5);

  // The layout has already been read with no limit, so the new one must take effect on text laid
  // out before.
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
    // A range, because glyph widths need not follow the size exactly. Equal bounds pin the scale:
    // to 1 when there is room, to the floor of 0.8 when even that is too wide.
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
    // At a share of 0.4 the floor of 0.8 leaves the text about twice as wide as the line, so only
    // the other cases can be measured whole.
    if (c.fits) {
      // Text with its tail cut would pass the width check above too. Measuring the full text at
      // the reported scale shows that nothing had to be cut.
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
  // The blank at the end must count in the width, since the word starts after it.
  double before = TextLayout::measure("Read the ", Font::system(14)).width;
  EXPECT_NEAR(rects[0].x(), before, 0.5);
  EXPECT_NEAR(rects[0].width(), TextLayout::measure("terms", Font::system(14)).width, 0.5);
  std::optional<std::size_t> hit = t.indexAtPoint({rects[0].midX(), rects[0].midY()});
  ASSERT_TRUE(hit);
  // The middle of the word may fall on any of its characters, so the index is only held to the
  // range from 9 up to 14.
  EXPECT_GE(*hit, at);
  EXPECT_LT(*hit, at + 5);
  // A height of 100 is far below the single 14-point line. A miss gives no index rather than the
  // nearest character.
  EXPECT_FALSE(t.indexAtPoint({1, 100}));
}

// The shown lines of a left-aligned layout of single-byte characters, as each character's
// rectangle places it.
struct ShownLine {
  std::string text;
  std::size_t end = 0;  // byte index after the line's last character
  double top = 0;
  double bottom = 0;
};
// Groups characters by height: one whose top reaches the bottom of the line so far opens a new
// line. The layout must have its width, line limit and break mode before this is called, for the
// rectangles come from them.
std::vector<ShownLine> shownLines(TextLayout& t, const std::string& text) {
  std::vector<ShownLine> lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping the newline leaves the line's end pointing at it, so the end of a paragraph is not
    // counted as a break inside a word.
    if (text[i] == '\n') continue;
    const std::vector<Rect> r = t.rectsForRange(i, 1);
    if (r.empty()) break;  // past the line limit
    if (lines.empty() || r[0].y() >= lines.back().bottom - 0.01)
      lines.push_back({"", 0, r[0].y(), r[0].maxY()});
    lines.back().text += text[i];
    lines.back().end = i + 1;
  }
  return lines;
}

// Pixels per point, so one pixel of difference is half a point.
constexpr double kInkScale = 2;

// The last pixel column with ink between two heights (in points) of a drawing.
std::optional<int> lastInkColumn(cairo_surface_t* s, double top, double bottom) {
  // Cairo may still hold drawing back; the pixels are only up to date after a flush.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s);
  const int y0 = static_cast<int>(std::floor(top * kInkScale));
  const int y1 =
      std::min(cairo_image_surface_get_height(s), static_cast<int>(std::ceil(bottom * kInkScale)));
  std::optional<int> out;
  for (int y = std::max(0, y0); y < y1; ++y) {
    // The stride counts bytes, so it is applied before the cast to whole pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    // Goes from the right and only as far as the best column so far. Once a pixel sets out, the
    // condition fails and the row is done.
    for (int x = w - 1; x > out.value_or(-1); --x) {
      // ARGB32 keeps alpha in the top eight bits. Pixels less than half covered are passed over,
      // so faint smoothed edges do not move the result.
      if ((row[x] >> 24) >= 128) out = x;
    }
  }
  return out;
}

using InkSurface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

InkSurface drawn(TextLayout& t, Size size) {
  InkSurface out(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width * kInkScale),
                                 static_cast<int>(std::ceil(size.height * kInkScale))),
      cairo_surface_destroy);
  // The context takes its own reference to the surface, so destroying it leaves the one that out
  // owns.
  cairo_t* cr = cairo_create(out.get());
  cairo_scale(cr, kInkScale, kInkScale);
  t.draw(cr, {0, 0});
  cairo_destroy(cr);
  return out;
}

// Breaking inside a word adds no character: each drawn line is as wide as its own characters
// drawn alone, with no hyphen after them.
TEST(TextLayoutTest, BreaksInsideAWordDrawOnlyTheTextsOwnCharacters) {
  const std::string address =
      "http://127.0.0.1:9/core/journals/the-british-journal-of-psychiatry/article/"
      "psychometric-properties-of-the-social-phobia-inventory-spin/9E4A3EE20D2B1A6C222CDB5807AC";
  std::string log;
  // Enough paragraphs to be laid out in pieces.
  for (int i = 0; i < 100; ++i) log += "entry" + std::to_string(i) + "/psychometricproperties\n";
  struct Case {
    const char* name;
    std::string text;
    LineBreakMode mode;
    int maxLines;
  };
  const Case cases[] = {
      {"an address on three lines", address, LineBreakMode::byCharWrapping, 3},
      {"an address on as many lines as it needs", address, LineBreakMode::byCharWrapping, 0},
      {"many paragraphs", log, LineBreakMode::byCharWrapping, 0},
      // A word wider than the line breaks inside too.
      {"a long word wrapped by word", "Psychometricpropertiesofthesocialphobiainventory",
       LineBreakMode::byWordWrapping, 0},
  };
  const Font font = Font::system(16);
  const double width = 180;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout t;
    t.setText(c.text);
    t.setDefaultFont(font);
    t.setWidth(width);
    t.setMaxLines(c.maxLines);
    t.setLineBreakMode(c.mode);
    const std::vector<ShownLine> lines = shownLines(t, c.text);
    ASSERT_GT(lines.size(), 2u);
    // The 40 points beyond the wrap width leave room for a hyphen to show instead of being cut off
    // at the edge.
    const InkSurface whole = drawn(t, {width + 40, t.size().height});
    // The last line ends at the size of the text, so the index is checked first. The cast is
    // needed because isalnum takes no negative values.
    const auto letter = [&](std::size_t i) {
      return i < c.text.size() && std::isalnum(static_cast<unsigned char>(c.text[i]));
    };
    int broken = 0;
    std::vector<std::string> widened;  // lines drawn wider than their own characters
    for (const ShownLine& line : lines) {
      // No width is set here, so the characters stay on one line.
      TextLayout alone;
      alone.setText(line.text);
      alone.setDefaultFont(font);
      const InkSurface own = drawn(alone, {width + 40, alone.size().height});
      const auto expected = lastInkColumn(own.get(), 0, alone.size().height);
      const auto shown = lastInkColumn(whole.get(), line.top, line.bottom);
      ASSERT_TRUE(expected && shown) << line.text;
      // One pixel takes in rounding but is far less than a hyphen at 16 points.
      if (std::abs(*shown - *expected) > 1) widened.push_back(line.text);
      if (letter(line.end - 1) && letter(line.end)) ++broken;
    }
    EXPECT_EQ(widened, std::vector<std::string>{});
    // Some line must end inside a word, where a hyphen would go.
    EXPECT_GT(broken, 0);
  }
}

TEST(AttributedStringTest, AddingAttributesSplitsRunsAndKeepsOthers) {
  AttributedString s("abcdef", {.font = Font::system(12)});
  s.addAttributes(2, 2, {.foregroundColor = Color::red()});
  // Adding to the middle cuts the one run of six into [0, 2), [2, 4) and [4, 6).
  ASSERT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.runs()[1].start, 2u);
  EXPECT_EQ(s.runs()[1].length, 2u);
  // The added attributes name no font, so the run must keep the one it had.
  EXPECT_EQ(s.runs()[1].attributes.font, Font::system(12));
  EXPECT_EQ(s.runs()[1].attributes.foregroundColor, Color::red());
  EXPECT_FALSE(s.runs()[2].attributes.foregroundColor);
}

}  // namespace
}  // namespace gfx
