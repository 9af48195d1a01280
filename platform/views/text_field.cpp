#include "platform/views/text_field.h"

#include <algorithm>
#include <cmath>

namespace views {
namespace {

constexpr double kBorderPadding = 7;
constexpr const char* kBullet = "\u2022";

Size viewSize(const View& v) {
  Size s = v.frame().size;
  if (s.width > 0 && s.height > 0) return s;
  Size i = v.intrinsicContentSize();
  return {std::max(0.0, i.width), std::max(0.0, i.height)};
}

}  // namespace

TextField::TextField(const Rect& frame) : Control(frame) {
  setContentVerticalAlignment(ContentVerticalAlignment::center);
}

TextField::~TextField() {
  if (isFirstResponder()) resignFirstResponder();
}

std::optional<std::string> TextField::textContent() const {
  if (!edit_.text().empty() || placeholder_.empty()) return edit_.text();
  return placeholder_;
}

void TextField::setText(const std::string& text) {
  edit_.set(text);
  scroll_ = 0;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
  placeCaret();
}

void TextField::setPlaceholder(const std::string& placeholder) {
  placeholder_ = placeholder;
  setNeedsDisplay();
}
void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
  placeCaret();
}
void TextField::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}
void TextField::setPlaceholderNumberOfLines(int lines) {
  placeholderLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void TextField::setPlaceholderColor(const Color& color) {
  placeholderColor_ = color;
  setNeedsDisplay();
}
void TextField::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
  placeCaret();
}
void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
  placeCaret();
}

void TextField::setBorderStyle(TextBorderStyle style) {
  border_ = style;
  switch (style) {
    case TextBorderStyle::roundedRect:
      if (!backgroundColor()) setBackgroundColor(Color::white());
      layer().setBorderWidth(0.5);
      layer().setBorderColor(Color::rgb255(204, 204, 204));
      layer().setCornerRadius(5);
      break;
    case TextBorderStyle::line:
    case TextBorderStyle::bezel:
      layer().setBorderWidth(1);
      layer().setBorderColor(Color::rgb255(128, 128, 128));
      layer().setCornerRadius(0);
      break;
    case TextBorderStyle::none:
      layer().setBorderWidth(0);
      break;
  }
  setNeedsDisplay();
  setNeedsLayout();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  if (left_) left_->removeFromSuperview();
  left_ = std::move(view);
  if (left_) addSubview(left_);
  setNeedsLayout();
  setNeedsDisplay();
}
void TextField::setLeftViewMode(TextFieldViewMode mode) {
  leftMode_ = mode;
  setNeedsLayout();
  setNeedsDisplay();
}
void TextField::setRightView(std::shared_ptr<View> view) {
  if (right_) right_->removeFromSuperview();
  right_ = std::move(view);
  if (right_) addSubview(right_);
  setNeedsLayout();
  setNeedsDisplay();
}
void TextField::setRightViewMode(TextFieldViewMode mode) {
  rightMode_ = mode;
  setNeedsLayout();
  setNeedsDisplay();
}

bool TextField::shows(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::never:
      return false;
    case TextFieldViewMode::whileEditing:
      return editing_;
    case TextFieldViewMode::unlessEditing:
      return !editing_;
    case TextFieldViewMode::always:
      return true;
  }
  return false;
}

Rect TextField::textRect() const {
  Rect b = bounds();
  double pad = border_ == TextBorderStyle::none ? 0 : kBorderPadding;
  double x0 = pad, x1 = b.width() - pad;
  if (left_ && shows(leftMode_)) x0 = std::max(x0, viewSize(*left_).width);
  if (right_ && shows(rightMode_)) x1 = std::min(x1, b.width() - viewSize(*right_).width);
  return {x0, 0, std::max(0.0, x1 - x0), b.height()};
}

std::size_t TextField::shownOffset(std::size_t offset) const {
  if (!secure_) return offset;
  return std::string(kBullet).size() * EditableText::countCharacters(edit_.text(), offset);
}

std::string TextField::displayedText() const {
  if (!secure_) return edit_.text();
  std::string out;
  for (std::size_t i = 0; i < edit_.characterCount(); ++i) out += kBullet;
  return out;
}

double TextField::textOrigin() {
  Rect tr = textRect();
  double width = gfx::TextLayout::measure(displayedText(), font_).width;
  if (width + Caret::kWidth <= tr.width()) {
    scroll_ = 0;
    if (alignment_ == TextAlignment::center) return tr.x() + (tr.width() - width) / 2;
    if (alignment_ == TextAlignment::right) return tr.maxX() - width - Caret::kWidth;
    return tr.x();
  }
  // Too long for the field: it shifts so that the caret stays inside.
  std::string shown = displayedText();
  std::size_t prefix = shownOffset(edit_.caret());
  double caretX = gfx::TextLayout::measure(shown.substr(0, prefix), font_).width;
  double room = tr.width() - Caret::kWidth;
  if (caretX - scroll_ > room) scroll_ = caretX - room;
  if (caretX - scroll_ < 0) scroll_ = caretX;
  scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, width - room));
  return tr.x() - scroll_;
}

Rect TextField::caretRect() {
  double origin = textOrigin();
  std::string shown = displayedText();
  std::size_t prefix = shownOffset(edit_.caret());
  double x = origin + gfx::TextLayout::measure(shown.substr(0, prefix), font_).width;
  double h = font_.lineHeight();
  return {std::round(x * 2) / 2, (bounds().height() - h) / 2, Caret::kWidth, h};
}

void TextField::placeCaret() {
  if (!editing_) {
    caret_.hide();
    return;
  }
  caret_.show(*this, caretRect(), tintColor());
}

void TextField::setCaretPosition(std::size_t offset) {
  edit_.setCaret(offset);
  setNeedsDisplay();
  placeCaret();
}

void TextField::layoutSubviews() {
  Rect b = bounds();
  if (left_) {
    Size s = viewSize(*left_);
    left_->setFrame({0, (b.height() - s.height) / 2, s.width, s.height});
    left_->setHidden(!shows(leftMode_));
  }
  if (right_) {
    Size s = viewSize(*right_);
    right_->setFrame({b.width() - s.width, (b.height() - s.height) / 2, s.width, s.height});
    right_->setHidden(!shows(rightMode_));
  }
  placeCaret();
}

void TextField::draw(gfx::GraphicsContext& ctx, const Rect&) {
  Rect tr = textRect();
  bool placeholder = edit_.text().empty();
  if (placeholder && placeholder_.empty()) return;
  cairo_t* cr = ctx.cairo();
  cairo_save(cr);
  cairo_rectangle(cr, tr.x(), tr.y(), tr.width(), tr.height());
  cairo_clip(cr);
  layout_.setDefaultFont(font_);
  layout_.setMaxLines(1);
  layout_.setWidth(0);
  layout_.setAlignment(TextAlignment::left);
  layout_.setLineBreakMode(LineBreakMode::byClipping);
  double x;
  if (placeholder) {
    layout_.setText(placeholder_);
    layout_.setDefaultColor(placeholderColor_);
    if (placeholderLines_ != 1 && layout_.size().width > tr.width()) {
      const double lineHeight = std::max(1.0, font_.lineHeight());
      const int fit = std::max(1, static_cast<int>(tr.height() / lineHeight));
      layout_.setMaxLines(placeholderLines_ == 0 ? fit : std::min(placeholderLines_, fit));
      layout_.setWidth(tr.width());
      layout_.setLineBreakMode(LineBreakMode::byWordWrapping);
      layout_.setAlignment(alignment_ == TextAlignment::center  ? TextAlignment::center
                           : alignment_ == TextAlignment::right ? TextAlignment::right
                                                                : TextAlignment::left);
    }
    double w = layout_.size().width;
    x = alignment_ == TextAlignment::center  ? tr.x() + (tr.width() - w) / 2
        : alignment_ == TextAlignment::right ? tr.maxX() - w
                                             : tr.x();
  } else {
    layout_.setText(displayedText());
    layout_.setDefaultColor(isEnabled() ? textColor_ : textColor_.withAlpha(0.4));
    x = textOrigin();
  }
  layout_.draw(cr, {x, (bounds().height() - layout_.size().height) / 2});
  cairo_restore(cr);
}

Size TextField::intrinsicContentSize() const {
  const std::string& s = edit_.text().empty() ? placeholder_ : edit_.text();
  double pad = border_ == TextBorderStyle::none ? 0 : 2 * kBorderPadding;
  double w = gfx::TextLayout::measure(s, font_).width + pad + Caret::kWidth;
  if (left_ && shows(leftMode_)) w += viewSize(*left_).width;
  if (right_ && shows(rightMode_)) w += viewSize(*right_).width;
  double h = std::ceil(font_.lineHeight()) + (border_ == TextBorderStyle::roundedRect ? 14 : 0);
  return {std::ceil(w), h};
}

Size TextField::sizeThatFits(Size) const {
  return intrinsicContentSize();
}

void TextField::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (!enabled && isFirstResponder()) resignFirstResponder();
  setNeedsDisplay();
}

// ---- editing ----

bool TextField::canBecomeFirstResponder() const {
  if (!isEnabled()) return false;
  auto d = delegate();
  return !d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder() {
  editing_ = true;
  edit_.setCaret(edit_.text().size());
  setNeedsLayout();
  setNeedsDisplay();
  placeCaret();
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActions(control_event::editingDidBegin);
  if (editing_) Keyboard::shared().show(keyboard_);
}

void TextField::didResignFirstResponder() {
  editing_ = false;
  scroll_ = 0;
  caret_.hide();
  setNeedsLayout();
  setNeedsDisplay();
  Keyboard::shared().hide();
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActions(control_event::editingDidEnd);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
  bool inside = !touches.empty() && bounds().contains(touches.front()->location(this));
  Control::touchesEnded(touches, event);
  if (!inside || !isEnabled()) return;
  if (!editing_ && !becomeFirstResponder()) return;
  // The caret goes to the character boundary nearest the finger.
  double x = touches.front()->location(this).x;
  std::string shown = displayedText();
  double origin = textOrigin();
  std::size_t best = edit_.text().size();
  double bestDistance = std::abs(origin + gfx::TextLayout::measure(shown, font_).width - x);
  for (std::size_t i = 0; i < edit_.text().size(); i = edit_.after(i)) {
    double d = std::abs(origin +
                        gfx::TextLayout::measure(shown.substr(0, shownOffset(i)), font_).width - x);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  setCaretPosition(best);
}

void TextField::edited(std::size_t start, std::size_t length, const std::string& replacement) {
  auto d = delegate();
  bool changedText = edit_.replace(start, length, replacement,
                                   [&](std::size_t s, std::size_t l, const std::string& r) {
                                     return !d || d->shouldChangeCharacters(*this, s, l, r);
                                   });
  if (changedText) changed();
}

void TextField::changed() {
  setNeedsDisplay();
  invalidateIntrinsicContentSize();
  placeCaret();
  sendActions(control_event::editingChanged);
  if (auto d = delegate()) d->textFieldDidChange(*this);
}

void TextField::insertText(const std::string& text) {
  if (!editing_) return;
  std::string typed = keyboardFilter(keyboard_, text);
  // One line: a typed line feed is the return key, not text.
  std::erase(typed, '\n');
  if (!typed.empty()) edited(edit_.caret(), 0, typed);
}

void TextField::paste(const std::string& text) {
  if (!editing_) return;
  std::string line = text;
  std::erase_if(line, [](char c) { return c == '\n' || c == '\r'; });
  if (!line.empty()) edited(edit_.caret(), 0, line);
}

void TextField::deleteBackward() {
  if (!editing_ || edit_.caret() == 0) return;
  std::size_t from = edit_.before(edit_.caret());
  edited(from, edit_.caret() - from, "");
}

void TextField::pressReturn() {
  if (!editing_) return;
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  bool ends = hasActions(control_event::editingDidEndOnExit);
  sendActions(control_event::editingDidEndOnExit | control_event::primaryActionTriggered);
  if (ends && isFirstResponder()) resignFirstResponder();
}

void TextField::moveCaret(int characters) {
  if (!editing_) return;
  edit_.moveCaret(characters);
  setNeedsDisplay();
  placeCaret();
}

}  // namespace views
