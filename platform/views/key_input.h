#pragma once

#include <string>

namespace views {

// What takes typed text. When the first responder is one of these, the host's keyboard types
// into it: characters as insertText (the return key as "\n"), the backspace key as
// deleteBackward. Editable text views implement it.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual bool hasText() const = 0;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
};

}  // namespace views
