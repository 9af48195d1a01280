#include "ui/alert_util.h"

#include <memory>
#include <utility>

#include "platform/views/application.h"
#include "platform/views/window.h"

namespace {

using views::AlertAction;
using views::AlertActionStyle;
using views::AlertController;

void present(const std::shared_ptr<AlertController>& alert) {
  auto window = views::Application::shared().keyWindow();
  if (!window) return;
  const auto& root = window->rootViewController();
  if (!root) return;
  root->present(alert, true);
}

std::shared_ptr<AlertAction> action(std::string title, AlertActionStyle style,
                                    std::function<void()> handler) {
  AlertAction::Handler tapped;
  if (handler) tapped = [handler = std::move(handler)](AlertAction&) { handler(); };
  return AlertAction::make(std::move(title), style, std::move(tapped));
}

}  // namespace

void ZVAlertUtil::presentAlertViewWithTitle(std::optional<std::string> title,
                                            std::optional<std::string> message,
                                            std::string confirmTitle,
                                            std::function<void()> handler) {
  auto alert = AlertController::make(std::move(title), std::move(message),
                                     views::AlertControllerStyle::alert);
  alert->addAction(action(std::move(confirmTitle), AlertActionStyle::cancel, std::move(handler)));
  present(alert);
}

void ZVAlertUtil::presentAlertViewWithTitle(std::optional<std::string> title,
                                            std::optional<std::string> message,
                                            std::string cancelTitle, std::string defaultTitle,
                                            bool distinct, std::function<void()> cancel,
                                            std::function<void()> confirm) {
  auto alert = AlertController::make(std::move(title), std::move(message),
                                     views::AlertControllerStyle::alert);
  alert->addAction(action(std::move(cancelTitle),
                          distinct ? AlertActionStyle::cancel : AlertActionStyle::defaultStyle,
                          std::move(cancel)));
  alert->addAction(
      action(std::move(defaultTitle), AlertActionStyle::defaultStyle, std::move(confirm)));
  present(alert);
}

void ZVAlertUtil::presentAlertWithTitle(
    std::optional<std::string> title, std::optional<std::string> message,
    const std::vector<std::string>& actionTitles, views::AlertControllerStyle preferredStyle,
    std::function<void(std::size_t index, const std::string& title)> handler) {
  auto alert = AlertController::make(std::move(title), std::move(message), preferredStyle);
  for (std::size_t i = 0; i < actionTitles.size(); ++i) {
    std::function<void()> tapped;
    if (handler) tapped = [handler, i, t = actionTitles[i]] { handler(i, t); };
    alert->addAction(action(actionTitles[i], AlertActionStyle::defaultStyle, std::move(tapped)));
  }
  present(alert);
}
