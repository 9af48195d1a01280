#pragma once

#include <functional>
#include <memory>

#include "platform/core/timer.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view_controller.h"

// The animated screen of every start and every return from the background: the artwork with
// the looping logo and the product name, shown for the configured launch time, after which it
// runs its completion. It never leaves its window by itself: the app state replaces it or puts
// window 0 in front of it. Main thread only.
class Tavrillon_LaunchViewController : public views::ViewController {
 public:
  Tavrillon_LaunchViewController() = default;
  ~Tavrillon_LaunchViewController() override;
  const char* className() const override { return "Tavrillon_LaunchViewController"; }

  // Sends the launch-page event, builds the screen and asks for tracking authorisation.
  void viewDidLoad() override;
  virtual void setupUI();
  // Stores the completion and (re)starts the one-shot timer of the launch time; a second call
  // replaces both the completion and the timer.
  virtual void startAnimation(std::function<void()> completion);
  // Stops the timer: the completion will not run. For a screen that has been replaced.
  void stopAnimation();

  std::shared_ptr<views::LottieView> qxs_app_myLogoAnimationView;
  std::shared_ptr<core::Timer> qxs_timer;
  std::function<void()> qxs_to_showComplete;

  // The artwork's side and the name's colour.
  static constexpr double kArtworkSide = 270;
  static views::Color nameColor();

 private:
  std::shared_ptr<views::ImageView> artwork_;
  std::shared_ptr<views::Label> nameLabel_;
};
