#pragma once

#include <functional>

#include "platform/views/types.h"

namespace views {

// The phone's screen, as the current device profile describes it. Geometry is read from the
// profile on every call, so a host that picks the profile at start-up is seen everywhere.
class Screen {
 public:
  static Screen& main();

  // Portrait bounds in points, origin (0, 0).
  Rect bounds() const;
  // Pixels a point.
  double scale() const;
  // Bounds in pixels.
  Rect nativeBounds() const;
  // The parts of the screen the notch, the status bar and the home indicator cover.
  EdgeInsets safeAreaInsets() const;
  double statusBarHeight() const;

  // 0 to 1. Values outside are clamped; a value that is not a number is ignored.
  double brightness() const;
  void setBrightness(double value);

  // Where the brightness is kept. By default the screen keeps it itself; a host that has a
  // system-wide brightness (the one the application's other layers read) hands its accessors
  // here, so both see one value. Null functions restore the screen's own store.
  static void setBrightnessStore(std::function<double()> get, std::function<void(double)> set);

 private:
  Screen() = default;
};

}  // namespace views
