#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/text_layout.h"
#include "platform/views/control.h"
#include "platform/views/editable_text.h"
#include "platform/views/keyboard.h"
#include "platform/views/label.h"

namespace views {

class TextField;

// Every call is optional. Ranges are byte ranges of the UTF-8 text.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual void textFieldDidEndEditing(TextField&) {}
  // Asked before every change the user makes (typing, pasting, deleting).
  virtual bool shouldChangeCharacters(TextField&, std::size_t start, std::size_t length,
                                      const std::string& replacement) {
    (void)start, (void)length, (void)replacement;
    return true;
  }
  // After every change the user made; programmatic text does not count.
  virtual void textFieldDidChange(TextField&) {}
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class TextBorderStyle { none, line, bezel, roundedRect };

// The phone's single-line text field. A tap makes it the first responder (editing begins, the
// keyboard shows, the caret blinks); typed text is limited by the keyboard type, each change by
// the user is offered to the delegate and sends editing changed; return asks the delegate and
// sends editing-did-end-on-exit (which ends editing when someone listens for it). Text set by
// the program sends nothing. Secure entry shows a bullet per character.
class TextField : public Control, public KeyInput {
 public:
  static std::shared_ptr<TextField> make(const Rect& frame = {}) {
    return std::make_shared<TextField>(frame);
  }
  explicit TextField(const Rect& frame = {});
  ~TextField() override;
  const char* className() const override { return "TextField"; }
  // The text, or the placeholder while there is none.
  std::optional<std::string> textContent() const override;

  const std::string& text() const { return edit_.text(); }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  const Font& font() const { return font_; }
  void setFont(const Font& font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(const Color& color);
  Color placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const Color& color);
  // How many lines a placeholder too wide for the field may wrap onto, between words (1, the
  // default, keeps it on one line and clips it; 0 takes as many as the field's height holds).
  int placeholderNumberOfLines() const { return placeholderLines_; }
  void setPlaceholderNumberOfLines(int lines);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  TextBorderStyle borderStyle() const { return border_; }
  void setBorderStyle(TextBorderStyle style);
  const std::shared_ptr<View>& leftView() const { return left_; }
  void setLeftView(std::shared_ptr<View> view);
  TextFieldViewMode leftViewMode() const { return leftMode_; }
  void setLeftViewMode(TextFieldViewMode mode);
  const std::shared_ptr<View>& rightView() const { return right_; }
  void setRightView(std::shared_ptr<View> view);
  TextFieldViewMode rightViewMode() const { return rightMode_; }
  void setRightViewMode(TextFieldViewMode mode);
  KeyboardType keyboardType() const { return keyboard_; }
  void setKeyboardType(KeyboardType type) { keyboard_ = type; }
  ReturnKeyType returnKeyType() const { return returnKey_; }
  void setReturnKeyType(ReturnKeyType type) { returnKey_ = type; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure);
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }
  // A byte offset into the text.
  std::size_t caretPosition() const { return edit_.caret(); }
  void setCaretPosition(std::size_t offset);
  // Where the caret bar stands (in the field's coordinates), shown or not.
  Rect caretRect();
  // What the field shows: the text, bullets for secure entry.
  std::string displayedText() const;

  // KeyInput.
  bool hasText() const override { return !edit_.text().empty(); }
  void insertText(const std::string& text) override;
  void paste(const std::string& text) override;
  void deleteBackward() override;
  void pressReturn() override;
  void moveCaret(int characters) override;

  bool canBecomeFirstResponder() const override;
  Size intrinsicContentSize() const override;
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::GraphicsContext& ctx, const Rect& rect) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void setEnabled(bool enabled) override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  bool shows(TextFieldViewMode mode) const;
  Rect textRect() const;
  // Where byte offset `offset` of the text falls in the displayed text.
  std::size_t shownOffset(std::size_t offset) const;
  double textOrigin();
  void edited(std::size_t start, std::size_t length, const std::string& replacement);
  void changed();
  void placeCaret();

  EditableText edit_;
  std::string placeholder_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  Color placeholderColor_ = Color::rgb255(196, 196, 199);
  int placeholderLines_ = 1;
  TextAlignment alignment_ = TextAlignment::natural;
  TextBorderStyle border_ = TextBorderStyle::none;
  std::shared_ptr<View> left_, right_;
  TextFieldViewMode leftMode_ = TextFieldViewMode::never;
  TextFieldViewMode rightMode_ = TextFieldViewMode::never;
  KeyboardType keyboard_ = KeyboardType::defaultType;
  ReturnKeyType returnKey_ = ReturnKeyType::defaultKey;
  bool secure_ = false;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
  double scroll_ = 0;  // how far long text is shifted left to keep the caret in view
  gfx::TextLayout layout_;
  Caret caret_;
};

}  // namespace views
