#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class ZVAlertStyle { alert, actionSheet };
enum class ZVAlertActionStyle { defaultStyle, cancel, destructive };

struct ZVAlertAction {
  std::string title;
  ZVAlertActionStyle style = ZVAlertActionStyle::defaultStyle;
  // Runs when the button is tapped; may be empty.
  std::function<void()> handler;
};

// One alert as the helpers describe it: what the presenter turns into the platform's alert.
struct ZVAlert {
  std::optional<std::string> title;
  std::optional<std::string> message;
  ZVAlertStyle preferredStyle = ZVAlertStyle::alert;
  std::vector<ZVAlertAction> actions;
};

// System alerts in one call, each presented animated on the root screen of the key window.
class ZVAlertUtil {
 public:
  // Shows an alert on the key window's root screen, animated and without completion; shows
  // nothing when the key window has no root screen. The window layer installs it.
  using Presenter = std::function<void(ZVAlert)>;
  static void setPresenter(Presenter presenter);

  // One cancel-style button with `confirmTitle`.
  static void presentAlertViewWithTitle(std::optional<std::string> title,
                                        std::optional<std::string> message,
                                        std::string confirmTitle, std::function<void()> handler);
  // A cancel button (cancel style when `distinct`, else default style) and a default button.
  static void presentAlertViewWithTitle(std::optional<std::string> title,
                                        std::optional<std::string> message, std::string cancelTitle,
                                        std::string defaultTitle, bool distinct,
                                        std::function<void()> cancel,
                                        std::function<void()> confirm);
  // One default-style button per title, in order; a tap reports its index and title.
  static void presentAlertWithTitle(
      std::optional<std::string> title, std::optional<std::string> message,
      const std::vector<std::string>& actionTitles, ZVAlertStyle preferredStyle,
      std::function<void(std::size_t index, const std::string& title)> handler);
};
