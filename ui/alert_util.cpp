#include "ui/alert_util.h"

#include <utility>

namespace {

ZVAlertUtil::Presenter& presenter() {
  static ZVAlertUtil::Presenter shared;
  return shared;
}

void present(ZVAlert alert) {
  if (const auto& show = presenter()) show(std::move(alert));
}

}  // namespace

void ZVAlertUtil::setPresenter(Presenter p) {
  presenter() = std::move(p);
}

void ZVAlertUtil::presentAlertViewWithTitle(std::optional<std::string> title,
                                            std::optional<std::string> message,
                                            std::string confirmTitle,
                                            std::function<void()> handler) {
  ZVAlert alert{std::move(title), std::move(message), ZVAlertStyle::alert, {}};
  alert.actions.push_back(
      {std::move(confirmTitle), ZVAlertActionStyle::cancel, std::move(handler)});
  present(std::move(alert));
}

void ZVAlertUtil::presentAlertViewWithTitle(std::optional<std::string> title,
                                            std::optional<std::string> message,
                                            std::string cancelTitle, std::string defaultTitle,
                                            bool distinct, std::function<void()> cancel,
                                            std::function<void()> confirm) {
  ZVAlert alert{std::move(title), std::move(message), ZVAlertStyle::alert, {}};
  alert.actions.push_back({std::move(cancelTitle),
                           distinct ? ZVAlertActionStyle::cancel : ZVAlertActionStyle::defaultStyle,
                           std::move(cancel)});
  alert.actions.push_back(
      {std::move(defaultTitle), ZVAlertActionStyle::defaultStyle, std::move(confirm)});
  present(std::move(alert));
}

void ZVAlertUtil::presentAlertWithTitle(
    std::optional<std::string> title, std::optional<std::string> message,
    const std::vector<std::string>& actionTitles, ZVAlertStyle preferredStyle,
    std::function<void(std::size_t index, const std::string& title)> handler) {
  ZVAlert alert{std::move(title), std::move(message), preferredStyle, {}};
  for (std::size_t i = 0; i < actionTitles.size(); ++i) {
    std::function<void()> tapped;
    if (handler) tapped = [handler, i, t = actionTitles[i]] { handler(i, t); };
    alert.actions.push_back({actionTitles[i], ZVAlertActionStyle::defaultStyle, std::move(tapped)});
  }
  present(std::move(alert));
}
