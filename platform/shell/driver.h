#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/views/view.h"

namespace shell {

// Acts on the running application as a user would: finds what the screen shows and touches it
// through the application's touch routing, so hit testing, recognisers and controls all take
// part. Time moves through `advance`, which the host provides (virtual time headless).
class Driver {
 public:
  explicit Driver(std::function<void(double)> advance) : advance_(std::move(advance)) {}

  // The first view, front window first and depth first within a window, that is visible
  // (itself and its ancestors shown), lies at least partly on the screen and shows exactly
  // `text`.
  std::shared_ptr<views::View> findText(std::string_view text) const;
  // The same, for a view whose text contains `text`.
  std::shared_ptr<views::View> findTextContaining(std::string_view text) const;
  std::shared_ptr<views::View> findIdentifier(std::string_view identifier) const;
  // The view's frame in screen coordinates.
  static views::Rect frameOnScreen(const views::View& view);

  // A finger down, held for a twentieth of a second, and lifted.
  void tap(views::Point point);
  void tap(const views::View& view) { tap(frameOnScreen(view).center()); }
  // A finger down, held still for `seconds` (time moving in 60 Hz steps) and lifted.
  void press(views::Point point, double seconds);
  void press(const views::View& view, double seconds) {
    press(frameOnScreen(view).center(), seconds);
  }
  // Down at `from`, moved in a straight line in 60 Hz steps over `seconds`, then lifted.
  void drag(views::Point from, views::Point to, double seconds);
  // Into the first responder, one key at a time: a line feed is the return key, a backspace
  // character the backspace key. False when nothing takes typed text.
  bool type(std::string_view text);

  static constexpr double kTapHold = 0.05;
  // Longer than a long-press recogniser's half second.
  static constexpr double kLongPressHold = 0.8;
  static constexpr double kStep = 1.0 / 60;

 private:
  std::shared_ptr<views::View> find(const std::function<bool(const views::View&)>& matches) const;
  std::function<void(double)> advance_;
};

}  // namespace shell
