/*
 * Finds views by walking the visible windows' trees, and drives them with synthetic touches and
 * typed keys. A search returns the first match, and its frame in screen coordinates gives the
 * point to touch. Each gesture uses touch id 1 from down to lift and moves time through
 * `advance_`; the closing `advance_(0)` gives the host a turn to handle the result before the
 * caller looks again.
 */
#include "platform/shell/driver.h"

#include <algorithm>
#include <cmath>

#include "platform/views/application.h"
#include "platform/views/keyboard.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace shell {
namespace {

bool shown(const views::View& view) {
  for (const views::View* v = &view; v != nullptr; v = v->superview().get())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return true;
}

std::shared_ptr<views::View> search(const std::shared_ptr<views::View>& v,
                                    const std::function<bool(const views::View&)>& matches,
                                    const views::Rect& screen) {
  // Drops the whole subtree: nothing under a hidden or almost transparent view can be seen,
  // whatever its own alpha.
  if (v->isHidden() || v->alpha() < 0.01) return nullptr;
  // A parent is tested before its subviews, so the outer of two matches wins. A match that is off
  // the screen does not end the search; its subviews are still tried.
  if (matches(*v) && shown(*v) && Driver::frameOnScreen(*v).intersects(screen)) return v;
  for (const auto& s : v->subviews())
    if (auto found = search(s, matches, screen)) return found;
  return nullptr;
}

}  // namespace

views::Rect Driver::frameOnScreen(const views::View& view) {
  // Windows sit on the screen at their frames; the root's superlayer space is the screen's.
  return view.convertRectTo(view.bounds(), nullptr);
}

std::shared_ptr<views::View> Driver::find(
    const std::function<bool(const views::View&)>& matches) const {
  std::vector<std::shared_ptr<views::Window>> windows =
      views::Application::shared().visibleWindows();
  views::Rect screen = views::Screen::main().bounds();
  // Walked from the back of the list, since the front window is last in it.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    (*it)->layoutIfNeeded();
    if (auto found = search(*it, matches, screen)) return found;
  }
  return nullptr;
}

std::shared_ptr<views::View> Driver::findText(std::string_view text) const {
  return find([text](const views::View& v) {
    auto t = v.textContent();
    return t && *t == text;
  });
}

std::shared_ptr<views::View> Driver::findTextContaining(std::string_view text) const {
  return find([text](const views::View& v) {
    auto t = v.textContent();
    // An empty `text` is found in any string, so it matches the first shown view that has text.
    return t && t->find(text) != std::string::npos;
  });
}

std::shared_ptr<views::View> Driver::findIdentifier(std::string_view identifier) const {
  return find([identifier](const views::View& v) {
    // An empty identifier finds nothing, rather than the first view whose identifier is empty.
    return !identifier.empty() && v.accessibilityIdentifier() == identifier;
  });
}

void Driver::tap(views::Point p) {
  auto& app = views::Application::shared();
  app.dispatchTouch(views::TouchPhase::began, 1, p);
  advance_(kTapHold);
  app.dispatchTouch(views::TouchPhase::ended, 1, p);
  advance_(0);
}

void Driver::press(views::Point p, double seconds) {
  auto& app = views::Application::shared();
  app.dispatchTouch(views::TouchPhase::began, 1, p);
  // The last step is the remainder: 0.04 s goes as 1/60, 1/60 and about 0.0067. The 1e-12 limit
  // keeps a rounding residue from adding a further step.
  for (double left = std::max(0.0, seconds); left > 1e-12; left -= kStep)
    advance_(std::min(kStep, left));
  app.dispatchTouch(views::TouchPhase::ended, 1, p);
  advance_(0);
}

void Driver::drag(views::Point from, views::Point to, double seconds) {
  auto& app = views::Application::shared();
  app.dispatchTouch(views::TouchPhase::began, 1, from);
  // At least one step, so a drag of no duration still moves to `to` and the divisions below hold.
  // 0.5 s gives 30 steps; 0.02 s gives one, with `dt` stretched to 0.02.
  int steps = std::max(1, static_cast<int>(std::lround(std::max(0.0, seconds) / kStep)));
  double dt = std::max(0.0, seconds) / steps;
  for (int i = 1; i <= steps; ++i) {
    advance_(dt);
    double f = static_cast<double>(i) / steps;
    app.dispatchTouch(views::TouchPhase::moved, 1, from + (to - from) * f);
  }
  app.dispatchTouch(views::TouchPhase::ended, 1, to);
  advance_(0);
}

bool Driver::type(std::string_view text) {
  if (views::currentKeyInput() == nullptr) return false;
  // One key at a time, as they are pressed; the first responder may change on the way (a return
  // key that moves on to the next field).
  std::size_t i = 0;
  while (i < text.size()) {
    // The UTF-8 lead byte gives the length, so a character goes in whole: 0xC3 starts two bytes,
    // 0xE2 three.
    std::size_t n = 1;
    auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    // Text that ends inside a character yields a shorter last key instead of reading past the end.
    n = std::min(n, text.size() - i);
    views::KeyInput* input = views::currentKeyInput();
    // The keys typed before the input went away stay typed.
    if (input == nullptr) return false;
    std::string_view key = text.substr(i, n);
    if (key == "\n")
      input->pressReturn();
    else if (key == "\b")
      input->deleteBackward();
    else
      input->insertText(std::string(key));
    i += n;
    advance_(0);
  }
  return true;
}

}  // namespace shell
