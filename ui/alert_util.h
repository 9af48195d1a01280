#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/alert_controller.h"

// System alerts in one call. Each is presented animated on the root screen of the key window,
// and nothing is presented while the key window has none. Main thread only.
class ZVAlertUtil {
 public:
  // One cancel-style button with `confirmTitle`; a tap runs `handler` when one is given.
  static void presentAlertViewWithTitle(std::optional<std::string> title,
                                        std::optional<std::string> message,
                                        std::string confirmTitle, std::function<void()> handler);
  // A first button with `cancelTitle` (cancel style when `distinct`, default style otherwise)
  // running `cancel`, and a default-style button with `defaultTitle` running `confirm`.
  static void presentAlertViewWithTitle(std::optional<std::string> title,
                                        std::optional<std::string> message, std::string cancelTitle,
                                        std::string defaultTitle, bool distinct,
                                        std::function<void()> cancel,
                                        std::function<void()> confirm);
  // One default-style button per title, in order; a tap reports its index and title.
  static void presentAlertWithTitle(
      std::optional<std::string> title, std::optional<std::string> message,
      const std::vector<std::string>& actionTitles, views::AlertControllerStyle preferredStyle,
      std::function<void(std::size_t index, const std::string& title)> handler);
};
