#pragma once

#include <cstdint>
#include <string_view>

namespace sys {

enum class ImpactFeedbackStyle { light, medium, heavy, soft, rigid };
std::string_view nameOf(ImpactFeedbackStyle style);

// The phone's impact feedback generator. This host has no actuator, so an impact is counted and
// recorded with its style in the system journal (core::Journal::systemFile()); views that give
// taps can be checked through either. Main thread only.
class ImpactFeedbackGenerator {
 public:
  explicit ImpactFeedbackGenerator(ImpactFeedbackStyle style = ImpactFeedbackStyle::medium)
      : style_(style) {}

  ImpactFeedbackStyle style() const { return style_; }
  // Readies the actuator so that the next impact has no delay.
  void prepare() { prepared_ = true; }
  bool isPrepared() const { return prepared_; }
  void impactOccurred();
  std::int64_t impactCount() const { return impacts_; }

 private:
  ImpactFeedbackStyle style_;
  bool prepared_ = false;
  std::int64_t impacts_ = 0;
};

}  // namespace sys
