#include "ui/toast.h"

#include "app/screen_metrics.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/application.h"
#include "platform/views/progress_hud.h"
#include "ui/window_helpers.h"

namespace {

constexpr double kToastFontSize = 13;
// The box's centre lies this far below the top of the screen.
constexpr double kToastCentreFromTop = 88;

}  // namespace

void showToast(std::optional<std::string> text, const std::shared_ptr<views::View>& view,
               double seconds) {
  if (!text) return;
  std::weak_ptr<views::View> weakView = view;
  core::DispatchQueue::main()->async([weakView, text = std::move(*text), seconds] {
    showTextHUD(weakView.lock(), text, seconds);
  });
}

void showTextHUD(const std::shared_ptr<views::View>& view, const std::string& text,
                 double seconds) {
  (void)view;
  auto window = currentKeyWindow(views::Application::shared());
  if (!window) return;
  auto hud = views::ProgressHUD::showHUDAddedTo(window, true);
  hud->setUserInteractionEnabled(false);
  hud->backgroundView()->setUserInteractionEnabled(false);
  hud->bezelView()->setUserInteractionEnabled(false);
  hud->label()->setText(text);
  hud->label()->setFont(views::Font::system(kToastFontSize));
  hud->label()->setTextColor(views::Color::white());
  hud->label()->setNumberOfLines(0);
  hud->setBezelStyle(views::ProgressHUDBezelStyle::solidColor);
  hud->setBezelColor(views::Color::black());
  hud->setOffset({0, kToastCentreFromTop - screenHeight() / 2});
  hud->hideAnimated(true, seconds);
}
