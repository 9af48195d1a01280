/*
 * Explains the health-access request and then makes it. viewDidLoad builds the views and their
 * constraints once, and viewWillAppear sets the animation going. A tap on the button runs
 * qxs_continueAction, which raises authorizationAsked_ and hands the health manager a callback.
 * The answer comes back through the main queue to qxs_authorizationDidFinish, which lowers the
 * flag, logs a full grant and pops the screen. The button's action and the callback hold the
 * screen weakly, so neither keeps it alive.
 */
#include "activity/apple_health_authorization_view_controller.h"

#include <variant>

#include "activity/activity_pop.h"
#include "activity/activity_style.h"
#include "basics/localization.h"
#include "basics/screen_metrics.h"
#include "platform/core/dispatch_queue.h"
#include "platform/views/label.h"
#include "platform/views/layout_constraint.h"
#include "services/upload_point.h"
#include "ui/view_extensions.h"

using activity_style::ink;
using activity_style::scaled;
using Point = Tavrillon_UploadPointType_QX;
using views::ConstraintMaker;

namespace {
constexpr const char* kAnimationName = "permission request";
}  // namespace

void Tavrillon_AppleHealthAuthorizationViewController::viewDidLoad() {
  Tavrillon_BaseViewController::viewDidLoad();
  if (qxs_myNav) qxs_myNav->qxs_titleLabel->setText(localized("Apple Health Sync"));
  Tavrillon_UploadPoint_QX::track(Point::apple_health_guide_show);

  auto title = activity_style::label(27, gfx::FontWeight::bold, ink());
  title->setText(localized("Your Health, In One View"));
  title->setTextAlignment(gfx::TextAlignment::center);

  auto subtitle =
      activity_style::label(16, gfx::FontWeight::regular, gfx::Color::rgb255(39, 39, 49));
  subtitle->setText(localized("Import your health data and keep your daily insights up to date."));
  subtitle->setTextAlignment(gfx::TextAlignment::center);
  subtitle->setNumberOfLines(2);

  qxs_app_guideAnimationView = views::LottieView::make(kAnimationName);
  // Pauses the loop while the application is in the background and resumes it on return, so
  // viewWillAppear need not handle that case.
  qxs_app_guideAnimationView->setBackgroundBehavior(
      views::LottieBackgroundBehavior::pauseAndRestore);
  qxs_app_guideAnimationView->setLoopMode(views::LottieLoopMode::loop);
  qxs_app_guideAnimationView->setAnimationSpeed(1.0);
  qxs_app_guideAnimationView->setContentMode(views::ContentMode::scaleAspectFit);

  continueButton = views::Button::make(views::ButtonType::custom);
  continueButton->setTitle(localized("Continue"));
  continueButton->setTitleColor(gfx::Color::white());
  continueButton->titleLabel()->setFont(gfx::Font::system(scaled(18), gfx::FontWeight::bold));
  continueButton->setBackgroundColor(gfx::Color::rgb255(255, 70, 84));
  continueButton->layer().setCornerRadius(scaled(15));
  continueButton->setClipsToBounds(true);
  continueButton->setAccessibilityIdentifier("continueButton");
  // The screen owns the button and the button owns this action; a strong reference here would
  // close a cycle and neither would be freed.
  auto weak = weakAs<Tavrillon_AppleHealthAuthorizationViewController>();
  continueButton->addAction(views::control_event::touchUpInside, [weak](views::Control&) {
    if (auto screen = weak.lock()) screen->qxs_continueAction();
  });

  auto& root = *view();
  // The views join the root before any constraint is made, because the constraints refer to the
  // superview and to sibling anchors.
  addSubviews(root, {title, subtitle, qxs_app_guideAnimationView, continueButton});
  title->makeConstraints([](ConstraintMaker& make) {
    // Counted from the top of the root view, so the bar's height is added unscaled to the scaled
    // design gap.
    make.top.equalToSuperview().offset(navigationBarHeight() + scaled(38));
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
  });
  subtitle->makeConstraints([&title](ConstraintMaker& make) {
    make.top.equalTo(title->bottomAnchor()).offset(scaled(16));
    make.leading.equalToSuperview().offset(scaled(38));
    make.trailing.equalToSuperview().offset(-scaled(38));
  });
  qxs_app_guideAnimationView->makeConstraints([&subtitle](ConstraintMaker& make) {
    make.top.equalTo(subtitle->bottomAnchor()).offset(scaled(40));
    make.centerX.equalToSuperview();
    make.size.equalTo(gfx::Size{scaled(298), scaled(422)});
  });
  continueButton->makeConstraints([&root](ConstraintMaker& make) {
    make.leading.equalToSuperview().offset(scaled(24));
    make.trailing.equalToSuperview().offset(-scaled(24));
    make.height.equalTo(scaled(54));
    // Measured from the safe area so that the button stays clear of the system's strip at the
    // bottom edge; the negative offset moves it up.
    make.bottom.equalTo(root.safeAreaLayoutGuide()->bottomAnchor()).offset(-scaled(38));
  });
}

void Tavrillon_AppleHealthAuthorizationViewController::viewWillAppear(bool animated) {
  Tavrillon_BaseViewController::viewWillAppear(animated);
  // The screen can appear several times after a single viewDidLoad; a loop that is already running
  // is left alone.
  if (qxs_app_guideAnimationView && !qxs_app_guideAnimationView->isAnimationPlaying())
    qxs_app_guideAnimationView->play();
}

void Tavrillon_AppleHealthAuthorizationViewController::qxs_continueAction() {
  if (authorizationAsked_) return;
  // Raised before the request goes out. Even an answer given at once passes through the main
  // queue, so on the main thread the flag is lowered only after this method has returned.
  authorizationAsked_ = true;
  Tavrillon_UploadPoint_QX::track(Point::click_continue);
  auto weak = weakAs<Tavrillon_AppleHealthAuthorizationViewController>();
  Tavrillon_HealthKitManager_QX::shared()->requestAuthorization(
      [weak](Tavrillon_HealthKitManager_QX::AuthorizationResult result) {
        // Answered on the store's thread (or at once on this one); the screen is touched on the
        // main queue only, and only while it lives.
        core::DispatchQueue::main()->async([weak, result = std::move(result)] {
          // The locked pointer keeps the screen alive for the whole call, in which it may be
          // popped.
          if (auto screen = weak.lock()) screen->qxs_authorizationDidFinish(result);
        });
      });
}

void Tavrillon_AppleHealthAuthorizationViewController::qxs_authorizationDidFinish(
    const Tavrillon_HealthKitManager_QX::AuthorizationResult& result) {
  // Lowered on every answer, so a screen that is not popped because another one lies on top of it
  // can ask again later.
  authorizationAsked_ = false;
  // The result is a variant, and get_if gives null when it holds something other than a snapshot.
  // Such an answer, like a snapshot short of full, logs no success but still goes on to the pop.
  const auto* snapshot = std::get_if<Tavrillon_HealthAuthorizationSnapshot_QX>(&result);
  if (snapshot && snapshot->state == Tavrillon_HealthAuthorizationState_QX::full)
    Tavrillon_UploadPoint_QX::track(Point::apple_health_access_success);
  popIfOnTop(*this);
}
