#pragma once

#include <memory>

#include "platform/core/date.h"

namespace engine {

// The final reading of one measurement. `bpm`, `hrv` and `stress` may be set directly; `sdnn` and
// `rmssd` only by marking, which happens once.
class Tavrillon_HeartRateKit_Result {
 public:
  // start = end = now, all values 0, not marked.
  static std::shared_ptr<Tavrillon_HeartRateKit_Result> createResult();
  // initWithStart:
  explicit Tavrillon_HeartRateKit_Result(core::Date start);

  // The first call sets end = now and stores the five values; later calls change nothing.
  void markBPM(double bpm, double hrv, double stress, double sdnn, double rmssd);

  core::Date start() const { return start_; }
  core::Date end() const { return end_; }
  double bpm() const { return bpm_; }
  void setBpm(double bpm) { bpm_ = bpm; }
  // Heart-rate variability in ms; the engine gives the RMSSD here.
  double hrv() const { return hrv_; }
  void setHrv(double hrv) { hrv_ = hrv; }
  double stress() const { return stress_; }
  void setStress(double stress) { stress_ = stress; }
  double sdnn() const { return sdnn_; }
  double rmssd() const { return rmssd_; }

 private:
  core::Date start_;
  core::Date end_;
  double bpm_ = 0;
  double hrv_ = 0;
  double stress_ = 0;
  double sdnn_ = 0;
  double rmssd_ = 0;
  bool marked_ = false;
};

}  // namespace engine
