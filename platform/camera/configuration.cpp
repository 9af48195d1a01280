/*
 * Turns the camera and device texts of a run into a Configuration. Configuration::fromArguments
 * starts from the defaults and hands each non-empty text to parseBackend or parseDeviceProfile;
 * parseBackend passes what follows "synthetic:" on to parseSynthetic. A text that cannot be used
 * gives an empty optional and a message in `error`, which success leaves untouched. Files and
 * camera nodes are not opened here, so a wrong path passes. exportSimulatedModel is a separate
 * step that publishes the chosen model to the process environment.
 */
#include "platform/camera/configuration.h"

#include <stdlib.h>

#include <charconv>
#include <cmath>

namespace camera {

namespace {

const LensDescription kRearWide{Position::back, DeviceType::builtInWideAngleCamera, true};
const LensDescription kRearUltraWide{Position::back, DeviceType::builtInUltraWideCamera, true};
const LensDescription kRearTelephoto{Position::back, DeviceType::builtInTelephotoCamera, true};
const LensDescription kFront{Position::front, DeviceType::builtInWideAngleCamera, false};

// Accepts the text only when the whole of it is one finite number. from_chars stops at the first
// character it cannot use, so "72x" is caught by the end check, and "inf" and "nan", which it does
// parse, by isfinite. `value` may have changed even when the answer is false.
bool parseDouble(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// Keeps empty pieces: "800//820" gives three parts and an empty text gives one. The parts are
// views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Reads comma-separated options, where the first may be a bare rate: "72,noise=2" sets bpm to 72
// and noise to 2. "noise=2,72" is refused, and so is a trailing comma, which leaves an empty
// second part. When a key is repeated, the last one wins.
std::optional<SyntheticSignal> parseSynthetic(std::string_view options, std::string& error) {
  SyntheticSignal signal;
  // Without this return, split would give one empty part, which would be taken for a rate and
  // refused.
  if (options.empty()) return signal;
  const std::vector<std::string_view> parts = split(options, ',');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const std::size_t equals = part.find('=');
    const std::string_view key = equals == std::string_view::npos ? "bpm" : part.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? part : part.substr(equals + 1);
    if (equals == std::string_view::npos && i != 0) {
      error = "synthetic options are KEY=VALUE after the rate";
      return std::nullopt;
    }
    double number = 0;
    if (key == "bpm") {
      if (!parseDouble(value, number) || number < 0 || number > 400) {
        error = "synthetic rate wants beats a minute, 0 to 400";
        return std::nullopt;
      }
      signal.bpm = number;
    } else if (key == "noise") {
      if (!parseDouble(value, number) || number < 0) {
        error = "synthetic noise wants a non-negative number";
        return std::nullopt;
      }
      signal.noise = number;
    } else if (key == "seed") {
      // Every whole number up to 1e15 is exact in a double, so the seed survives the cast
      // unchanged.
      if (!parseDouble(value, number) || number < 0 || number != std::floor(number) ||
          number > 1e15) {
        error = "synthetic seed wants a whole number";
        return std::nullopt;
      }
      signal.seed = static_cast<std::uint64_t>(number);
    } else if (key == "intervals") {
      // The listed intervals replace earlier ones rather than extend them.
      signal.intervalsMs.clear();
      for (std::string_view interval : split(value, '/')) {
        if (!parseDouble(interval, number) || number < 200 || number > 3000) {
          error = "synthetic intervals want milliseconds from 200 to 3000, separated by /";
          return std::nullopt;
        }
        signal.intervalsMs.push_back(number);
      }
    } else {
      error = "unknown synthetic option " + std::string(key);
      return std::nullopt;
    }
  }
  return signal;
}

}  // namespace

const std::vector<DeviceProfile>& builtInDeviceProfiles() {
  static const std::vector<DeviceProfile> profiles = {
      {"single", {kRearWide, kFront}, "iPhone14,6"},
      {"dual", {kRearWide, kRearUltraWide, kFront}, "iPhone14,7"},
      {"triple", {kRearWide, kRearUltraWide, kRearTelephoto, kFront}, "iPhone15,3"},
      {"front", {kFront}, "iPhone14,6"},
  };
  return profiles;
}

// Splits at the first colon; without one, substr takes the whole text as the name. The model goes
// into a copy of the built-in profile and is not checked against a list.
std::optional<DeviceProfile> parseDeviceProfile(std::string_view text, std::string& error) {
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  for (const DeviceProfile& profile : builtInDeviceProfiles()) {
    if (profile.name != name) continue;
    DeviceProfile chosen = profile;
    if (colon != std::string_view::npos) {
      const std::string_view model = text.substr(colon + 1);
      if (model.empty()) {
        error = "a model identifier after the colon, e.g. triple:iPhone18,1";
        return std::nullopt;
      }
      chosen.modelIdentifier = std::string(model);
    }
    return chosen;
  }
  error = "unknown device profile " + std::string(name) + " (single, dual, triple or front)";
  return std::nullopt;
}

// Splits at the first colon only, so a path may hold more of them: "csv:/tmp/a:b.csv" gives the
// path "/tmp/a:b.csv".
std::optional<BackendChoice> parseBackend(std::string_view text, std::string& error) {
  const std::size_t colon = text.find(':');
  const std::string_view scheme = text.substr(0, colon);
  const std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  BackendChoice backend;
  if (scheme == "synthetic") {
    std::optional<SyntheticSignal> signal = parseSynthetic(rest, error);
    if (!signal) return std::nullopt;
    backend.kind = BackendChoice::Kind::synthetic;
    backend.synthetic = std::move(*signal);
    return backend;
  }
  if (scheme == "csv" || scheme == "y4m") {
    if (rest.empty()) {
      error = std::string(scheme) + " wants a file: " + std::string(scheme) + ":PATH";
      return std::nullopt;
    }
    backend.kind = scheme == "csv" ? BackendChoice::Kind::colourMeans : BackendChoice::Kind::y4m;
    backend.path = std::string(rest);
    return backend;
  }
  // An empty path is allowed here, unlike for the recordings, because the camera node can be
  // picked later.
  if (scheme == "v4l2") {
    backend.kind = BackendChoice::Kind::v4l2;
    backend.path = std::string(rest);
    return backend;
  }
  error = "unknown camera " + std::string(scheme) + " (synthetic, csv, y4m or v4l2)";
  return std::nullopt;
}

Configuration::Configuration() {
  std::string unused;
  // The dereference relies on kDefaultDeviceProfile naming a built-in profile; change the two
  // together.
  device = *parseDeviceProfile(kDefaultDeviceProfile, unused);
}

// The camera text is parsed first, so when both texts are bad the message is about the camera.
std::optional<Configuration> Configuration::fromArguments(std::string_view cameraArgument,
                                                          std::string_view deviceArgument,
                                                          std::string& error) {
  Configuration configuration;
  if (!cameraArgument.empty()) {
    std::optional<BackendChoice> backend = parseBackend(cameraArgument, error);
    if (!backend) return std::nullopt;
    configuration.camera = std::move(*backend);
  }
  if (!deviceArgument.empty()) {
    std::optional<DeviceProfile> profile = parseDeviceProfile(deviceArgument, error);
    if (!profile) return std::nullopt;
    configuration.device = std::move(*profile);
  }
  return configuration;
}

void exportSimulatedModel(const DeviceProfile& profile, bool overwrite) {
  if (profile.modelIdentifier.empty()) return;
  ::setenv("SIMULATOR_MODEL_IDENTIFIER", profile.modelIdentifier.c_str(), overwrite ? 1 : 0);
}

}  // namespace camera
