/*
 * Builds the cameras of a run and hands them out. CameraSystem::make turns the chosen back-end
 * into one frame source and creates a Device for each lens of the profile, all sharing that
 * source. One process-wide system sits behind a mutex; configure replaces it, and DiscoverySession
 * picks devices from it. Each Device guards its torch mode, frame durations and lock count with
 * its own mutex, and refuses changes to the first two while the count is zero.
 */
#include "platform/camera/device.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/camera/recorded_source.h"
#include "platform/camera/v4l2_source.h"

namespace camera {

namespace {

std::string nameFor(const LensDescription& lens) {
  if (lens.position == Position::front) return "Front Camera";
  switch (lens.type) {
    case DeviceType::builtInUltraWideCamera:
      return "Back Ultra Wide Camera";
    case DeviceType::builtInTelephotoCamera:
      return "Back Telephoto Camera";
    case DeviceType::builtInWideAngleCamera:
      break;
  }
  return "Back Camera";
}

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

// Callers hold sharedMutex for as long as they use the returned reference.
std::shared_ptr<CameraSystem>& sharedSystem() {
  static std::shared_ptr<CameraSystem> system;
  return system;
}

}  // namespace

// The members set here are const, which is why their getters take no mutex. formats_ gets exactly
// one entry, so activeFormat can take the front without a check.
Device::Device(std::string uniqueID, const LensDescription& lens,
               std::shared_ptr<FrameSource> source)
    : uniqueID_(std::move(uniqueID)),
      name_(nameFor(lens)),
      position_(lens.position),
      type_(lens.type),
      hasTorch_(lens.hasTorch),
      formats_{Format{1920, 1080, lens.frameRateRanges}},
      source_(std::move(source)) {}

// Off counts as supported even without a torch, yet setTorchMode still answers false on such a
// camera.
bool Device::isTorchModeSupported(TorchMode mode) const {
  return hasTorch_ || mode == TorchMode::off;
}

TorchMode Device::torchMode() const {
  std::lock_guard lock(mutex_);
  return torchMode_;
}

bool Device::setTorchMode(TorchMode mode) {
  std::lock_guard lock(mutex_);
  if (locks_ == 0 || !hasTorch_) return false;
  if (mode == torchMode_) return true;
  // The flash is switched before the mode is recorded, so a refusal leaves torchMode_ as it was.
  // When the source has no torch of its own, only the mode changes.
  if (source_ && source_->hasTorch() && !source_->setTorch(mode != TorchMode::off)) return false;
  torchMode_ = mode;
  return true;
}

// Locks are counted, not owned: two calls need two unlocks, and while the count is above zero a
// change from any caller is accepted.
bool Device::lockForConfiguration(std::string* error) {
  std::lock_guard lock(mutex_);
  if (lockRefused_) {
    if (error) *error = "the camera is in use by another application";
    return false;
  }
  ++locks_;
  return true;
}

void Device::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  // A surplus unlock is ignored; a negative count would make the next lock appear not to be held.
  if (locks_ > 0) --locks_;
}

bool Device::isLockedForConfiguration() const {
  std::lock_guard lock(mutex_);
  return locks_ > 0;
}

double Device::activeVideoMinFrameDuration() const {
  std::lock_guard lock(mutex_);
  return minFrameDuration_;
}

double Device::activeVideoMaxFrameDuration() const {
  std::lock_guard lock(mutex_);
  return maxFrameDuration_;
}

// Takes no mutex, since the setters call it with mutex_ already held and std::mutex cannot be
// locked twice by one thread; it reads only the const formats. The negated comparison also turns
// away NaN.
bool Device::durationAllowed(double seconds) const {
  if (!(seconds > 0)) return false;
  // A hundredth of a percent of slack: 1/30 s is not exact in binary.
  const double tolerance = seconds * 1e-4;
  return std::any_of(activeFormat().videoSupportedFrameRateRanges.begin(),
                     activeFormat().videoSupportedFrameRateRanges.end(),
                     [&](const FrameRateRange& range) {
                       // With a lower bound of 1/30 s, 0.033331 passes because the slack lifts it
                       // to about 0.0333343, while 0.0333 reaches only about 0.0333033 and fails.
                       return seconds + tolerance >= range.minFrameDuration() &&
                              seconds - tolerance <= range.maxFrameDuration();
                     });
}

bool Device::setActiveVideoMinFrameDuration(double seconds) {
  std::lock_guard lock(mutex_);
  if (locks_ == 0 || !durationAllowed(seconds)) return false;
  minFrameDuration_ = seconds;
  return true;
}

bool Device::setActiveVideoMaxFrameDuration(double seconds) {
  std::lock_guard lock(mutex_);
  if (locks_ == 0 || !durationAllowed(seconds)) return false;
  maxFrameDuration_ = seconds;
  return true;
}

// Affects new locks only; one already held stays counted and still permits changes.
void Device::setConfigurationLockRefused(bool refused) {
  std::lock_guard lock(mutex_);
  lockRefused_ = refused;
}

// The result is never null: a V4L2 choice without a usable node gives a system with no devices.
std::shared_ptr<CameraSystem> CameraSystem::make(const Configuration& configuration) {
  auto system = std::make_shared<CameraSystem>();
  system->configuration_ = configuration;
  std::shared_ptr<FrameSource> source;
  // Stays true for synthetic and recorded input, so the profile alone decides which lenses have a
  // torch. For V4L2 the real camera must have one too.
  bool flash = true;
  switch (configuration.camera.kind) {
    case BackendChoice::Kind::synthetic:
      system->synthetic_ =
          std::make_shared<SyntheticFingertipSource>(configuration.camera.synthetic);
      source = system->synthetic_;
      break;
    case BackendChoice::Kind::colourMeans:
      source = std::make_shared<RecordedSource>(RecordedSource::Kind::colourMeans,
                                                configuration.camera.path);
      break;
    case BackendChoice::Kind::y4m:
      source =
          std::make_shared<RecordedSource>(RecordedSource::Kind::y4m, configuration.camera.path);
      break;
    case BackendChoice::Kind::v4l2: {
      std::string node = configuration.camera.path;
      if (node.empty()) {
        const std::vector<std::string> nodes = V4l2Source::captureNodes();
        if (!nodes.empty()) node = nodes.front();
      } else if (!V4l2Source::isCaptureNode(node)) {
        node.clear();
      }
      if (node.empty()) return system;  // no camera at all
      auto v4l2 = std::make_shared<V4l2Source>(node);
      // Read before the move below, which leaves v4l2 null.
      flash = v4l2->hasTorch();
      source = std::move(v4l2);
      break;
    }
  }
  int index = 0;
  for (const LensDescription& lens : configuration.device.lenses) {
    LensDescription described = lens;
    described.hasTorch = lens.hasTorch && flash;
    if (configuration.camera.kind == BackendChoice::Kind::v4l2) {
      described.frameRateRanges = source->frameRateRanges();
    }
    // The running index keeps IDs distinct even if a profile lists two lenses with the same
    // position and type.
    system->devices_.push_back(std::make_shared<Device>("camera-" + std::to_string(index++) + "-" +
                                                            std::string(nameOf(lens.position)) +
                                                            "-" + std::string(nameOf(lens.type)),
                                                        described, source));
  }
  return system;
}

std::shared_ptr<CameraSystem> CameraSystem::shared() {
  std::lock_guard lock(sharedMutex());
  // The mutex is held while the default is made, so two first callers get the same system. An
  // empty slot, also after setShared(nullptr), is filled here.
  if (!sharedSystem()) sharedSystem() = make(Configuration());
  return sharedSystem();
}

void CameraSystem::setShared(std::shared_ptr<CameraSystem> system) {
  // Declared outside the locked block so that the old system is released after the mutex. Its
  // release may destroy devices and sources, which should not happen while other callers of
  // shared() wait.
  std::shared_ptr<CameraSystem> old;
  {
    std::lock_guard lock(sharedMutex());
    old = std::exchange(sharedSystem(), std::move(system));
  }
}

// With the "front" profile both loops find nothing and the front camera is returned; without
// devices the result is null.
std::shared_ptr<Device> CameraSystem::defaultVideoDevice() const {
  for (const auto& device : devices_) {
    if (device->position() == Position::back &&
        device->deviceType() == DeviceType::builtInWideAngleCamera) {
      return device;
    }
  }
  for (const auto& device : devices_) {
    if (device->position() == Position::back) return device;
  }
  return devices_.empty() ? nullptr : devices_.front();
}

void CameraSystem::setFingerOn(bool on) {
  if (synthetic_) synthetic_->setFingerOn(on);
}

bool CameraSystem::isFingerOn() const {
  return synthetic_ && synthetic_->isFingerOn();
}

void CameraSystem::setSyntheticSignal(SyntheticSignal signal) {
  if (synthetic_) synthetic_->setSignal(std::move(signal));
}

// Devices handed out earlier keep their old source and do not move to the new system.
void configure(const Configuration& configuration) {
  CameraSystem::setShared(CameraSystem::make(configuration));
}

// Results follow the system's order, not that of `types`, and an empty `types` matches nothing.
// The session shares ownership of its devices, so they outlive a later configure.
DiscoverySession DiscoverySession::discoverySession(const std::vector<DeviceType>& types,
                                                    Position position) {
  DiscoverySession session;
  for (const auto& device : CameraSystem::shared()->devices()) {
    if (position != Position::unspecified && device->position() != position) continue;
    if (std::find(types.begin(), types.end(), device->deviceType()) == types.end()) continue;
    session.devices_.push_back(device);
  }
  return session;
}

}  // namespace camera
