#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/views/types.h"

namespace views {

enum class UserInterfaceIdiom { phone, pad };

// The phone the desktop stands in for. One profile feeds everything that depends on the
// hardware: the screen (size, scale, safe area, status bar), the model identifier the system
// layer reports, the lens set the camera layer builds, and the preferred languages.
struct DeviceProfile {
  std::string name;
  // Portrait, in points.
  Size screenSize;
  // Pixels a point.
  double scale = 3;
  EdgeInsets safeAreaInsets;
  double statusBarHeight = 0;
  UserInterfaceIdiom idiom = UserInterfaceIdiom::phone;
  // What the phone's uname reports ("iPhone17,1").
  std::string modelIdentifier;
  // The camera layer's lens set: "single", "dual", "triple" or "front".
  std::string lensSet;
  // Preferred languages as BCP 47 tags; empty leaves the environment's.
  std::vector<std::string> languages;

  Rect screenBounds() const { return {{0, 0}, screenSize}; }

  // "notch" (the default: 402 x 874 at 3x with a notch) and "classic" (375 x 667 at 2x, no
  // notch).
  static const std::vector<DeviceProfile>& builtIn();
  static constexpr std::string_view kDefaultName = "notch";

  // "NAME" optionally followed by ":model=ID", ":lenses=SET" and ":lang=TAG[,TAG...]" in any
  // order, e.g. "classic:lang=de,en:model=iPhone12,8". nullopt with `error` set for an unknown
  // name or a malformed option.
  static std::optional<DeviceProfile> parse(std::string_view text, std::string& error);

  // The profile of the run: the default until the host sets another (at start-up, before other
  // threads read it).
  static const DeviceProfile& current();
  static void setCurrent(DeviceProfile profile);
  // Back to the default profile (for tests).
  static void resetCurrent();
};

}  // namespace views
