#pragma once

#include <memory>

#include "platform/core/timer.h"
#include "platform/views/button.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view_controller.h"

// The last page of guide arm c: the body-mass index on a gauge whose pointer sweeps to it in
// 3 s while the number counts up to it, with a chip naming its class. "Start My Program" ends
// the guide.
class Tavrillon_QuestionViewController_B_4 : public views::ViewController {
 public:
  const char* className() const override { return "Tavrillon_QuestionViewController_B_4"; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The action of "Start My Program".
  void qxs_toNextStepClick();
  // Turns the pointer from the gauge's left end to where `progress` puts it, over `duration`
  // seconds, and leaves it there.
  void animatePointer(double progress, double duration);

  // Kilograms per square metre; the height and weight page sets it before the push, and a
  // skipped page leaves this default.
  double qxs_bmiValue = 25.0;
  std::shared_ptr<views::View> qxs_pointView;
  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;
  std::shared_ptr<views::Button> qxs_mainBtn;
  // The number on the gauge's badge and the class chip with its label.
  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::ImageView> qxs_badgeView;
  std::shared_ptr<views::View> qxs_chipView;
  std::shared_ptr<views::Label> qxs_chipLabel;
  std::shared_ptr<views::View> qxs_cardView;

  static constexpr const char* kPointerAnimationKey = "rotationAnimation";
  static constexpr double kCountUpInterval = 0.1875;
  static constexpr int kCountUpTicks = 16;

 private:
  void startCountUp();

  // Set once "Start My Program" has been taken: the guide ends once.
  bool leaving_ = false;
  // Owned here, so the count-up stops when the page goes.
  std::shared_ptr<core::Timer> countUp_;
};
