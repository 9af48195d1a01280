#include "platform/views/text_view.h"

#include <algorithm>
#include <cmath>

namespace views {

TextView::TextView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(true);
}

TextView::~TextView() {
  if (isFirstResponder()) resignFirstResponder();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
  tvDelegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(const std::string& text) {
  attributed_.reset();
  edit_.set(text);
  textChanged();
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
  edit_.set(text ? text->string() : std::string());
  attributed_ = std::move(text);
  textChanged();
}

void TextView::setFont(const Font& font) {
  font_ = font;
  textChanged();
}
void TextView::setTextColor(const Color& color) {
  textColor_ = color;
  textChanged();
}
void TextView::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  textChanged();
}
void TextView::setTextContainerInset(const EdgeInsets& inset) {
  inset_ = inset;
  textChanged();
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::boundsSizeDidChange() {
  ScrollView::boundsSizeDidChange();
  layoutValid_ = false;
  setNeedsLayout();
  setNeedsDisplay();
}

void TextView::textChanged() {
  layoutValid_ = false;
  setNeedsLayout();
  setNeedsDisplay();
  configure();
  placeCaret();
}

void TextView::configure() {
  if (layoutValid_) return;
  layoutValid_ = true;
  if (attributed_)
    layout_.setText(*attributed_);
  else
    layout_.setText(edit_.text());
  layout_.setDefaultFont(font_);
  layout_.setDefaultColor(textColor_);
  layout_.setAlignment(alignment_);
  layout_.setLineBreakMode(LineBreakMode::byWordWrapping);
  layout_.setMaxLines(0);
  layout_.setWidth(std::max(1.0, bounds().width() - inset_.left - inset_.right));
  double height = edit_.text().empty() ? font_.lineHeight() : layout_.size().height;
  setContentSize({bounds().width(), std::ceil(height + inset_.top + inset_.bottom)});
}

std::vector<Rect> TextView::rectsForRange(std::size_t start, std::size_t length) {
  configure();
  std::vector<Rect> out = layout_.rectsForRange(start, length);
  for (Rect& r : out) r = r.offsetBy(inset_.left, inset_.top);
  return out;
}

void TextView::scrollRangeToVisible(std::size_t start, std::size_t length) {
  std::vector<Rect> rects = rectsForRange(start, std::max<std::size_t>(length, 1));
  if (rects.empty()) return;
  Rect all = rects.front();
  for (const Rect& r : rects) all = all.unionWith(r);
  scrollRectToVisible(all, false);
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  configure();
  placeCaret();
}

void TextView::draw(gfx::GraphicsContext& ctx, const Rect&) {
  configure();
  if (edit_.text().empty()) return;
  // The backing store covers the bounds, which sit at the offset: only the visible part shows.
  layout_.draw(ctx.cairo(), {inset_.left, inset_.top});
}

// ---- editing ----

bool TextView::canBecomeFirstResponder() const {
  if (!editable_) return false;
  auto d = delegate();
  return !d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder() {
  editing_ = true;
  placeCaret();
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  if (editing_) Keyboard::shared().show(keyboard_);
}

void TextView::didResignFirstResponder() {
  editing_ = false;
  caret_.hide();
  Keyboard::shared().hide();
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
}

Rect TextView::caretRect() {
  configure();
  std::size_t c = edit_.caret();
  const std::string& t = edit_.text();
  double h = font_.lineHeight();
  Rect at{inset_.left, inset_.top, Caret::kWidth, h};
  if (c < t.size() && t[c] != '\n') {
    std::vector<Rect> r = rectsForRange(c, edit_.after(c) - c);
    if (!r.empty()) at = {r.front().x(), r.front().y(), Caret::kWidth, r.front().height()};
  } else if (c > 0) {
    std::size_t p = edit_.before(c);
    std::vector<Rect> r = rectsForRange(p, c - p);
    if (!r.empty()) {
      const Rect& last = r.back();
      at = t[p] == '\n' ? Rect{inset_.left, last.maxY(), Caret::kWidth, h}
                        : Rect{last.maxX(), last.y(), Caret::kWidth, last.height()};
    }
  }
  return at;
}

void TextView::placeCaret() {
  if (!editing_) {
    caret_.hide();
    return;
  }
  Rect r = caretRect();
  caret_.show(*this, r, tintColor());
}

void TextView::setCaretPosition(std::size_t offset) {
  edit_.setCaret(offset);
  placeCaret();
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
  ScrollView::touchesEnded(touches, event);
  if (touches.empty() || isDragging() || !editable_) return;
  if (!editing_ && !becomeFirstResponder()) return;
  Point p = touches.front()->location(this);
  configure();
  std::optional<std::size_t> index = layout_.indexAtPoint({p.x - inset_.left, p.y - inset_.top});
  setCaretPosition(index ? *index : edit_.text().size());
}

void TextView::edited(std::size_t start, std::size_t length, const std::string& replacement) {
  auto d = delegate();
  bool changed = edit_.replace(start, length, replacement,
                               [&](std::size_t s, std::size_t l, const std::string& r) {
                                 return !d || d->shouldChangeText(*this, s, l, r);
                               });
  if (!changed) return;
  // Typing into attributed text continues in the view's own font and colour.
  attributed_.reset();
  std::size_t caret = edit_.caret();
  textChanged();
  edit_.setCaret(caret);
  placeCaret();
  scrollRectToVisible(caretRect(), false);
  if (d) d->textViewDidChange(*this);
}

void TextView::insertText(const std::string& text) {
  if (!editing_) return;
  std::string typed = keyboardFilter(keyboard_, text);
  if (!typed.empty()) edited(edit_.caret(), 0, typed);
}

void TextView::paste(const std::string& text) {
  if (editing_ && !text.empty()) edited(edit_.caret(), 0, text);
}

void TextView::deleteBackward() {
  if (!editing_ || edit_.caret() == 0) return;
  std::size_t from = edit_.before(edit_.caret());
  edited(from, edit_.caret() - from, "");
}

void TextView::pressReturn() {
  if (editing_) edited(edit_.caret(), 0, "\n");
}

void TextView::moveCaret(int characters) {
  if (!editing_) return;
  edit_.moveCaret(characters);
  placeCaret();
}

}  // namespace views
