#include "ui/base_view_controller.h"

#include <string>

#include "basics/key.h"
#include "basics/screen_metrics.h"
#include "platform/views/application.h"
#include "platform/views/navigation_controller.h"
#include "ui/app_routes.h"
#include "ui/evaluate_alert_view.h"

namespace {
// The counted back navigation that offers the rating prompt.
constexpr std::int64_t kRatingBackCount = 2;
}  // namespace

views::Color Tavrillon_BaseViewController::backgroundGrey() {
  return views::Color::rgb255(246, 246, 246, 1);
}

void Tavrillon_BaseViewController::viewDidLoad() {
  views::ViewController::viewDidLoad();
  auto weak = weakAs<Tavrillon_BaseViewController>();
  auto& center = core::NotificationCenter::defaultCenter();
  backgroundObserver_ = center.addObserver(views::kApplicationDidEnterBackgroundNotification,
                                           nullptr, [weak](const core::Notification&) {
                                             if (auto screen = weak.lock())
                                               screen->qxs_app_enter_background();
                                           });
  foregroundObserver_ = center.addObserver(views::kApplicationWillEnterForegroundNotification,
                                           nullptr, [weak](const core::Notification&) {
                                             if (auto screen = weak.lock())
                                               screen->qxs_app_enter_foreground();
                                           });

  view()->setBackgroundColor(backgroundGrey());

  auto navigation = navigationController();
  if (navigation && navigation->viewControllers().size() >= 2) {
    qxs_myNav = Tavrillon_NavView::make({0, 0, view()->bounds().width(), navigationBarHeight()});
    // The bar must not keep its screen alive; the lock keeps the screen for the length of the
    // back action, which pops it.
    qxs_myNav->qxs_myBackBtnClickBlock = [weak] {
      if (auto screen = weak.lock()) screen->backAction();
    };
    view()->addSubview(qxs_myNav);
  }
}

void Tavrillon_BaseViewController::backAction() {
  // Popping may release this screen; keep it until the action is over.
  auto keep = shared_from_this();
  if (auto navigation = navigationController()) navigation->popViewController(true);
  if (Tavrillon_Key_QX::coldCount() == 1) return;
  const auto& count = appRoutes().countBackNavigation;
  if (count && count() == kRatingBackCount) showRatingPrompt();
}

void Tavrillon_BaseViewController::qxs_myBackBtnClick() {
  backAction();
}
