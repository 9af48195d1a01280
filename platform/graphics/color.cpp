#include "platform/graphics/color.h"

#include <cmath>
#include <cstdio>

namespace gfx {

std::string Color::describe() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%.2f)", static_cast<int>(std::lround(r * 255)),
                static_cast<int>(std::lround(g * 255)), static_cast<int>(std::lround(b * 255)), a);
  return buf;
}

}  // namespace gfx
