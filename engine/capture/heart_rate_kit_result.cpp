#include "engine/capture/heart_rate_kit_result.h"

namespace engine {

std::shared_ptr<Tavrillon_HeartRateKit_Result> Tavrillon_HeartRateKit_Result::createResult() {
  return std::make_shared<Tavrillon_HeartRateKit_Result>(core::Date::now());
}

Tavrillon_HeartRateKit_Result::Tavrillon_HeartRateKit_Result(core::Date start)
    : start_(start), end_(start) {}

void Tavrillon_HeartRateKit_Result::markBPM(double bpm, double hrv, double stress, double sdnn,
                                            double rmssd) {
  if (marked_) return;
  marked_ = true;
  end_ = core::Date::now();
  bpm_ = bpm;
  hrv_ = hrv;
  stress_ = stress;
  sdnn_ = sdnn;
  rmssd_ = rmssd;
}

}  // namespace engine
