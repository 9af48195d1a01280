#pragma once

#include <cstddef>
#include <string>

#include "platform/core/value.h"
#include "platform/views/animation.h"
#include "platform/views/types.h"

namespace views {

class View;

// Which keys the on-screen keyboard offers. The keypads limit what can be typed; pasted text is
// not limited (the field's own rules decide about it).
enum class KeyboardType {
  defaultType,
  asciiCapable,
  numbersAndPunctuation,
  url,
  numberPad,
  phonePad,
  namePhonePad,
  emailAddress,
  decimalPad,
  twitter,
  webSearch,
  asciiCapableNumberPad,
};
// Whether the keyboard has a key for the character (a Unicode code point).
bool keyboardTypes(KeyboardType type, char32_t character);
// The characters of UTF-8 `text` that the keyboard can type, in order.
std::string keyboardFilter(KeyboardType type, const std::string& text);

enum class ReturnKeyType { defaultKey, go, google, join, next, route, search, send, done, call };

// Something the keyboard types into: the first responder, when it takes text.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual bool hasText() const = 0;
  // Typed text: limited to the keyboard's keys.
  virtual void insertText(const std::string& text) = 0;
  // Pasted text: not limited by the keyboard.
  virtual void paste(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
  virtual void pressReturn() = 0;
  // Arrow keys.
  virtual void moveCaret(int characters) = 0;
};

// The first responder as a text input, or null.
KeyInput* currentKeyInput();
// Types into the first responder as the keyboard would: a line feed presses return. False when
// nothing takes text.
bool typeIntoFirstResponder(const std::string& text);
// Ends editing in `view` or below it: the first responder there resigns. True when nothing
// there is editing any more.
bool endEditing(View& view);

// Posted on core::NotificationCenter::defaultCenter() as the keyboard comes and goes, so screens
// can keep their content above it. The user info holds the begin and end frames (screen
// coordinates, objects with x, y, width and height) and the animation duration in seconds.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";

// The on-screen keyboard's place at the bottom of the screen. Text inputs show it when they
// begin editing and hide it when they end; moving from one field to another keeps it up (it
// only reports a new frame when the new field's keyboard is taller or shorter).
class Keyboard {
 public:
  static Keyboard& shared();
  static constexpr double kAnimationDuration = 0.25;

  bool isVisible() const { return visible_; }
  // Screen coordinates; the bottom inset a screen must leave is its height. Empty when hidden.
  Rect frame() const { return visible_ ? frame_ : Rect{}; }
  // The frame a keyboard of the type has on the current screen.
  static Rect frameFor(KeyboardType type);
  // Reads a frame of the notification user info.
  static Rect frameFromUserInfo(const core::Value& userInfo, const char* key);

  void show(KeyboardType type);
  // Takes effect on the next turn of the run loop, so focus moving on does not flicker.
  void hide();
  // Back to hidden without notifications (for tests).
  void reset();

 private:
  void post(const char* name, const Rect& from, const Rect& to);
  bool visible_ = false;
  Rect frame_;
  TimerHandle pendingHide_;
  TimerHandle didNotify_;
};

}  // namespace views
