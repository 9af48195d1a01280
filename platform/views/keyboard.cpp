#include "platform/views/keyboard.h"

#include "platform/core/notification_center.h"
#include "platform/views/responder.h"
#include "platform/views/screen.h"
#include "platform/views/view.h"

namespace views {
namespace {

// Decodes one code point at `i`, moving past it; malformed bytes stand for themselves.
char32_t decode(const std::string& s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
  std::size_t start = i++;
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      i = start + 1;
      return b;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return c;
}

bool digit(char32_t c) {
  return c >= '0' && c <= '9';
}

core::Value rectValue(const Rect& r) {
  return core::Value{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

bool isPad(KeyboardType t) {
  return t == KeyboardType::numberPad || t == KeyboardType::decimalPad ||
         t == KeyboardType::phonePad || t == KeyboardType::asciiCapableNumberPad;
}

}  // namespace

bool keyboardTypes(KeyboardType type, char32_t c) {
  switch (type) {
    case KeyboardType::numberPad:
    case KeyboardType::asciiCapableNumberPad:
      return digit(c);
    case KeyboardType::decimalPad:
      return digit(c) || c == '.';
    case KeyboardType::phonePad:
      return digit(c) || c == '+' || c == '*' || c == '#';
    case KeyboardType::numbersAndPunctuation:
      return c >= 0x20 && c < 0x7F && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
    case KeyboardType::asciiCapable:
      return (c >= 0x20 && c < 0x7F) || c == '\n';
    default:
      return true;
  }
}

std::string keyboardFilter(KeyboardType type, const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = decode(text, i);
    if (keyboardTypes(type, c)) out.append(text, start, i - start);
  }
  return out;
}

KeyInput* currentKeyInput() {
  return dynamic_cast<KeyInput*>(Responder::firstResponder());
}

bool typeIntoFirstResponder(const std::string& text) {
  KeyInput* input = currentKeyInput();
  if (input == nullptr) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string part = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!part.empty()) input->insertText(part);
    if (nl == std::string::npos) break;
    // Return may end editing; the rest goes to whatever is first responder then.
    input->pressReturn();
    input = currentKeyInput();
    if (input == nullptr) return true;
    start = nl + 1;
  }
  return true;
}

bool endEditing(View& view) {
  auto* current = dynamic_cast<View*>(Responder::firstResponder());
  if (current == nullptr || !current->isDescendantOf(&view)) return true;
  return current->resignFirstResponder();
}

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

Rect Keyboard::frameFor(KeyboardType type) {
  Rect screen = Screen::main().bounds();
  double h = (isPad(type) ? 216 : 260) + Screen::main().safeAreaInsets().bottom;
  return {0, screen.height() - h, screen.width(), h};
}

Rect Keyboard::frameFromUserInfo(const core::Value& info, const char* key) {
  if (!info.is_object() || !info.contains(key) || !info[key].is_object()) return {};
  const core::Value& r = info[key];
  auto num = [&](const char* k) {
    return r.contains(k) && r[k].is_number() ? r[k].get<double>() : 0.0;
  };
  return {num("x"), num("y"), num("width"), num("height")};
}

void Keyboard::post(const char* name, const Rect& from, const Rect& to) {
  core::Value info{{kKeyboardFrameBeginUserInfoKey, rectValue(from)},
                   {kKeyboardFrameEndUserInfoKey, rectValue(to)},
                   {kKeyboardAnimationDurationUserInfoKey, kAnimationDuration}};
  core::NotificationCenter::defaultCenter().post(name, {}, std::move(info));
}

void Keyboard::show(KeyboardType type) {
  pendingHide_.reset();
  Rect next = frameFor(type);
  if (visible_ && next == frame_) return;
  Rect from = visible_ ? frame_ : next.offsetBy(0, next.height());
  visible_ = true;
  frame_ = next;
  post(kKeyboardWillShowNotification, from, next);
  didNotify_ = scheduleOnce(kAnimationDuration, [from, next] {
    Keyboard::shared().post(kKeyboardDidShowNotification, from, next);
  });
}

void Keyboard::hide() {
  if (!visible_ || pendingHide_) return;
  pendingHide_ = scheduleOnce(0, [] {
    Keyboard& k = Keyboard::shared();
    k.pendingHide_.reset();
    if (!k.visible_) return;
    Rect from = k.frame_;
    Rect to = from.offsetBy(0, from.height());
    k.visible_ = false;
    k.post(kKeyboardWillHideNotification, from, to);
    k.didNotify_ = scheduleOnce(kAnimationDuration, [from, to] {
      Keyboard::shared().post(kKeyboardDidHideNotification, from, to);
    });
  });
}

void Keyboard::reset() {
  visible_ = false;
  frame_ = {};
  pendingHide_.reset();
  didNotify_.reset();
}

}  // namespace views
