#pragma once

#include <memory>

#include "health/health_kit_manager.h"
#include "platform/views/button.h"
#include "platform/views/lottie_view.h"
#include "ui/base_view_controller.h"

// The explainer in front of the health-access request: a looping animation, and "Continue",
// which asks the health manager for access and, whatever the answer, closes the screen. The
// opener pushes it with nothing set and rebuilds its own look when it shows again.
class Tavrillon_AppleHealthAuthorizationViewController : public Tavrillon_BaseViewController {
 public:
  const char* className() const override {
    return "Tavrillon_AppleHealthAuthorizationViewController";
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // "Continue": asks for access; a tap while that request is still out (a double tap, before
  // the sheet is up) asks nothing. The answer closes the screen if it is still on top.
  void qxs_continueAction();

  std::shared_ptr<views::LottieView> qxs_app_guideAnimationView;
  std::shared_ptr<views::Button> continueButton;

 private:
  bool authorizationAsked_ = false;
  // On the main queue.
  void qxs_authorizationDidFinish(const Tavrillon_HealthKitManager_QX::AuthorizationResult& result);
};
