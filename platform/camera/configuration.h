#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/camera/synthetic_source.h"
#include "platform/camera/types.h"

namespace camera {

// One camera of a phone.
struct LensDescription {
  Position position = Position::back;
  DeviceType type = DeviceType::builtInWideAngleCamera;
  bool hasTorch = false;
  std::vector<FrameRateRange> frameRateRanges{{1, 60}};
};

// The phone the desktop stands in for: its cameras in the order discovery lists them, and its
// model identifier (what a simulator of that phone puts in SIMULATOR_MODEL_IDENTIFIER).
struct DeviceProfile {
  std::string name;
  std::vector<LensDescription> lenses;
  std::string modelIdentifier;
};

// "single" (one rear lens), "dual" (wide and ultra-wide), "triple" (wide, ultra-wide and
// telephoto), "front" (a front camera only); each also has a front camera except "front".
const std::vector<DeviceProfile>& builtInDeviceProfiles();
inline constexpr std::string_view kDefaultDeviceProfile = "single";
// "NAME" or "NAME:MODEL" (the model identifier replaced, e.g. "triple:iPhone18,1").
std::optional<DeviceProfile> parseDeviceProfile(std::string_view text, std::string& error);

// What feeds the cameras.
struct BackendChoice {
  enum class Kind { synthetic, colourMeans, y4m, v4l2 };
  Kind kind = Kind::synthetic;
  SyntheticSignal synthetic;
  // The recording, or the V4L2 node; empty for V4L2 means the first capture node found.
  std::string path;
};

// "synthetic[:BPM][,noise=N][,intervals=MS/MS/...][,seed=N]", "csv:PATH", "y4m:PATH",
// "v4l2[:DEVICE]".
std::optional<BackendChoice> parseBackend(std::string_view text, std::string& error);

// The camera hardware of the run, as the shell's --camera and --device fill it.
struct Configuration {
  BackendChoice camera;
  DeviceProfile device;

  Configuration();
  // Empty texts keep the defaults (the synthetic fingertip on the default phone).
  static std::optional<Configuration> fromArguments(std::string_view cameraArgument,
                                                    std::string_view deviceArgument,
                                                    std::string& error);
};

// Puts the profile's model identifier into SIMULATOR_MODEL_IDENTIFIER, where the program reads
// the phone model on a simulator. Changes the process environment: call it at start-up, before
// other threads run. With `overwrite` false a value already there is kept.
void exportSimulatedModel(const DeviceProfile& profile, bool overwrite = true);

}  // namespace camera
