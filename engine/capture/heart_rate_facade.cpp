#include "engine/capture/heart_rate_facade.h"

#include <utility>

#include "platform/camera/authorization.h"
#include "platform/system/idle_timer.h"

namespace engine {

namespace {

constexpr double kHostViewSide = 180;
constexpr const char* kNoReading = "0";

}  // namespace

std::shared_ptr<Tavrillon_HeartRate_Business> Tavrillon_HeartRate_Business::make() {
  return std::make_shared<Tavrillon_HeartRate_Business>();
}

void Tavrillon_HeartRate_Business::qxs_check_CameraPermissionComplete(
    std::function<void()> complete, std::function<void(int)> error) {
  switch (camera::Authorization::authorizationStatus()) {
    case camera::AuthorizationStatus::authorized:
      if (complete) complete();
      return;
    case camera::AuthorizationStatus::notDetermined:
      camera::Authorization::requestAccess(
          [complete = std::move(complete), error = std::move(error)](bool granted) {
            if (granted) {
              if (complete) complete();
            } else if (error) {
              error(kPermissionRefused);
            }
          });
      return;
    case camera::AuthorizationStatus::denied:
      if (error) error(kPermissionDenied);
      return;
    case camera::AuthorizationStatus::restricted:
      if (error) error(kPermissionRestricted);
      return;
  }
}

HeartRateV2CameraProfile Tavrillon_HeartRate_Business::recommendedCameraProfile() {
  return Glimmerfold_HeartRateBusiness::recommendedFrontCameraProfileForCurrentDevice();
}

void Tavrillon_HeartRate_Business::qxs_check_configComplete(
    const std::function<void(std::shared_ptr<camera::VideoPreviewLayer>)>& completion) {
  if (!cameraBgView_) cameraBgView_ = views::View::make({0, 0, kHostViewSide, kHostViewSide});
  if (v2Business_) {
    // The camera of the capture object being replaced must not run on, nor its queued frames
    // report into the new measurement.
    v2Business_->stopAndDrain();
    v2Business_.reset();
  }
  v2Business_ =
      Glimmerfold_HeartRateBusiness::initWithView(cameraBgView_, recommendedCameraProfile());
  v2Business_->setDelegate(weak_from_this());
  if (completion) completion(currentPreviewLayerFromV2());
}

std::shared_ptr<camera::VideoPreviewLayer> Tavrillon_HeartRate_Business::currentPreviewLayerFromV2()
    const {
  return v2Business_ ? v2Business_->preview() : nullptr;
}

void Tavrillon_HeartRate_Business::viewDidAppear() {
  if (v2Business_) v2Business_->viewDidAppear();
  sys::IdleTimer::setDisabled(true);
}

void Tavrillon_HeartRate_Business::viewDidDisappear() {
  if (v2Business_) v2Business_->viewDidDisappear();
  sys::IdleTimer::setDisabled(false);
}

bool Tavrillon_HeartRate_Business::qxs_openLight(bool on) {
  if (shouldUseFrontCamera() || !v2Business_) return false;
  return v2Business_->startupLight(on);
}

bool Tavrillon_HeartRate_Business::shouldUseFrontCamera() const {
  return recommendedCameraProfile() == HeartRateV2CameraProfile::frontValidation;
}

void Tavrillon_HeartRate_Business::heartRateFingerOn(bool finger) {
  auto listener = delegate_.lock();
  if (!listener) return;
  listener->qxs_heartRate_FingerOn(finger);
  listener->qxs_heartRate_didUpdateFingerOn(finger, kNoReading);
}

void Tavrillon_HeartRate_Business::heartRateDidUpdateWithResult(const std::string& bpm) {
  auto listener = delegate_.lock();
  if (!listener) return;
  listener->qxs_heartRate_didUpdateWithResult(bpm);
  listener->qxs_heartRate_didUpdateFingerOn(true, bpm);
}

void Tavrillon_HeartRate_Business::heartRateDidFinishWithResult(
    const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) {
  if (auto listener = delegate_.lock()) listener->qxs_heartRate_didFinishWithResult(result);
}

}  // namespace engine
