#pragma once

#include <memory>

#include "platform/views/responder.h"
#include "platform/views/types.h"

// What the gesture recognizers' files share: where a set of touches is, in window coordinates,
// and the root view they went down in.

namespace views {

inline Point centroidOf(const TouchSet& touches) {
  Point sum;
  for (const auto& t : touches) sum = sum + t->windowLocation();
  return touches.empty() ? sum : sum * (1.0 / double(touches.size()));
}

inline std::shared_ptr<View> rootOf(const TouchSet& touches) {
  for (const auto& t : touches)
    if (auto r = t->root_.lock()) return r;
  return nullptr;
}

}  // namespace views
