#include "platform/system/haptics.h"

#include <string>

#include "platform/core/journal.h"

namespace sys {

std::string_view nameOf(ImpactFeedbackStyle style) {
  switch (style) {
    case ImpactFeedbackStyle::light:
      return "light";
    case ImpactFeedbackStyle::medium:
      return "medium";
    case ImpactFeedbackStyle::heavy:
      return "heavy";
    case ImpactFeedbackStyle::soft:
      return "soft";
    case ImpactFeedbackStyle::rigid:
      return "rigid";
  }
  return "medium";
}

void ImpactFeedbackGenerator::impactOccurred() {
  ++impacts_;
  core::Journal::recordSystem("impactOccurred", {{"style", std::string(nameOf(style_))}});
}

}  // namespace sys
