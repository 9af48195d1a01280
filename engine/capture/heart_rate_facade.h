#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/capture/heart_rate_business.h"
#include "engine/capture/heart_rate_kit_result.h"
#include "platform/camera/preview_layer.h"
#include "platform/views/view.h"

namespace engine {

// What the measuring screen hears, always on the main thread and after the frame it describes.
// Every method is optional: the default does nothing.
class HeartRateDelegate {
 public:
  virtual ~HeartRateDelegate() = default;
  virtual void qxs_heartRate_FingerOn(bool finger) { (void)finger; }
  virtual void qxs_heartRate_didUpdateFingerOn(bool finger, const std::string& result) {
    (void)finger, (void)result;
  }
  virtual void qxs_heartRate_didUpdateWithResult(const std::string& result) { (void)result; }
  virtual void qxs_heartRate_didFinishWithResult(
      const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) {
    (void)result;
  }
};

// The engine's boundary for the measuring screen: camera permission, configuration and the
// preview, start and stop, the torch, and the translation of the capture object's reports.
// Main thread only; create it with make() (the capture object holds it weakly as its delegate).
class Tavrillon_HeartRate_Business
    : public HeartRateDelegateV2,
      public std::enable_shared_from_this<Tavrillon_HeartRate_Business> {
 public:
  // The error codes of the permission check.
  static constexpr int kPermissionRefused = 0;
  static constexpr int kPermissionDenied = 1;
  static constexpr int kPermissionRestricted = 2;

  // init: an empty facade.
  static std::shared_ptr<Tavrillon_HeartRate_Business> make();

  // Authorised: `complete` at once, on the caller's thread. Not yet asked: the system asks, and
  // the answer comes on the main thread (complete, or error 0). Denied: error 1; restricted:
  // error 2, at once. Either callback may be empty.
  static void qxs_check_CameraPermissionComplete(std::function<void()> complete,
                                                 std::function<void(int)> error);
  static HeartRateV2CameraProfile recommendedCameraProfile();

  // Makes the capture object (replacing an earlier one, which is stopped and drained first) and
  // calls `completion` before returning with its preview layer, laid out in the host view at
  // (18, 18, 144, 144); nothing when no camera or no camera input was available.
  // The operations the measuring screen sends are virtual so that its tests can stand in for the
  // camera.
  virtual void qxs_check_configComplete(
      const std::function<void(std::shared_ptr<camera::VideoPreviewLayer>)>& completion);
  std::shared_ptr<camera::VideoPreviewLayer> currentPreviewLayerFromV2() const;

  std::shared_ptr<HeartRateDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HeartRateDelegate> delegate) { delegate_ = std::move(delegate); }

  virtual void viewDidAppear();
  virtual void viewDidDisappear();
  virtual bool qxs_openLight(bool on);
  virtual bool shouldUseFrontCamera() const;

  const std::shared_ptr<Glimmerfold_HeartRateBusiness>& v2Business() const { return v2Business_; }
  const std::shared_ptr<views::View>& cameraBgView() const { return cameraBgView_; }

  // The capture object's reports.
  void heartRateFingerOn(bool finger) override;
  void heartRateDidUpdateWithResult(const std::string& bpm) override;
  void heartRateDidFinishWithResult(
      const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) override;

 private:
  std::weak_ptr<HeartRateDelegate> delegate_;
  std::shared_ptr<Glimmerfold_HeartRateBusiness> v2Business_;
  std::shared_ptr<views::View> cameraBgView_;
};

}  // namespace engine
