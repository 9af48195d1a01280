/*
 * Integer division quarters each side: 352 x 288 gives rows 72..216, columns 88..264.
 */
#include "frames/centre_region.h"

namespace frames {

CentreRegion centreRegionOf(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  return {height / 4, 3 * height / 4, width / 4, 3 * width / 4};
}

}  // namespace frames
