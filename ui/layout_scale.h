#pragma once

#include "basics/screen_metrics.h"

// The base screen's layoutScale under the name the interface kit first used for it; new code
// calls layoutScale() itself.
inline double uiLayoutScale() {
  return layoutScale();
}
