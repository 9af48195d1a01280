#pragma once

#include <functional>
#include <memory>

#include "platform/views/button.h"
#include "platform/views/label.h"
#include "platform/views/lottie_view.h"
#include "platform/views/view.h"

// The page the measuring screen lays over itself while it has no camera access: why the camera
// is needed, a looping guide, a button to the application's page in the Settings app and a close
// button. It never removes itself; the close button hands control back to the owner. Main
// thread only.
class Tavrillon_CameraPermissionView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_CameraPermissionView> make(const views::Rect& frame);
  explicit Tavrillon_CameraPermissionView(const views::Rect& frame);
  const char* className() const override { return "Tavrillon_CameraPermissionView"; }

  // The owner's close handler; owners capture themselves weakly in it.
  std::function<void()> qxs_backClickBlock;

  void qxs_to_closeClick();
  // Opens this application's page in the Settings app when the system can open it.
  void qxs_toSettingClick();

  // Kept for tests and scripts; the page itself needs none of them after building.
  std::shared_ptr<views::Button> closeButton;
  std::shared_ptr<views::Label> titleLabel;
  std::shared_ptr<views::Label> explanationLabel;
  std::shared_ptr<views::LottieView> guideAnimation;
  std::shared_ptr<views::Button> settingsButton;

  static constexpr const char* kCloseImage = "qxs_permission_close";
  static constexpr const char* kGuideAnimation = "qxs_pressmise_guide";

 private:
  void build();
};
