#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/camera/configuration.h"
#include "platform/camera/frame_source.h"
#include "platform/camera/synthetic_source.h"
#include "platform/camera/types.h"

namespace camera {

// One camera of the phone. Configuration (torch, frame durations) needs the configuration lock;
// a change without it is refused. Thread-safe.
class Device {
 public:
  Device(std::string uniqueID, const LensDescription& lens, std::shared_ptr<FrameSource> source);

  const std::string& uniqueID() const { return uniqueID_; }
  const std::string& localizedName() const { return name_; }
  Position position() const { return position_; }
  DeviceType deviceType() const { return type_; }

  bool hasTorch() const { return hasTorch_; }
  bool isTorchModeSupported(TorchMode mode) const;
  TorchMode torchMode() const;
  bool isTorchActive() const { return torchMode() == TorchMode::on; }
  // False, and nothing changes, without the lock, without a torch, or when the flash refuses.
  bool setTorchMode(TorchMode mode);

  // Fails while another application holds the camera (see setConfigurationLockRefused).
  bool lockForConfiguration(std::string* error = nullptr);
  void unlockForConfiguration();
  bool isLockedForConfiguration() const;

  const std::vector<Format>& formats() const { return formats_; }
  const Format& activeFormat() const { return formats_.front(); }
  double activeVideoMinFrameDuration() const;
  double activeVideoMaxFrameDuration() const;
  // Under the lock, and only to a duration one of the active format's ranges allows.
  bool setActiveVideoMinFrameDuration(double seconds);
  bool setActiveVideoMaxFrameDuration(double seconds);

  const std::shared_ptr<FrameSource>& source() const { return source_; }

  // Stands for another application holding the camera: every lock fails while set.
  void setConfigurationLockRefused(bool refused);

 private:
  bool durationAllowed(double seconds) const;

  const std::string uniqueID_;
  const std::string name_;
  const Position position_;
  const DeviceType type_;
  const bool hasTorch_;
  const std::vector<Format> formats_;
  const std::shared_ptr<FrameSource> source_;

  mutable std::mutex mutex_;
  TorchMode torchMode_ = TorchMode::off;
  int locks_ = 0;
  bool lockRefused_ = false;
  double minFrameDuration_ = 1.0 / 30;
  double maxFrameDuration_ = 1.0 / 30;
};

// The cameras of the run, made from a configuration: the profile's lenses, all fed by its
// back-end. Reached through shared(); tests and the shell install their own.
class CameraSystem {
 public:
  static std::shared_ptr<CameraSystem> make(const Configuration& configuration);
  // Made from the default configuration on first use.
  static std::shared_ptr<CameraSystem> shared();
  // Nothing puts the default back on the next shared().
  static void setShared(std::shared_ptr<CameraSystem> system);

  const Configuration& configuration() const { return configuration_; }
  // In the profile's order; empty when the back-end has no camera (no V4L2 node).
  const std::vector<std::shared_ptr<Device>>& devices() const { return devices_; }
  // The rear wide-angle camera, else the first rear one, else the first of all.
  std::shared_ptr<Device> defaultVideoDevice() const;

  // The synthetic fingertip's controls; nothing for the other back-ends.
  void setFingerOn(bool on);
  bool isFingerOn() const;
  void setSyntheticSignal(SyntheticSignal signal);
  const std::shared_ptr<SyntheticFingertipSource>& syntheticSource() const { return synthetic_; }

 private:
  Configuration configuration_;
  std::vector<std::shared_ptr<Device>> devices_;
  std::shared_ptr<SyntheticFingertipSource> synthetic_;
};

// Installs a camera system made from the configuration as the shared one.
void configure(const Configuration& configuration);

// The cameras of the given types at a position (unspecified: any), as the system lists them.
class DiscoverySession {
 public:
  static DiscoverySession discoverySession(const std::vector<DeviceType>& types, Position position);
  const std::vector<std::shared_ptr<Device>>& devices() const { return devices_; }

 private:
  std::vector<std::shared_ptr<Device>> devices_;
};

}  // namespace camera
