#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/text_layout.h"

namespace gfx {
namespace {

// A long text of many paragraphs is laid out in pieces; everything it answers must equal what one
// layout of the whole text answers. A line limit larger than the text keeps the whole text in one
// layout without truncating anything, which makes it the reference.
constexpr int kNoLimit = 1 << 20;

// Log-like lines with wrapped ones, empty ones and attribute runs; paragraph i starts at
// starts[i]. Sizes vary so that the pieces' boundaries fall on every kind of paragraph.
struct Text {
  AttributedString string;
  std::vector<std::size_t> starts;
};

Text logText(int paragraphs, const std::string& separator, bool trailingSeparator) {
  Text t;
  TextAttributes big;
  big.font = Font::bold(19);
  TextAttributes marked;
  marked.backgroundColor = Color(1, 0.8, 0, 1);
  marked.underline = true;
  marked.kern = 1.5;
  for (int i = 0; i < paragraphs; ++i) {
    if (i > 0) t.string.append(separator);
    t.starts.push_back(t.string.length());
    std::string line;
    if (i % 29 == 3 || i % 31 == 0 || i % 32 == 31) {
      line = "";  // empty paragraphs on either side of many boundaries
    } else if (i % 7 == 2) {
      line = "00:00:0" + std::to_string(i % 10) +
             " [Health] a long message that wraps over more than one line of the console, "
             "line " +
             std::to_string(i) + " of the history with a few more words";
    } else {
      line = "23:59:59.123 [QXS_Net] request answered 200 in " + std::to_string(i) + " ms";
    }
    t.string.append(line);
  }
  if (trailingSeparator) {
    t.string.append(separator);
    t.starts.push_back(t.string.length());
  }
  // Runs reaching across several paragraphs (so across boundaries), including empty ones.
  const std::size_t n = t.starts.size();
  for (std::size_t i = 5; i + 5 < n; i += 13) {
    std::size_t from = t.starts[i] + 3, to = t.starts[i + 4] + 2;
    t.string.addAttributes(from, std::min(to, t.string.length()) - from, i % 2 ? big : marked);
  }
  // An empty paragraph that ends a piece takes its height from a run going on past it.
  if (n > 70) t.string.addAttributes(t.starts[61] + 2, t.starts[65] - t.starts[61], big);
  return t;
}

// How many paragraphs one piece holds (the layout's own choice, mirrored here to aim the probes).
constexpr std::size_t kParagraphsPerPiece = 32;

// The paragraphs probed: the first and the last, the two either side of every boundary between
// pieces, and a fixed sample inside the pieces (every kind of paragraph falls in it: empty, long
// and wrapped, short, and inside a run reaching over several paragraphs).
std::vector<std::size_t> probedParagraphs(std::size_t count) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t inPiece = i % kParagraphsPerPiece;
    if (i == 0 || i + 1 == count || inPiece == 0 || inPiece == kParagraphsPerPiece - 1 || i == 3 ||
        i == 9 || i == 23 || i == 44 || i == 62 || i == 65 || i == 100)
      out.push_back(i);
  }
  return out;
}

struct Case {
  const char* name;
  Text text;
  double width;
  double lineSpacing;
  std::optional<TextAlignment> alignment;
  LineBreakMode mode;
};

void configure(TextLayout& l, const Case& c, int maxLines) {
  AttributedString s = c.text.string;
  ParagraphStyle ps;
  ps.lineSpacing = c.lineSpacing;
  ps.lineBreakMode = c.mode;
  s.setParagraphStyle(ps);
  l.setText(s);
  l.setDefaultFont(Font::system(12));
  l.setDefaultColor(Color(0.1, 0.2, 0.3, 1));
  l.setWidth(c.width);
  l.setAlignment(c.alignment);
  l.setMaxLines(maxLines);
}

using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

// Draws a band of the text stretched 4x down. Cairo keeps the current point to 1/256 of a device
// pixel, so at this scale a piece of the text drawn from its own top lands exactly where one
// layout puts it (at 1x it may be 1/512 pixel off, which flips the odd anti-aliased pixel).
// Pieces are only ever moved down, so the width needs no stretching.
Surface render(TextLayout& l, int w, int top, int rows) {
  constexpr int kScale = 4;
  Surface out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, rows * kScale),
              cairo_surface_destroy);
  cairo_t* cr = cairo_create(out.get());
  cairo_scale(cr, 1, kScale);
  cairo_translate(cr, 0, -top);
  l.draw(cr, {4, 3});
  cairo_destroy(cr);
  cairo_surface_flush(out.get());
  return out;
}

bool samePixels(const Surface& a, const Surface& b) {
  std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a.get())) *
                      static_cast<std::size_t>(cairo_image_surface_get_height(a.get()));
  return std::memcmp(cairo_image_surface_get_data(a.get()), cairo_image_surface_get_data(b.get()),
                     bytes) == 0;
}

std::string rectsText(const std::vector<Rect>& rects) {
  std::string s;
  for (const Rect& r : rects)
    s += "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
         std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
  return s;
}

TEST(TextLayoutParagraphsTest, ManyParagraphsAnswerAsOneLayout) {
  const Case cases[] = {
      {"plain lines ending in a newline", logText(150, "\n", true), 380, 0, std::nullopt,
       LineBreakMode::byWordWrapping},
      // 96 separators with the last at the end: the final, empty paragraph starts a piece.
      {"trailing newline on a boundary", logText(96, "\n", true), 380, 0, std::nullopt,
       LineBreakMode::byWordWrapping},
      {"odd line spacing", logText(140, "\n", false), 380, 3.001, std::nullopt,
       LineBreakMode::byWordWrapping},
      {"centred", logText(120, "\n", true), 300, 2, TextAlignment::center,
       LineBreakMode::byWordWrapping},
      {"right", logText(120, "\n", false), 330, 0, TextAlignment::right,
       LineBreakMode::byCharWrapping},
      {"justified", logText(120, "\n", false), 250, 1, TextAlignment::justified,
       LineBreakMode::byWordWrapping},
      {"carriage returns", logText(130, "\r\n", true), 380, 0, std::nullopt,
       LineBreakMode::byWordWrapping},
      {"centred without a width", logText(120, "\n", false), 0, 0, TextAlignment::center,
       LineBreakMode::byWordWrapping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout pieces, whole;
    configure(pieces, c, 0);
    configure(whole, c, kNoLimit);
    Size size = whole.size();
    ASSERT_GT(size.height, 500);
    EXPECT_EQ(pieces.size(), size);
    EXPECT_EQ(pieces.lineCount(), whole.lineCount());
    EXPECT_EQ(pieces.firstBaseline(), whole.firstBaseline());
    EXPECT_EQ(pieces.lastBaseline(), whole.lastBaseline());

    // Ranges from around each probed paragraph's start: within one paragraph, across the
    // separator, only the separator, and long ones over several paragraphs.
    const std::size_t len = c.text.string.length();
    const std::vector<std::size_t> probed = probedParagraphs(c.text.starts.size());
    for (std::size_t i : probed) {
      const std::size_t p = c.text.starts[i];
      for (std::size_t from : {p, p > 0 ? p - 1 : 0, p + 5}) {
        for (std::size_t n : {std::size_t{1}, std::size_t{12}, std::size_t{300}}) {
          if (from > len) continue;
          std::vector<Rect> expected = whole.rectsForRange(from, n);
          std::vector<Rect> got = pieces.rectsForRange(from, n);
          EXPECT_EQ(got, expected)
              << from << "+" << n << ": " << rectsText(got) << " vs " << rectsText(expected);
        }
      }
    }
    EXPECT_EQ(pieces.rectsForRange(0, len), whole.rectsForRange(0, len));

    // Points on the probed paragraphs' lines, in the spacing between lines too, and left, inside
    // and past the lines' ends; above and below the text.
    std::vector<double> ys{-1, size.height + 1};
    // Pango splits the spacing between lines, the odd unit going above; points right at the
    // split, in Pango units.
    const int spacing = static_cast<int>(std::lround(c.lineSpacing * 1024));
    for (std::size_t i : probed) {
      const std::size_t p = c.text.starts[i];
      const std::size_t next = i + 1 < c.text.starts.size() ? c.text.starts[i + 1] : len;
      for (const Rect& r : whole.rectsForRange(p, std::max<std::size_t>(next - p, 1))) {
        for (int k : {0, 1, spacing / 2, spacing - spacing / 2, spacing - spacing / 2 + 1})
          ys.push_back(r.y() - k / 1024.0);
        ys.push_back(r.midY());
        ys.push_back(r.maxY() - 1 / 1024.0);
      }
    }
    for (double y : ys) {
      for (double x : {-1.0, 60.0, c.width + 10})
        EXPECT_EQ(pieces.indexAtPoint({x, y}), whole.indexAtPoint({x, y})) << x << "," << y;
    }

    // Drawn bands over each boundary between pieces, and the text's first and last band.
    int w = static_cast<int>(std::max(c.width, size.width)) + 10;
    constexpr int kBand = 60;
    std::vector<int> tops{0, static_cast<int>(size.height) - kBand + 3};
    for (std::size_t i = kParagraphsPerPiece; i < c.text.starts.size(); i += kParagraphsPerPiece) {
      const std::vector<Rect> first = whole.rectsForRange(c.text.starts[i], 1);
      if (!first.empty()) tops.push_back(static_cast<int>(first.front().y()) - kBand / 2);
    }
    for (int top : tops)
      EXPECT_TRUE(samePixels(render(pieces, w, top, kBand), render(whole, w, top, kBand)))
          << "drawn text differs below " << top;
  }
}

TEST(TextLayoutParagraphsTest, RightToLeftParagraphsGiveTheirDirectionOnward) {
  // Neutral lines after a right-to-left one are laid out right to left, wherever they fall.
  std::string text;
  for (int i = 0; i < 130; ++i) {
    if (i > 0) text += "\n";
    text += i % 32 == 30 ? "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" : "12:00:" + std::to_string(i);
  }
  TextLayout pieces, whole;
  for (TextLayout* l : {&pieces, &whole}) {
    l->setText(text);
    l->setDefaultFont(Font::system(12));
    l->setWidth(380);
  }
  whole.setMaxLines(kNoLimit);
  for (std::size_t p = 0; p < text.size(); p += 9)
    EXPECT_EQ(pieces.rectsForRange(p, 4), whole.rectsForRange(p, 4)) << p;
}

TEST(TextLayoutParagraphsTest, ChangingTheTextReplacesEveryPiece) {
  Text before = logText(200, "\n", false), after = logText(70, "\n", true);
  TextLayout l, fresh;
  l.setWidth(380);
  fresh.setWidth(380);
  l.setText(before.string);
  l.size();
  l.setText(after.string);
  fresh.setText(after.string);
  EXPECT_EQ(l.size(), fresh.size());
  EXPECT_EQ(l.lineCount(), fresh.lineCount());
  EXPECT_EQ(l.indexAtPoint({10, fresh.size().height - 30}),
            fresh.indexAtPoint({10, fresh.size().height - 30}));
  // A line limit brings the text back into one layout.
  l.setMaxLines(3);
  EXPECT_EQ(l.lineCount(), 3);
}

}  // namespace
}  // namespace gfx
