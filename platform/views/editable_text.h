#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/views/animation.h"
#include "platform/views/view.h"

namespace views {

// The text an editing view holds and its caret, a byte offset into the UTF-8 text that always
// stands on a character boundary.
class EditableText {
 public:
  const std::string& text() const { return text_; }
  std::size_t caret() const { return caret_; }
  // Programmatic: the caret goes to the end.
  void set(std::string text);
  void setCaret(std::size_t offset);
  void moveCaret(int characters);
  // The boundary before / after a byte offset.
  std::size_t before(std::size_t offset) const;
  std::size_t after(std::size_t offset) const;
  std::size_t characterCount() const;
  // Characters in the first `bytes` bytes of a UTF-8 text.
  static std::size_t countCharacters(const std::string& text, std::size_t bytes);
  // Replaces [start, start + length) when `allow` (may be empty) agrees; the caret goes after the
  // replacement. False when nothing changed.
  bool replace(std::size_t start, std::size_t length, const std::string& replacement,
               const std::function<bool(std::size_t, std::size_t, const std::string&)>& allow);

 private:
  std::string text_;
  std::size_t caret_ = 0;
};

// The blinking bar where typing goes, as a subview of the editing view.
class Caret {
 public:
  static constexpr double kWidth = 2;
  static constexpr double kBlinkInterval = 0.5;
  // Shown (solid, then blinking) in `host` at `frame`, in the colour.
  void show(View& host, const Rect& frame, const Color& color);
  void hide();
  bool isShown() const { return bar_ && bar_->superview(); }
  // Visible now (blinking may have it off for a moment); null when not shown.
  std::shared_ptr<View> bar() const { return bar_; }

 private:
  std::shared_ptr<View> bar_;
  std::shared_ptr<core::Timer> blink_;
};

}  // namespace views
