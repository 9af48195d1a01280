#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <cairo.h>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/geometry.h"

typedef struct _PangoLayout PangoLayout;

namespace gfx {

// Lays out, measures and draws one attributed text with Pango. Every setter keeps the previous
// layout when the value is unchanged, so a label that draws the same text again costs nothing.
// Main thread only.
class TextLayout {
 public:
  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  void setText(const AttributedString& text);
  void setText(const std::string& text);
  // Used where a run sets no font or colour of its own.
  void setDefaultFont(const Font& font);
  void setDefaultColor(const Color& color);
  // Override the string's paragraph style when set.
  void setAlignment(std::optional<TextAlignment> alignment);
  void setLineBreakMode(std::optional<LineBreakMode> mode);
  // 0 = unlimited. Alignment places lines within this width.
  void setWidth(double width);
  // 0 = as many as needed.
  void setMaxLines(int lines);
  // Below 1 (and above 0) with a width set: fonts shrink, down to this factor, until the text fits
  // the width and the line limit.
  void setMinimumScaleFactor(double factor);

  // The extent of the shown lines: the widest line's width, the height of the shown lines.
  Size size();
  int lineCount();
  // The font scale in use after shrinking (1 when not shrunk).
  double fontScale();
  // Distances from the top of the text to the baselines of the first and last shown lines.
  double firstBaseline();
  double lastBaseline();
  // Rectangles (one per line touched) covering a byte range of the text, relative to the top-left
  // of the text box.
  std::vector<Rect> rectsForRange(std::size_t start, std::size_t length);
  // The byte index of the character under a point of the text box, if any.
  std::optional<std::size_t> indexAtPoint(Point p);

  // Draws with the text box's top-left at `origin` in the context's current user space.
  void draw(cairo_t* cr, Point origin);

  // One-off measurement of a plain text in one font.
  static Size measure(const std::string& text, const Font& font, double width = 0,
                      int maxLines = 0);

 private:
  // A text of many paragraphs in one Pango layout costs paragraphs x length (Pango measures
  // each paragraph's character offset from the start of the text), so a long one is laid out
  // as a stack of layouts of a few dozen whole paragraphs each. Offsets in Pango units.
  struct Block {
    PangoLayout* layout = nullptr;
    std::size_t start = 0;  // byte range of the block's text; the "\n" after it is in no block
    std::size_t end = 0;
    int y = 0;  // top of the block's first line
    int height = 0;
  };

  void ensure();
  void configure(PangoLayout* layout, double scale);
  void applyAttributes(double scale);
  bool fits();
  int shownLines();
  bool layOutBlocks();
  void clearBlocks();

  PangoLayout* layout_ = nullptr;
  std::vector<Block> blocks_;  // when set, they hold the text and layout_ is empty
  AttributedString text_;
  Font font_;
  Color color_ = Color::black();
  std::optional<TextAlignment> alignment_;
  std::optional<LineBreakMode> lineBreak_;
  double width_ = 0;
  int maxLines_ = 0;
  double minScale_ = 0;

  bool dirty_ = true;
  double scale_ = 1;
  Size size_;
  int lines_ = 0;
  double firstBaseline_ = 0;
  double lastBaseline_ = 0;
};

}  // namespace gfx
