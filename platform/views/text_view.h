#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/text_layout.h"
#include "platform/views/editable_text.h"
#include "platform/views/keyboard.h"
#include "platform/views/label.h"
#include "platform/views/scroll_view.h"

namespace views {

class TextView;

// Every call is optional. Ranges are byte ranges of the UTF-8 text.
class TextViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool shouldChangeText(TextView&, std::size_t start, std::size_t length,
                                const std::string& replacement) {
    (void)start, (void)length, (void)replacement;
    return true;
  }
  // After every change the user made; programmatic text does not count.
  virtual void textViewDidChange(TextView&) {}
  virtual void textViewDidEndEditing(TextView&) {}
};

// The phone's multi-line text view: wrapped text in a scroll view, editable (a tap begins
// editing, return types a new line) or read-only. The text is drawn for the visible part only
// and scrolls as content.
class TextView : public ScrollView, public KeyInput {
 public:
  static std::shared_ptr<TextView> make(const Rect& frame = {}) {
    return std::make_shared<TextView>(frame);
  }
  explicit TextView(const Rect& frame = {});
  ~TextView() override;
  const char* className() const override { return "TextView"; }
  std::optional<std::string> textContent() const override { return edit_.text(); }

  const std::string& text() const { return edit_.text(); }
  // Plain text in the view's font and colour; drops attributed text.
  void setText(const std::string& text);
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(std::optional<AttributedString> text);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  bool isEditable() const { return editable_; }
  void setEditable(bool editable);
  // Between the bounds and the text.
  EdgeInsets textContainerInset() const { return inset_; }
  void setTextContainerInset(const EdgeInsets& inset);
  KeyboardType keyboardType() const { return keyboard_; }
  void setKeyboardType(KeyboardType type) { keyboard_ = type; }
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
  std::shared_ptr<TextViewDelegate> delegate() const { return tvDelegate_.lock(); }
  // Also becomes the scroll view delegate.
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

  bool isEditing() const { return editing_; }
  std::size_t caretPosition() const { return edit_.caret(); }
  void setCaretPosition(std::size_t offset);
  // The rectangles (content coordinates) covering a byte range of the text.
  std::vector<Rect> rectsForRange(std::size_t start, std::size_t length);
  // Scrolls the least distance that shows the range.
  void scrollRangeToVisible(std::size_t start, std::size_t length);

  // KeyInput.
  bool hasText() const override { return !edit_.text().empty(); }
  void insertText(const std::string& text) override;
  void paste(const std::string& text) override;
  void deleteBackward() override;
  void pressReturn() override;
  void moveCaret(int characters) override;

  bool canBecomeFirstResponder() const override;
  void layoutSubviews() override;
  void draw(gfx::GraphicsContext& ctx, const Rect& rect) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;
  void contentOffsetDidChange() override { setNeedsDisplay(); }
  void boundsSizeDidChange() override;

 private:
  void configure();
  void textChanged();
  void edited(std::size_t start, std::size_t length, const std::string& replacement);
  Rect caretRect();
  void placeCaret();

  EditableText edit_;
  std::optional<AttributedString> attributed_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::natural;
  bool editable_ = true;
  EdgeInsets inset_{8, 5, 8, 5};
  KeyboardType keyboard_ = KeyboardType::defaultType;
  ReturnKeyType returnKey_ = ReturnKeyType::defaultKey;
  std::weak_ptr<TextViewDelegate> tvDelegate_;
  bool editing_ = false;
  bool layoutValid_ = false;
  gfx::TextLayout layout_;
  Caret caret_;
};

}  // namespace views
