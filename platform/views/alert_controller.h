#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/text_field.h"
#include "platform/views/view_controller.h"

namespace views {

enum class AlertControllerStyle { actionSheet, alert };
enum class AlertActionStyle { defaultStyle, cancel, destructive };

// One button of an alert. The handler runs once the alert has gone.
class AlertAction {
 public:
  using Handler = std::function<void(AlertAction&)>;
  static std::shared_ptr<AlertAction> make(std::optional<std::string> title, AlertActionStyle style,
                                           Handler handler = nullptr);
  AlertAction(std::optional<std::string> title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

  const std::optional<std::string>& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const Handler& handler() const { return handler_; }

 private:
  friend class AlertController;
  std::optional<std::string> title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
  std::weak_ptr<Button> button_;
};

// The phone's alert: a title, a message and buttons, either as a box in the middle of the
// screen (two buttons side by side, more stacked) or as a sheet of buttons from the bottom edge
// with the cancel button apart. Present it; a button dismisses it and then runs its action's
// handler. At most one action may be of the cancel style; a tap beside an action sheet counts as
// its cancel action. An alert (not a sheet) may hold text fields under its message; the first
// takes the keyboard when the alert appears, and the box keeps above the keyboard. Main thread
// only.
class AlertController : public ViewController {
 public:
  static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                               std::optional<std::string> message,
                                               AlertControllerStyle style);
  AlertController(std::optional<std::string> title, std::optional<std::string> message,
                  AlertControllerStyle style);
  const char* className() const override { return "AlertController"; }

  AlertControllerStyle preferredStyle() const { return style_; }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message);
  void setTitle(std::optional<std::string> title) override;

  // A second cancel action is refused (logged).
  void addAction(const std::shared_ptr<AlertAction>& action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  // Shown in bold; a cancel action is bold anyway.
  std::shared_ptr<AlertAction> preferredAction() const { return preferred_.lock(); }
  void setPreferredAction(const std::shared_ptr<AlertAction>& action);

  // As a tap on the action's button would (for hosts and tests that act by name).
  void performAction(const std::shared_ptr<AlertAction>& action);

  // A text field under the message, handed to `configure` (placeholder, keyboard, secure
  // entry...) right away. Refused (logged) on an action sheet.
  void addTextField(const std::function<void(TextField&)>& configure = nullptr);
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  static constexpr double kAlertWidth = 270;
  static constexpr double kTextFieldHeight = 30;

 protected:
  void animatePresentation(bool presenting, const Rect& bounds,
                           std::function<void()> done) override;

 private:
  void rebuild();
  void tappedOutside();
  std::vector<std::shared_ptr<AlertAction>> orderedActions() const;

  AlertControllerStyle style_;
  std::optional<std::string> message_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::weak_ptr<AlertAction> preferred_;
  bool acting_ = false;

  std::shared_ptr<View> dim_;
  std::shared_ptr<View> box_;
  std::shared_ptr<View> cancelBox_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  std::vector<std::shared_ptr<View>> separators_;
  std::vector<std::shared_ptr<TextField>> fields_;
  core::ObserverToken keyboardShows_, keyboardHides_;
};

}  // namespace views
