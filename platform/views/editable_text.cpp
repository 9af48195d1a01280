#include "platform/views/editable_text.h"

#include <algorithm>

#include "platform/core/timer.h"

namespace views {
namespace {

bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void EditableText::set(std::string text) {
  text_ = std::move(text);
  caret_ = text_.size();
}

void EditableText::setCaret(std::size_t offset) {
  offset = std::min(offset, text_.size());
  while (offset > 0 && offset < text_.size() && continuation(text_[offset])) --offset;
  caret_ = offset;
}

std::size_t EditableText::before(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && continuation(text_[offset])) --offset;
  return offset;
}

std::size_t EditableText::after(std::size_t offset) const {
  if (offset >= text_.size()) return text_.size();
  ++offset;
  while (offset < text_.size() && continuation(text_[offset])) ++offset;
  return offset;
}

void EditableText::moveCaret(int characters) {
  for (; characters < 0; ++characters) caret_ = before(caret_);
  for (; characters > 0; --characters) caret_ = after(caret_);
}

std::size_t EditableText::characterCount() const {
  return countCharacters(text_, text_.size());
}

std::size_t EditableText::countCharacters(const std::string& text, std::size_t bytes) {
  bytes = std::min(bytes, text.size());
  return static_cast<std::size_t>(std::count_if(text.begin(),
                                                text.begin() + static_cast<std::ptrdiff_t>(bytes),
                                                [](char c) { return !continuation(c); }));
}

bool EditableText::replace(
    std::size_t start, std::size_t length, const std::string& replacement,
    const std::function<bool(std::size_t, std::size_t, const std::string&)>& allow) {
  start = std::min(start, text_.size());
  length = std::min(length, text_.size() - start);
  if (length == 0 && replacement.empty()) return false;
  if (allow && !allow(start, length, replacement)) return false;
  text_.replace(start, length, replacement);
  caret_ = start + replacement.size();
  return true;
}

void Caret::show(View& host, const Rect& frame, const Color& color) {
  if (!bar_) {
    bar_ = View::make();
    bar_->setUserInteractionEnabled(false);
    bar_->layer().setCornerRadius(kWidth / 2);
  }
  if (bar_->superview().get() != &host) host.addSubview(bar_);
  bar_->setBackgroundColor(color);
  bar_->setFrame(frame);
  bar_->setHidden(false);
  // Solid right after a move or a keystroke, then on and off.
  std::weak_ptr<View> weak = bar_;
  blink_ = core::Timer::scheduled(kBlinkInterval, true, [weak](core::Timer&) {
    if (auto b = weak.lock()) b->setHidden(!b->isHidden());
  });
}

void Caret::hide() {
  blink_.reset();
  if (bar_) bar_->removeFromSuperview();
}

}  // namespace views
