#include "engine/capture/heart_rate_business.h"

#include <cctype>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/graphics/image.h"
#include "platform/system/device_info.h"
#include "platform/system/idle_timer.h"
#include "platform/system/screen_brightness.h"

namespace engine {

namespace {

constexpr const char* kFrameQueueName = "frameOutputQueue";
constexpr const char* kSessionQueueName = "running session thread";
constexpr const char* kMaskImageName = "qxs_addheart_showCamera";
constexpr const char* kCannotUseCameraLine = "Cannot use Back Camera";
constexpr double kTorchDelaySeconds = 0.3;
constexpr double kPreferredFrameRate = 30;

bool isSimulatorMachine(const std::string& machine) {
  return machine == "i386" || machine == "x86_64" || machine == "arm64";
}

// The integer at the start of `text` as a scanner reads it: optional blanks and sign, then digits.
std::optional<long long> leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > 1'000'000'000'000LL) break;  // far beyond any model number
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// Switches the torch of the input's camera. Off answers NO; on answers YES even when there is
// no torch or the lock fails; a front camera is never touched and answers NO.
bool switchTorch(const std::shared_ptr<camera::DeviceInput>& input, bool on) {
  const std::shared_ptr<camera::Device> device = input ? input->device() : nullptr;
  if (device && device->position() == camera::Position::front) return false;
  if (device && device->hasTorch() && device->lockForConfiguration()) {
    device->setTorchMode(on ? camera::TorchMode::on : camera::TorchMode::off);
    device->unlockForConfiguration();
  }
  return on;
}

std::string bpmText(double bpm) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", bpm);
  return text;
}

// The preview's square in the host: (0.1 w, 0.1 w, 0.8 w, 0.8 w), masked by the camera window
// image.
void layOutInHost(views::Layer& layer, double hostWidth) {
  layer.setFrame({0.1 * hostWidth, 0.1 * hostWidth, 0.8 * hostWidth, 0.8 * hostWidth});
  auto mask = views::Layer::make();
  mask->setFrame({0, 0, 0.8 * hostWidth, 0.8 * hostWidth});
  mask->setContents(gfx::Image::named(kMaskImageName));
  layer.setMask(mask);
}

}  // namespace

struct Glimmerfold_HeartRateBusiness::FrameReport {
  bool finger = false;
  HeartRateV2MeasurementState state = HeartRateV2MeasurementState::waitingForFinger;
  double progress = 0;
  bool stable = false;
  double bpm = 0;
  bool finish = false;
  double hrv = 0;
  double stress = 0;
  double sdnn = 0;
  double rmssd = 0;
};

Tavrillon_HeartRateV2CameraSelector::Tavrillon_HeartRateV2CameraSelector()
    : candidateDevices_([] {
        std::shared_ptr<camera::Device> wide, ultraWide, telephoto;
        const auto found =
            camera::DiscoverySession::discoverySession({camera::DeviceType::builtInWideAngleCamera,
                                                        camera::DeviceType::builtInUltraWideCamera,
                                                        camera::DeviceType::builtInTelephotoCamera},
                                                       camera::Position::back)
                .devices();
        for (const auto& device : found) {
          switch (device->deviceType()) {
            case camera::DeviceType::builtInWideAngleCamera:
              wide = device;
              break;
            case camera::DeviceType::builtInUltraWideCamera:
              ultraWide = device;
              break;
            case camera::DeviceType::builtInTelephotoCamera:
              telephoto = device;
              break;
          }
        }
        std::vector<std::shared_ptr<camera::Device>> candidates;
        for (const auto& device : {telephoto, ultraWide, wide}) {
          if (device) candidates.push_back(device);
        }
        return candidates;
      }()) {}

std::shared_ptr<camera::Device> Tavrillon_HeartRateV2CameraSelector::firstDevice() const {
  return candidateDevices_.empty() ? nullptr : candidateDevices_.front();
}

std::shared_ptr<camera::Device> Tavrillon_HeartRateV2CameraSelector::ultraWideDevice() const {
  if (candidateDevices_.size() == 3) return candidateDevices_[1];
  return firstDevice();
}

Glimmerfold_HeartRateBusiness::Glimmerfold_HeartRateBusiness(PassKey,
                                                             HeartRateV2CameraProfile profile)
    : cameraProfile_(profile),
      frameQueue_(core::DispatchQueue::make(kFrameQueueName)),
      sessionQueue_(core::DispatchQueue::make(kSessionQueueName)),
      sessionSettle_(
          core::SettleHooks::add([weak = std::weak_ptr<core::DispatchQueue>(sessionQueue_)] {
            if (auto queue = weak.lock()) queue->sync([] {});
          })) {}

std::shared_ptr<Glimmerfold_HeartRateBusiness> Glimmerfold_HeartRateBusiness::initWithView(
    const std::shared_ptr<views::View>& host, HeartRateV2CameraProfile profile) {
  auto business = std::make_shared<Glimmerfold_HeartRateBusiness>(PassKey{}, profile);
  business->configure(host);
  return business;
}

Glimmerfold_HeartRateBusiness::~Glimmerfold_HeartRateBusiness() {
  // A capture object let go while measuring must not leave the camera running or the torch on:
  // the stop is queued behind any start, and the queue finishes it as it goes.
  if (session_) {
    sessionQueue_->async([session = session_, input = videoInput_] {
      session->stopRunning();
      switchTorch(input, false);
    });
  }
  if (screenBrightnessRaisedForFrontCamera_) {
    const double original = originalScreenBrightness_;
    if (core::DispatchQueue::isMainThread()) {
      sys::ScreenBrightness::setBrightness(original);
    } else {
      core::DispatchQueue::main()->async(
          [original] { sys::ScreenBrightness::setBrightness(original); });
    }
  }
}

HeartRateV2CameraProfile
Glimmerfold_HeartRateBusiness::recommendedFrontCameraProfileForCurrentDevice() {
  return isiPhone17OrLater() ? HeartRateV2CameraProfile::frontValidation
                             : HeartRateV2CameraProfile::rearPreferred;
}

bool Glimmerfold_HeartRateBusiness::isiPhone17OrLater() {
  std::string identifier = sys::DeviceInfo::machine();
  if (isSimulatorMachine(identifier)) {
    if (auto simulated = sys::DeviceInfo::simulatorModelIdentifier()) identifier = *simulated;
  }
  constexpr std::string_view kPrefix = "iPhone";
  if (identifier.rfind(kPrefix, 0) != 0) return false;
  const std::optional<long long> generation =
      leadingInteger(std::string_view(identifier).substr(kPrefix.size()));
  return generation && *generation >= 18;
}

bool Glimmerfold_HeartRateBusiness::needUltraWideCamera() const {
  const std::string machine = sys::DeviceInfo::machine();
  return machine == "iPhone13,3" || machine == "iPhone14,2" || machine == "iPhone15,2";
}

Tavrillon_HeartRateV2Processor& Glimmerfold_HeartRateBusiness::processor() {
  if (!processor_) processor_ = std::make_unique<Tavrillon_HeartRateV2Processor>();
  return *processor_;
}

void Glimmerfold_HeartRateBusiness::configure(const std::shared_ptr<views::View>& host) {
  host_ = host;
  if (cameraProfile_ == HeartRateV2CameraProfile::frontValidation) {
    const auto fronts = camera::DiscoverySession::discoverySession(
                            {camera::DeviceType::builtInWideAngleCamera}, camera::Position::front)
                            .devices();
    if (!fronts.empty()) videoDevice_ = fronts.front();
    usesMultiCameraProfile_ = false;
    processor().configureForMultiCameraMeasurement(false);
  } else {
    cameraSelector_.emplace();
    usesMultiCameraProfile_ = cameraSelector_->candidateDevices().size() > 1;
    processor().configureForMultiCameraMeasurement(usesMultiCameraProfile_);
    videoDevice_ =
        needUltraWideCamera() ? cameraSelector_->ultraWideDevice() : cameraSelector_->firstDevice();
  }
  if (!videoDevice_) videoDevice_ = camera::CameraSystem::shared()->defaultVideoDevice();
  if (!videoDevice_) return;

  session_ = camera::CaptureSession::make();
  session_->setSessionPreset(camera::SessionPreset::cif352x288);
  const double hostWidth = host ? host->bounds().width() : 0;
  videoInput_ = camera::DeviceInput::make(videoDevice_);
  if (!videoInput_) {
    placeholder_ = views::Layer::make();
    placeholder_->setBackgroundColor(views::Color::black());
    layOutInHost(*placeholder_, hostWidth);
    if (host) host->layer().insertSublayer(placeholder_, 0);
    core::log(kCannotUseCameraLine);
    return;
  }
  session_->addInput(videoInput_);
  configurePreferredFrameRateForDevice(videoDevice_);

  frameOutput_ = camera::VideoDataOutput::make();
  frameOutput_->setPixelFormat(camera::PixelFormat::bgra32);
  frameOutput_->setAlwaysDiscardsLateVideoFrames(true);
  frameOutput_->setSampleBufferDelegate(weak_from_this(), frameQueue_);

  preview_ = camera::VideoPreviewLayer::make(session_);
  preview_->setVideoGravity(camera::VideoGravity::resizeAspectFill);
  preview_->setBackgroundColor(views::Color::black());
  layOutInHost(*preview_, hostWidth);
  if (host) host->layer().insertSublayer(preview_, 0);

  session_->addOutput(frameOutput_);
}

void Glimmerfold_HeartRateBusiness::configurePreferredFrameRateForDevice(
    const std::shared_ptr<camera::Device>& device) {
  if (!device) return;
  for (const camera::FrameRateRange& range : device->activeFormat().videoSupportedFrameRateRanges) {
    if (!(range.minFrameRate <= kPreferredFrameRate && kPreferredFrameRate <= range.maxFrameRate)) {
      continue;
    }
    // Only the first matching range is tried.
    if (device->lockForConfiguration()) {
      device->setActiveVideoMinFrameDuration(1.0 / kPreferredFrameRate);
      device->setActiveVideoMaxFrameDuration(1.0 / kPreferredFrameRate);
      device->unlockForConfiguration();
    }
    return;
  }
}

void Glimmerfold_HeartRateBusiness::viewDidAppear() {
  resetAlgorithm();
  startRunningSession();
  sys::IdleTimer::setDisabled(true);
}

void Glimmerfold_HeartRateBusiness::viewDidDisappear() {
  stopRunningSession();
  restoreScreenBrightnessIfNeeded();
  sys::IdleTimer::setDisabled(false);
}

void Glimmerfold_HeartRateBusiness::startRunningSession() {
  result_.reset();
  raiseScreenBrightnessForFrontCameraIfNeeded();
  const std::uint64_t generation = ++runGeneration_;
  if (session_) {
    sessionQueue_->async([session = session_] { session->startRunning(); });
  }
  std::weak_ptr<Glimmerfold_HeartRateBusiness> weak = weak_from_this();
  core::DispatchQueue::main()->asyncAfter(kTorchDelaySeconds, [weak, generation] {
    auto self = weak.lock();
    // A stop (or a newer start) since this start cancels its torch-on.
    if (!self || self->runGeneration_ != generation) return;
    self->startupLight(true);
    if (self->preview_) self->preview_->setHidden(false);
  });
}

void Glimmerfold_HeartRateBusiness::stopRunningSession() {
  ++runGeneration_;
  if (!session_) return;
  sessionQueue_->async([session = session_, input = videoInput_] {
    session->stopRunning();
    switchTorch(input, false);
  });
}

bool Glimmerfold_HeartRateBusiness::startupLight(bool on) {
  return switchTorch(videoInput_, on);
}

void Glimmerfold_HeartRateBusiness::raiseScreenBrightnessForFrontCameraIfNeeded() {
  if (cameraProfile_ != HeartRateV2CameraProfile::frontValidation) return;
  if (!core::DispatchQueue::isMainThread()) {
    std::weak_ptr<Glimmerfold_HeartRateBusiness> weak = weak_from_this();
    core::DispatchQueue::main()->async([weak] {
      if (auto self = weak.lock()) self->raiseScreenBrightnessForFrontCameraIfNeeded();
    });
    return;
  }
  if (screenBrightnessRaisedForFrontCamera_) return;
  originalScreenBrightness_ = sys::ScreenBrightness::brightness();
  screenBrightnessRaisedForFrontCamera_ = true;
  sys::ScreenBrightness::setBrightness(1.0);
}

void Glimmerfold_HeartRateBusiness::restoreScreenBrightnessIfNeeded() {
  if (!core::DispatchQueue::isMainThread()) {
    std::weak_ptr<Glimmerfold_HeartRateBusiness> weak = weak_from_this();
    core::DispatchQueue::main()->async([weak] {
      if (auto self = weak.lock()) self->restoreScreenBrightnessIfNeeded();
    });
    return;
  }
  if (!screenBrightnessRaisedForFrontCamera_) return;
  sys::ScreenBrightness::setBrightness(originalScreenBrightness_);
  screenBrightnessRaisedForFrontCamera_ = false;
}

void Glimmerfold_HeartRateBusiness::resetAlgorithm() {
  if (!frameQueue_->isCurrent()) {
    // Queued behind any frame step in progress, and ahead of the frames of a start that follows.
    std::weak_ptr<Glimmerfold_HeartRateBusiness> weak = weak_from_this();
    frameQueue_->async([weak] {
      if (auto self = weak.lock()) self->resetAlgorithm();
    });
    return;
  }
  processor().reset();
  measurementFinished_ = false;
  measurementFailed_ = false;
  waitingForRetryFingerRelease_ = false;
}

void Glimmerfold_HeartRateBusiness::captureOutput(camera::VideoDataOutput&,
                                                  const frames::VideoFrame& buffer) {
  Tavrillon_HeartRateV2Processor& p = processor();
  p.appendSampleBuffer(buffer);
  FrameReport frame;
  frame.finger = p.fingerCovered;
  // A failed attempt starts again, with empty buffers, once the finger has been lifted.
  if (waitingForRetryFingerRelease_ && !frame.finger) resetAlgorithm();
  frame.stable = p.hasStableResult;
  frame.finish = p.isFinalResultDetermined && !measurementFinished_;
  const bool fail =
      p.measurementState == HeartRateV2MeasurementState::failed && !measurementFailed_;
  frame.state = p.measurementState;
  frame.progress = p.measurementProgress;
  frame.bpm = p.bpm;
  if (frame.finish) {
    // All five values of the final reading come from this one frame.
    frame.hrv = p.hrv;
    frame.stress = p.stress;
    frame.sdnn = p.sdnn;
    frame.rmssd = p.rmssd;
    measurementFinished_ = true;
  }
  if (fail) {
    measurementFailed_ = true;
    waitingForRetryFingerRelease_ = true;
  }
  std::weak_ptr<Glimmerfold_HeartRateBusiness> weak = weak_from_this();
  core::DispatchQueue::main()->async([weak, frame] {
    if (auto self = weak.lock()) self->report(frame);
  });
}

void Glimmerfold_HeartRateBusiness::report(const FrameReport& frame) {
  if (auto listener = delegate_.lock()) {
    listener->heartRateFingerOn(frame.finger);
    listener->heartRateDidUpdateMeasurementState(frame.state, frame.progress);
    if (frame.stable) listener->heartRateDidUpdateWithResult(bpmText(frame.bpm));
  }
  if (frame.finish) {
    if (!result_) result_ = Tavrillon_HeartRateKit_Result::createResult();
    result_->markBPM(frame.bpm, frame.hrv, frame.stress, frame.sdnn, frame.rmssd);
    dismissWithResult(result_);
  }
}

void Glimmerfold_HeartRateBusiness::dismissWithResult(
    const std::shared_ptr<Tavrillon_HeartRateKit_Result>& result) {
  restoreScreenBrightnessIfNeeded();
  if (auto listener = delegate_.lock()) listener->heartRateDidFinishWithResult(result);
  stopRunningSession();
}

void Glimmerfold_HeartRateBusiness::stopAndDrain() {
  delegate_.reset();
  stopRunningSession();
  sessionQueue_->sync([] {});
  frameQueue_->sync([] {});
  restoreScreenBrightnessIfNeeded();
  // Its layers leave the host; the next capture object lays out its own.
  auto host = host_.lock();
  for (const std::shared_ptr<views::Layer>& layer :
       {std::shared_ptr<views::Layer>(preview_), placeholder_}) {
    if (layer && host && layer->superlayer().get() == &host->layer()) layer->removeFromSuperlayer();
  }
}

}  // namespace engine
