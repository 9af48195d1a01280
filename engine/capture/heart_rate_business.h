#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/capture/heart_rate_kit_result.h"
#include "engine/heart_rate_v2_processor.h"
#include "platform/camera/capture_session.h"
#include "platform/camera/device.h"
#include "platform/camera/preview_layer.h"
#include "platform/core/settle.h"
#include "platform/views/view.h"

namespace core {
class DispatchQueue;
}

namespace engine {

enum class HeartRateV2CameraProfile : int {
  rearPreferred = 0,    // a rear camera with the torch
  frontValidation = 1,  // the front wide-angle camera lit by the screen at full brightness
};

// What the capture object reports, always on the main thread. Every method is optional: the
// default does nothing.
class HeartRateDelegateV2 {
 public:
  virtual ~HeartRateDelegateV2() = default;
  virtual void heartRateFingerOn(bool finger) { (void)finger; }
  virtual void heartRateDidUpdateMeasurementState(HeartRateV2MeasurementState state,
                                                  double progress) {
    (void)state, (void)progress;
  }
  // The current rate as "%.0f" text, on every frame whose reading is stable.
  virtual void heartRateDidUpdateWithResult(const std::string& bpm) { (void)bpm; }
  virtual void heartRateDidFinishWithResult(
      const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) {
    (void)result;
  }
};

// The rear cameras in the order they are tried: telephoto, ultra-wide, wide-angle.
class Tavrillon_HeartRateV2CameraSelector {
 public:
  Tavrillon_HeartRateV2CameraSelector();

  const std::vector<std::shared_ptr<camera::Device>>& candidateDevices() const {
    return candidateDevices_;
  }
  std::shared_ptr<camera::Device> firstDevice() const;
  // The second candidate when there are exactly three, else the first.
  std::shared_ptr<camera::Device> ultraWideDevice() const;

 private:
  const std::vector<std::shared_ptr<camera::Device>> candidateDevices_;
};

// The camera side of a measurement: picks the camera, runs the capture session, feeds every
// frame to the processor on the frame queue and reports to its delegate on the main thread.
// Start and stop run on one serial session queue of its own, so a stop never overtakes the start
// before it. Main-thread operations are marked; the per-frame step runs on the frame queue.
class Glimmerfold_HeartRateBusiness
    : public camera::SampleBufferDelegate,
      public std::enable_shared_from_this<Glimmerfold_HeartRateBusiness> {
 public:
  // Main thread. Configures camera, session, output and preview in `host`.
  static std::shared_ptr<Glimmerfold_HeartRateBusiness> initWithView(
      const std::shared_ptr<views::View>& host, HeartRateV2CameraProfile profile);
  ~Glimmerfold_HeartRateBusiness() override;

  static HeartRateV2CameraProfile recommendedFrontCameraProfileForCurrentDevice();
  static bool isiPhone17OrLater();
  bool needUltraWideCamera() const;

  std::shared_ptr<HeartRateDelegateV2> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HeartRateDelegateV2> delegate) { delegate_ = std::move(delegate); }

  // Main thread.
  void viewDidAppear();
  void viewDidDisappear();
  void startRunningSession();
  void stopRunningSession();
  void dismissWithResult(const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result);
  void raiseScreenBrightnessForFrontCameraIfNeeded();
  void restoreScreenBrightnessIfNeeded();

  // Any thread.
  bool startupLight(bool on);
  void configurePreferredFrameRateForDevice(const std::shared_ptr<camera::Device>& device);
  // Runs on the frame queue (sent there from any other thread), so it never overlaps a frame.
  void resetAlgorithm();

  // The per-frame step, on the frame queue.
  void captureOutput(camera::VideoDataOutput& output, const frames::VideoFrame& buffer) override;

  // Stops the session and waits until it has stopped and every queued frame has been handled;
  // nothing reaches the delegate afterwards. Main thread; for an owner about to let go.
  void stopAndDrain();

  std::shared_ptr<camera::VideoPreviewLayer> preview() const { return preview_; }
  HeartRateV2CameraProfile cameraProfile() const { return cameraProfile_; }
  bool usesMultiCameraProfile() const { return usesMultiCameraProfile_; }
  const std::optional<Tavrillon_HeartRateV2CameraSelector>& cameraSelector() const {
    return cameraSelector_;
  }
  const std::shared_ptr<camera::Device>& videoDevice() const { return videoDevice_; }
  const std::shared_ptr<camera::DeviceInput>& videoInput() const { return videoInput_; }
  const std::shared_ptr<camera::CaptureSession>& session() const { return session_; }
  const std::shared_ptr<camera::VideoDataOutput>& frameOutput() const { return frameOutput_; }
  // The result of the current attempt once marked (main thread).
  const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result() const { return result_; }

  // The queues, so that tests can wait for them.
  const std::shared_ptr<core::DispatchQueue>& frameOutputQueue() const { return frameQueue_; }
  const std::shared_ptr<core::DispatchQueue>& runningSessionQueue() const { return sessionQueue_; }
  // Frame queue only (or while it is idle).
  const Tavrillon_HeartRateV2Processor& processorOnFrameQueue() { return processor(); }

  struct PassKey {};
  Glimmerfold_HeartRateBusiness(PassKey, HeartRateV2CameraProfile profile);

 private:
  struct FrameReport;
  void configure(const std::shared_ptr<views::View>& host);
  Tavrillon_HeartRateV2Processor& processor();
  void report(const FrameReport& frame);

  std::weak_ptr<HeartRateDelegateV2> delegate_;
  const HeartRateV2CameraProfile cameraProfile_;
  std::optional<Tavrillon_HeartRateV2CameraSelector> cameraSelector_;
  bool usesMultiCameraProfile_ = false;
  std::shared_ptr<camera::Device> videoDevice_;
  std::shared_ptr<camera::DeviceInput> videoInput_;
  std::shared_ptr<camera::CaptureSession> session_;
  std::shared_ptr<camera::VideoDataOutput> frameOutput_;
  std::shared_ptr<camera::VideoPreviewLayer> preview_;
  std::shared_ptr<views::Layer> placeholder_;
  std::weak_ptr<views::View> host_;

  const std::shared_ptr<core::DispatchQueue> frameQueue_;
  const std::shared_ptr<core::DispatchQueue> sessionQueue_;
  // A host on the virtual clock waits for the starts and stops queued on the session queue.
  core::SettleHooks::Registration sessionSettle_;

  // Frame queue.
  std::unique_ptr<Tavrillon_HeartRateV2Processor> processor_;
  bool measurementFinished_ = false;
  bool measurementFailed_ = false;
  bool waitingForRetryFingerRelease_ = false;

  // Main thread.
  std::shared_ptr<Tavrillon_HeartRateKit_Result> result_;
  double originalScreenBrightness_ = 0;
  bool screenBrightnessRaisedForFrontCamera_ = false;
  // Counts starts and stops, so a delayed torch-on knows whether a stop came after its start.
  std::atomic<std::uint64_t> runGeneration_{0};
};

}  // namespace engine
