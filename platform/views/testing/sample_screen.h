#pragma once

#include <memory>

#include "platform/views/view.h"

namespace views::testing {

// A card-like screen that exercises most of the drawing: rounded cards with shadows, labels in
// several weights, an emoji, an SVG icon, a gradient ring with round caps, a button and a
// switch. Laid out with constraints inside `root` (sized like a phone screen). Used by the
// rendering tests and benchmarks.
struct SampleScreen {
  std::shared_ptr<View> header;
  std::shared_ptr<View> heartCard;
  std::shared_ptr<View> gaugeCard;
  std::shared_ptr<View> ring;  // a view holding the track and the gradient progress
  std::shared_ptr<View> button;
};

SampleScreen buildSampleScreen(const std::shared_ptr<View>& root);

}  // namespace views::testing
