#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frames/synthetic_fingertip.h"
#include "platform/camera/frame_source.h"

namespace camera {

// The pulse the synthetic fingertip shows.
struct SyntheticSignal {
  double bpm = 72;
  // Beat intervals in ms taken in turn instead of the steady rate, when not empty.
  std::vector<double> intervalsMs;
  // White noise on each colour mean, in colour units.
  double noise = 0;
  std::uint64_t seed = 1;
};

// A fingertip on a lit lens: while the finger is on, every frame's centre carries the pulse of
// the signal; otherwise the camera sees a dim grey room. Frames come on a grid of whole
// nanoseconds at the stream's frame duration, as a capture clock stamps them.
class SyntheticFingertipSource final : public PacedSource {
 public:
  explicit SyntheticFingertipSource(SyntheticSignal signal = {});
  ~SyntheticFingertipSource() override;

  bool open(std::string&) override { return true; }

  void setFingerOn(bool on);
  bool isFingerOn() const;
  // Takes effect from the next frame; the beats start again there.
  void setSignal(SyntheticSignal signal);
  SyntheticSignal signal() const;

 protected:
  double beginStream(double now, const StreamSettings& settings) override;
  Step frameDue(double due, double now) override;

 private:
  mutable std::mutex mutex_;  // the finger and the signal, set from any thread
  bool fingerOn_ = false;
  SyntheticSignal signal_;
  bool signalChanged_ = false;

  // Touched only by the stream's steps.
  std::optional<frames::SyntheticFingertipSignal> generator_;
  StreamSettings settings_;
  std::int64_t originNs_ = 0;
  std::int64_t frameNs_ = 0;
  std::int64_t index_ = 0;
  double lastTime_ = 0;
};

}  // namespace camera
