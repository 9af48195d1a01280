#pragma once

#include <memory>

#include "platform/core/notification_center.h"
#include "platform/views/view_controller.h"
#include "ui/nav_view.h"

// The common parent of the application's full screens: the grey background, the application's
// own navigation bar on screens pushed second or deeper onto a stack, hooks for the
// application's background and foreground moves, and the back action that counts towards the
// rating prompt. Create screens with std::make_shared. Main thread only.
class Tavrillon_BaseViewController : public views::ViewController {
 public:
  Tavrillon_BaseViewController() = default;
  ~Tavrillon_BaseViewController() override = default;
  const char* className() const override { return "Tavrillon_BaseViewController"; }

  void viewDidLoad() override;

  // Pops the top screen (animated) and, outside the very first run, counts one back navigation;
  // the second counted one in a process offers the rating prompt.
  virtual void backAction();
  // For buttons that target the screen.
  void qxs_myBackBtnClick();
  // Called when the application did enter the background and when it will enter the
  // foreground; nothing here.
  virtual void qxs_app_enter_background() {}
  virtual void qxs_app_enter_foreground() {}

  // Present only on screens that were second or deeper on their navigation stack when loaded.
  std::shared_ptr<Tavrillon_NavView> qxs_myNav;

  // The common background, RGB 246 / 255.
  static views::Color backgroundGrey();

 protected:
  template <class T>
  std::weak_ptr<T> weakAs() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

 private:
  core::ObserverToken backgroundObserver_;
  core::ObserverToken foregroundObserver_;
};
