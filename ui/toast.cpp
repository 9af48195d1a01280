#include "ui/toast.h"

#include "basics/screen_metrics.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/application.h"
#include "platform/views/progress_hud.h"
#include "ui/window_helpers.h"

namespace {

constexpr double kToastFontSize = 13;
// Between the bottom of the screens' navigation bar and the box's top, so that the box never
// covers a screen's title or back button.
constexpr double kToastGapBelowBar = 8;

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
  hud->layoutIfNeeded();
  const double boxHeight = hud->bezelView()->frame().height();
  hud->setOffset(
      {0, navigationBarHeight() + kToastGapBelowBar + boxHeight / 2 - screenHeight() / 2});
  hud->hideAnimated(true, seconds);
}
