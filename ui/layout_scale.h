#pragma once

// The interface kit's design sizes are for a 402-point-wide screen and are divided by this
// factor (402 / screen width), as every screen does. Until the base screen's metrics are in
// place the kit assumes that 402-point screen.
inline double uiLayoutScale() {
  return 1.0;
}
