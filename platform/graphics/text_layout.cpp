#include "platform/graphics/text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/graphics/text_engine.h"

namespace gfx {
namespace {

guint16 channel(double v) {
  return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

void insert(PangoAttrList* list, PangoAttribute* attr, std::size_t start, std::size_t end) {
  attr->start_index = static_cast<guint>(start);
  attr->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attr);
}

// The attributes of a run, over [start, end) of the layout's text.
void insertRun(PangoAttrList* list, const TextAttributes& a, std::size_t s, std::size_t e,
               double scale) {
  if (a.font) {
    PangoAttribute* fd = pango_attr_font_desc_new(
        detail::fontDescription(a.font->withSize(a.font->pointSize() * scale)));
    insert(list, fd, s, e);
  }
  if (a.foregroundColor) {
    const Color& c = *a.foregroundColor;
    insert(list, pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
    insert(list, pango_attr_foreground_alpha_new(channel(c.a)), s, e);
  }
  if (a.backgroundColor) {
    const Color& c = *a.backgroundColor;
    insert(list, pango_attr_background_new(channel(c.r), channel(c.g), channel(c.b)), s, e);
    insert(list, pango_attr_background_alpha_new(channel(c.a)), s, e);
  }
  if (a.underline) insert(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s, e);
  if (a.kern) {
    insert(
        list,
        pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kern * scale * PANGO_SCALE))),
        s, e);
  }
}

// The attribute list a layout's text starts from. The phone breaks inside a word (one wider than
// the line, or any word when wrapping by character) without adding a hyphen, as Pango would.
PangoAttrList* newAttributeList() {
  PangoAttrList* list = pango_attr_list_new();
  insert(list, pango_attr_insert_hyphens_new(FALSE), 0, PANGO_ATTR_INDEX_TO_TEXT_END);
  return list;
}

// Rectangles of the lines of `layout` touched by [start, end) of its text, `y` below the top.
void appendRects(PangoLayout* layout, std::size_t start, std::size_t end, int maxLines, int y,
                 std::vector<Rect>& out) {
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  int i = 0;
  do {
    if (i++ >= maxLines) break;
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    std::size_t l0 = static_cast<std::size_t>(line->start_index);
    std::size_t l1 = l0 + static_cast<std::size_t>(line->length);
    if (end <= l0 || start >= l1) continue;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    int* ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, static_cast<int>(std::max(start, l0)),
                                   static_cast<int>(std::min(end, l1)), &ranges, &n);
    for (int k = 0; k < n; ++k) {
      double x0 = ranges[2 * k] / double(PANGO_SCALE), x1 = ranges[2 * k + 1] / double(PANGO_SCALE);
      out.push_back({x0, (y + logical.y) / double(PANGO_SCALE), x1 - x0,
                     logical.height / double(PANGO_SCALE)});
    }
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
}

constexpr int kParagraphsPerBlock = 32;
// Fewer blocks than this stay in one layout, where the cost is still small.
constexpr std::size_t kMinBlocks = 3;

bool truncates(LineBreakMode m) {
  return m == LineBreakMode::byTruncatingHead || m == LineBreakMode::byTruncatingTail ||
         m == LineBreakMode::byTruncatingMiddle;
}

}  // namespace

TextLayout::TextLayout() : layout_(pango_layout_new(detail::pangoContext())) {}

TextLayout::~TextLayout() {
  clearBlocks();
  if (layout_ != nullptr) g_object_unref(layout_);
}

void TextLayout::clearBlocks() {
  for (Block& b : blocks_) g_object_unref(b.layout);
  blocks_.clear();
}

void TextLayout::setText(const AttributedString& text) {
  if (text == text_) return;
  text_ = text;
  dirty_ = true;
}
void TextLayout::setText(const std::string& text) {
  if (text_.runs().empty() && text_.string() == text && text_.paragraphStyle() == ParagraphStyle{})
    return;
  text_ = AttributedString(text);
  dirty_ = true;
}
void TextLayout::setDefaultFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  dirty_ = true;
}
void TextLayout::setDefaultColor(const Color& color) {
  if (color == color_) return;
  color_ = color;
  dirty_ = true;
}
void TextLayout::setAlignment(std::optional<TextAlignment> a) {
  if (a == alignment_) return;
  alignment_ = a;
  dirty_ = true;
}
void TextLayout::setLineBreakMode(std::optional<LineBreakMode> m) {
  if (m == lineBreak_) return;
  lineBreak_ = m;
  dirty_ = true;
}
void TextLayout::setWidth(double w) {
  w = std::max(0.0, w);
  if (w == width_) return;
  width_ = w;
  dirty_ = true;
}
void TextLayout::setMaxLines(int n) {
  n = std::max(0, n);
  if (n == maxLines_) return;
  maxLines_ = n;
  dirty_ = true;
}
void TextLayout::setMinimumScaleFactor(double f) {
  if (f == minScale_) return;
  minScale_ = f;
  dirty_ = true;
}

void TextLayout::configure(PangoLayout* layout, double scale) {
  const ParagraphStyle& ps = text_.paragraphStyle();
  TextAlignment align = alignment_.value_or(ps.alignment);
  LineBreakMode mode = lineBreak_.value_or(ps.lineBreakMode);
  pango_layout_set_font_description(
      layout, detail::fontDescription(font_.withSize(font_.pointSize() * scale)));
  pango_layout_set_width(layout,
                         width_ > 0 ? static_cast<int>(std::lround(width_ * PANGO_SCALE)) : -1);
  pango_layout_set_spacing(layout, static_cast<int>(std::lround(ps.lineSpacing * PANGO_SCALE)));
  switch (align) {
    case TextAlignment::center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
    default:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
  }
  pango_layout_set_justify(layout, align == TextAlignment::justified);
  pango_layout_set_wrap(
      layout, mode == LineBreakMode::byCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
}

void TextLayout::applyAttributes(double scale) {
  LineBreakMode mode = lineBreak_.value_or(text_.paragraphStyle().lineBreakMode);
  pango_layout_set_text(layout_, text_.string().data(), static_cast<int>(text_.length()));
  PangoAttrList* list = newAttributeList();
  for (const AttributedString::Run& run : text_.runs())
    insertRun(list, run.attributes, run.start, run.start + run.length, scale);
  pango_layout_set_attributes(layout_, list);
  pango_attr_list_unref(list);
  configure(layout_, scale);
  PangoEllipsizeMode ell = PANGO_ELLIPSIZE_NONE;
  // Pango ellipsizes only under a line limit (a negative height of -1 would mean one line).
  if (truncates(mode) && width_ > 0 && maxLines_ > 0) {
    ell = mode == LineBreakMode::byTruncatingHead     ? PANGO_ELLIPSIZE_START
          : mode == LineBreakMode::byTruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                      : PANGO_ELLIPSIZE_END;
  }
  pango_layout_set_ellipsize(layout_, ell);
  // A negative height limits the paragraph to that many lines, the last one ellipsized.
  pango_layout_set_height(layout_, ell != PANGO_ELLIPSIZE_NONE ? -maxLines_ : -1);
}

int TextLayout::shownLines() {
  int n = pango_layout_get_line_count(layout_);
  return maxLines_ > 0 ? std::min(n, maxLines_) : n;
}

bool TextLayout::fits() {
  // Measured without truncation: does every line fit the width and the line limit?
  PangoEllipsizeMode ell = pango_layout_get_ellipsize(layout_);
  int height = pango_layout_get_height(layout_);
  int width = pango_layout_get_width(layout_);
  pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_height(layout_, -1);
  bool ok;
  if (maxLines_ == 1) {
    pango_layout_set_width(layout_, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    ok = logical.width <= std::lround(width_ * PANGO_SCALE);
  } else {
    pango_layout_set_width(layout_, static_cast<int>(std::lround(width_ * PANGO_SCALE)));
    ok = maxLines_ == 0 || pango_layout_get_line_count(layout_) <= maxLines_;
    if (ok && !pango_layout_is_wrapped(layout_)) {
      PangoRectangle logical;
      pango_layout_get_extents(layout_, nullptr, &logical);
      ok = logical.width <= std::lround(width_ * PANGO_SCALE);
    }
    if (ok && pango_layout_is_wrapped(layout_)) {
      // A single word wider than the line still breaks inside; that does not fit.
      PangoLayoutIter* it = pango_layout_get_iter(layout_);
      do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        if (line->length > 0 && line->start_index > 0) {
          const char* t = pango_layout_get_text(layout_);
          char prev = t[line->start_index - 1];
          if (prev != ' ' && prev != '\n' && prev != '\t') ok = false;
        }
      } while (ok && pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
  }
  pango_layout_set_ellipsize(layout_, ell);
  pango_layout_set_height(layout_, height);
  pango_layout_set_width(layout_, width);
  return ok;
}

bool TextLayout::layOutBlocks() {
  // Line limits, truncation and shrinking need the whole text in one layout; so does alignment
  // without a width, which Pango takes from the widest line of the whole text.
  if (maxLines_ > 0 || width_ <= 0 || (minScale_ > 0 && minScale_ < 1)) return false;
  const std::string& s = text_.string();
  std::vector<Block> blocks;
  std::size_t start = 0;
  int paragraphs = 0;
  for (std::size_t pos = s.find('\n'); pos != std::string::npos; pos = s.find('\n', pos + 1)) {
    // A block ending in "\r" would add a paragraph of its own.
    if (pos > 0 && s[pos - 1] == '\r') continue;
    if (++paragraphs < kParagraphsPerBlock) continue;
    blocks.push_back({nullptr, start, pos, 0, 0});
    start = pos + 1;
    paragraphs = 0;
  }
  blocks.push_back({nullptr, start, s.size(), 0, 0});
  if (blocks.size() < kMinBlocks) return false;
  const int spacing =
      static_cast<int>(std::lround(text_.paragraphStyle().lineSpacing * PANGO_SCALE));
  const std::vector<AttributedString::Run>& runs = text_.runs();
  std::size_t firstRun = 0;
  int y = 0;
  double maxW = 0;
  bool rightToLeft = false;
  lines_ = 0;
  for (std::size_t i = 0; i < blocks.size() && !rightToLeft; ++i) {
    Block& b = blocks[i];
    b.layout = pango_layout_new(detail::pangoContext());
    pango_layout_set_text(b.layout, s.data() + b.start, static_cast<int>(b.end - b.start));
    // Attributes reach over the "\n" after the block, as they do in one layout, where an empty
    // last paragraph takes its height from the font there.
    std::size_t next = i + 1 < blocks.size() ? blocks[i + 1].start : s.size();
    PangoAttrList* list = newAttributeList();
    while (firstRun < runs.size() && runs[firstRun].start + runs[firstRun].length <= b.start)
      ++firstRun;
    for (std::size_t r = firstRun; r < runs.size() && runs[r].start < next; ++r) {
      std::size_t rs = std::max(runs[r].start, b.start);
      std::size_t re = std::min(runs[r].start + runs[r].length, next);
      if (rs < re) insertRun(list, runs[r].attributes, rs - b.start, re - b.start, 1);
    }
    pango_layout_set_attributes(b.layout, list);
    pango_attr_list_unref(list);
    configure(b.layout, 1);

    b.y = y;
    PangoLayoutIter* it = pango_layout_get_iter(b.layout);
    do {
      // A paragraph without strong characters takes the direction of the one before it, which
      // a block cannot see; right-to-left text stays in one layout.
      if (pango_layout_iter_get_line_readonly(it)->resolved_dir == PANGO_DIRECTION_RTL)
        rightToLeft = true;
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      maxW = std::max(maxW, logical.width / double(PANGO_SCALE));
      b.height = logical.y + logical.height;
      double base = (y + pango_layout_iter_get_baseline(it)) / double(PANGO_SCALE);
      if (lines_ == 0) firstBaseline_ = base;
      lastBaseline_ = base;
      ++lines_;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    y += b.height + spacing;
  }
  if (rightToLeft) {
    for (Block& b : blocks)
      if (b.layout != nullptr) g_object_unref(b.layout);
    return false;
  }
  size_ = {maxW, (blocks.back().y + blocks.back().height) / double(PANGO_SCALE)};
  blocks_ = std::move(blocks);
  pango_layout_set_text(layout_, "", 0);
  return true;
}

void TextLayout::ensure() {
  if (!dirty_) return;
  dirty_ = false;
  scale_ = 1;
  clearBlocks();
  if (layOutBlocks()) return;
  applyAttributes(1);
  if (minScale_ > 0 && minScale_ < 1 && width_ > 0 && !fits()) {
    // Largest scale that fits, to 1/64 of the range; the floor when nothing fits.
    double lo = minScale_, hi = 1;
    applyAttributes(lo);
    if (fits()) {
      for (int i = 0; i < 7; ++i) {
        double mid = (lo + hi) / 2;
        applyAttributes(mid);
        if (fits())
          lo = mid;
        else
          hi = mid;
      }
    }
    scale_ = lo;
    applyAttributes(lo);
  }

  lines_ = shownLines();
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  double maxW = 0, bottom = 0;
  int i = 0;
  firstBaseline_ = lastBaseline_ = 0;
  do {
    if (i >= lines_) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    maxW = std::max(maxW, logical.width / double(PANGO_SCALE));
    bottom = (logical.y + logical.height) / double(PANGO_SCALE);
    double base = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
    if (i == 0) firstBaseline_ = base;
    lastBaseline_ = base;
    ++i;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  if (text_.empty()) {
    maxW = 0;
    bottom = 0;
  }
  size_ = {maxW, bottom};
}

Size TextLayout::size() {
  ensure();
  return size_;
}
int TextLayout::lineCount() {
  ensure();
  return text_.empty() ? 0 : lines_;
}
double TextLayout::fontScale() {
  ensure();
  return scale_;
}
double TextLayout::firstBaseline() {
  ensure();
  return firstBaseline_;
}
double TextLayout::lastBaseline() {
  ensure();
  return lastBaseline_;
}

std::vector<Rect> TextLayout::rectsForRange(std::size_t start, std::size_t length) {
  ensure();
  std::vector<Rect> out;
  std::size_t end = std::min(text_.length(), start + length);
  if (start >= end) return out;
  if (blocks_.empty()) {
    appendRects(layout_, start, end, lines_, 0, out);
    return out;
  }
  auto b = std::upper_bound(blocks_.begin(), blocks_.end(), start,
                            [](std::size_t v, const Block& x) { return v < x.start; });
  if (b != blocks_.begin()) --b;
  for (; b != blocks_.end() && b->start < end; ++b) {
    if (start >= b->end) continue;
    appendRects(b->layout, start > b->start ? start - b->start : 0,
                std::min(end, b->end) - b->start, std::numeric_limits<int>::max(), b->y, out);
  }
  return out;
}

std::optional<std::size_t> TextLayout::indexAtPoint(Point p) {
  ensure();
  if (p.x < 0 || p.y < 0 || p.y >= size_.height) return std::nullopt;
  int x = static_cast<int>(std::lround(p.x * PANGO_SCALE));
  int y = static_cast<int>(std::lround(p.y * PANGO_SCALE));
  PangoLayout* layout = layout_;
  std::size_t offset = 0;
  if (!blocks_.empty()) {
    // Pango gives each line half the spacing below it and the rest above; so do the blocks.
    int spacing = static_cast<int>(std::lround(text_.paragraphStyle().lineSpacing * PANGO_SCALE));
    int above = spacing - spacing / 2;
    auto b = std::upper_bound(blocks_.begin() + 1, blocks_.end(), y,
                              [above](int v, const Block& k) { return v < k.y - above; });
    --b;
    layout = b->layout;
    offset = b->start;
    y = std::clamp(y - b->y, 0, std::max(0, b->height - 1));
  }
  int index = 0, trailing = 0;
  if (!pango_layout_xy_to_index(layout, x, y, &index, &trailing)) return std::nullopt;
  return offset + static_cast<std::size_t>(index);
}

void TextLayout::draw(cairo_t* cr, Point origin) {
  ensure();
  if (text_.empty()) return;
  cairo_save(cr);
  cairo_set_source_rgba(cr, color_.r, color_.g, color_.b, color_.a);
  if (!blocks_.empty()) {
    // The current point is kept to 1/256 of a device pixel, so a block's glyphs can sit up to
    // that much off where one layout would put them; nothing that shows.
    for (const Block& b : blocks_) {
      cairo_move_to(cr, origin.x, origin.y + b.y / double(PANGO_SCALE));
      pango_cairo_show_layout(cr, b.layout);
    }
  } else if (lines_ == pango_layout_get_line_count(layout_)) {
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout_);
  } else {
    PangoLayoutIter* it = pango_layout_get_iter(layout_);
    int i = 0;
    do {
      if (i++ >= lines_) break;
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      double baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
      cairo_move_to(cr, origin.x + logical.x / double(PANGO_SCALE), origin.y + baseline);
      pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }
  cairo_restore(cr);
}

Size TextLayout::measure(const std::string& text, const Font& font, double width, int maxLines) {
  TextLayout t;
  t.setText(text);
  t.setDefaultFont(font);
  t.setWidth(width);
  t.setMaxLines(maxLines);
  return t.size();
}

}  // namespace gfx
