#pragma once

namespace sys {

// The brightness of the phone's screen, 0 to 1. The desktop has no panel to dim: the value is
// kept for the program (and a window host that wants to show it), and starts at the level a
// phone is typically left at. Safe from any thread; the phone's own setter belongs on the main
// thread and callers keep to that.
class ScreenBrightness {
 public:
  static constexpr double kDefault = 0.5;

  static double brightness();
  // Clamped to 0..1; a value that is not a number is ignored.
  static void setBrightness(double value);
  // Back to kDefault (for tests).
  static void reset();
};

}  // namespace sys
