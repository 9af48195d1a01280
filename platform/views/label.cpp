/*
 * Keeps one text and its style, and lays it out on demand through two layouts: one for size and
 * baseline queries, the other for what is on screen. Setters only store a value and mark what it
 * affects; configure() copies the stored values into a layout before each use. Drawing, range
 * rectangles and hit testing go through shown(), so they agree on lines, scale and vertical
 * offset.
 */
#include "platform/views/label.h"

#include <cmath>

namespace views {
namespace {

// Text sizes are rounded up to a third of a point, the finest pixel of any screen.
double ceilPixel(double v) {
  // The small subtraction keeps rounding noise from adding a pixel: 10.0000001 stays at 30 thirds
  // and gives 10, while 10.1 becomes 31 thirds, about 10.333.
  return std::ceil(v * 3 - 1e-6) / 3;
}

}  // namespace

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setContentMode(ContentMode::redraw);
}

std::string Label::description() const {
  std::string base = View::description();
  // Takes off the base's last character so the text goes inside the closing '>' added below; the
  // base must not be empty.
  base.pop_back();
  return base + "; text = '" + (attributed_ ? attributed_->string() : text_) + "'>";
}

void Label::changed() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void Label::setText(const std::string& text) {
  // Equal text still goes through while an attributed text is set, because its styling has to be
  // dropped.
  if (text == text_ && !attributed_) return;
  text_ = text;
  attributed_.reset();
  changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  // The plain copy lets the empty checks and textContent() work for both kinds of text; nullopt
  // leaves the label empty.
  text_ = attributed_ ? attributed_->string() : std::string();
  changed();
}

void Label::setFont(const Font& f) {
  if (f == font_) return;
  font_ = f;
  changed();
}
void Label::setTextColor(const Color& c) {
  if (c == textColor_) return;
  textColor_ = c;
  setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
  if (n == lines_) return;
  lines_ = std::max(0, n);
  changed();
}
void Label::setLineBreakMode(LineBreakMode m) {
  lineBreak_ = m;
  changed();
}
void Label::setAdjustsFontSizeToFitWidth(bool a) {
  adjusts_ = a;
  // The size stays valid, since sizeThatFits measures with a minimum scale of 0 whatever is set
  // here.
  setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double f) {
  minScale_ = f;
  setNeedsDisplay();
}
void Label::setPreferredMaxLayoutWidth(double w) {
  if (w == preferredMax_) return;
  preferredMax_ = w;
  invalidateIntrinsicContentSize();
}
void Label::setEnabled(bool e) {
  enabled_ = e;
  setNeedsDisplay();
}

void Label::configure(gfx::TextLayout& layout, double width, int lines) const {
  if (attributed_)
    layout.setText(*attributed_);
  else
    layout.setText(text_);
  layout.setDefaultFont(font_);
  // A disabled label halves the colour's own alpha, so 0.8 becomes 0.4.
  layout.setDefaultColor(enabled_ ? textColor_ : textColor_.withAlpha(textColor_.a * 0.5));
  // An attributed text that names an alignment of its own keeps it; any other text is placed by
  // the label's.
  const bool ownAlignment =
      attributed_ && attributed_->paragraphStyle().alignment != TextAlignment::natural;
  layout.setAlignment(ownAlignment ? std::nullopt : std::optional<TextAlignment>(alignment_));
  layout.setLineBreakMode(lineBreak_);
  layout.setWidth(width);
  layout.setMaxLines(lines);
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) return {0, 0};
  // A single-line label passes width 0 whatever width is offered; the offered height is not read
  // at all.
  double width = size.width > 0 && lines_ != 1 ? size.width : 0;
  configure(measure_, width, lines_);
  measure_.setMinimumScaleFactor(0);
  Size s = measure_.size();
  return {ceilPixel(s.width), ceilPixel(s.height)};
}

Size Label::intrinsicContentSize() const {
  if (text_.empty()) return {0, 0};
  double width = 0;
  if (lines_ != 1) width = preferredMax_ > 0 ? preferredMax_ : bounds().width();
  return sizeThatFits({width, 0});
}

void Label::boundsSizeDidChange() {
  // Only here does the intrinsic size depend on the current width, so only here can a resize make
  // it out of date.
  if (lines_ != 1 && preferredMax_ <= 0) invalidateIntrinsicContentSize();
}

gfx::TextLayout& Label::shown(double* top) {
  Rect b = bounds();
  configure(draw_, b.width(), lines_);
  draw_.setMinimumScaleFactor(adjusts_ && minScale_ > 0 ? minScale_ : 0);
  // Lines that do not fit the height are dropped, as on the phone.
  Size s = draw_.size();
  int n = draw_.lineCount();
  // With five lines of 20 in a height of 50, the limit goes from 5 to 2, where 40 fits. One line
  // always stays, and configure() restores the full limit on the next call.
  while (n > 1 && s.height > b.height() + 0.01) {
    draw_.setMaxLines(--n);
    s = draw_.size();
  }
  // A single line taller than the bounds gives a negative offset and sticks out equally above and
  // below.
  if (top != nullptr) *top = b.y() + (b.height() - s.height) / 2;
  return draw_;
}

void Label::draw(gfx::GraphicsContext& ctx, const Rect&) {
  if (text_.empty()) return;
  double top = 0;
  gfx::TextLayout& layout = shown(&top);
  layout.draw(ctx.cairo(), {bounds().x(), top});
}

double Label::displayedFontScale() {
  return shown().fontScale();
}
int Label::displayedLineCount() {
  return shown().lineCount();
}

std::vector<Rect> Label::rectsForRange(std::size_t start, std::size_t length) {
  double top = 0;
  gfx::TextLayout& layout = shown(&top);
  std::vector<Rect> out = layout.rectsForRange(start, length);
  // The layout counts from its own top left corner, so results move by the same offset that draw()
  // uses; characterIndexAt() subtracts it.
  for (Rect& r : out) r = r.offsetBy(bounds().x(), top);
  return out;
}

std::optional<std::size_t> Label::characterIndexAt(Point p) {
  double top = 0;
  gfx::TextLayout& layout = shown(&top);
  return layout.indexAtPoint({p.x - bounds().x(), p.y - top});
}

std::optional<double> Label::firstBaselineFromTop() const {
  if (text_.empty()) return font_.ascender();
  // The measuring layout is shared with sizeThatFits, so it must be configured again before it is
  // read.
  configure(measure_, lines_ != 1 ? bounds().width() : 0, lines_);
  return measure_.firstBaseline();
}

std::optional<double> Label::lastBaselineFromBottom() const {
  if (text_.empty()) return -font_.descender();
  configure(measure_, lines_ != 1 ? bounds().width() : 0, lines_);
  return measure_.size().height - measure_.lastBaseline();
}

}  // namespace views
