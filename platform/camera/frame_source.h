#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frames/video_frame.h"
#include "platform/camera/types.h"

namespace core {
class Timer;
}

namespace camera {

// Where frames go once a stream runs. Called on the source's own thread, one frame at a time.
using FrameSink = std::function<void(frames::VideoFrame&&)>;

struct StreamSettings {
  FrameSize size;
  double frameDuration = 1.0 / 30;  // seconds a frame
};

// What feeds a camera device: a synthetic fingertip, a recording or a V4L2 camera. The lenses of
// one phone share a source (they look at the same finger).
class FrameSource {
 public:
  virtual ~FrameSource() = default;

  // Whether the source can deliver at all (the file reads, the camera opens); false with a
  // reason. A device input cannot be made when this fails.
  virtual bool open(std::string& error) = 0;
  // Delivers frames of the settings' size to `sink` until stopStreaming; false with a reason
  // when the stream cannot start.
  virtual bool startStreaming(const StreamSettings& settings, FrameSink sink,
                              std::string& error) = 0;
  // Blocks until the sink is no longer called.
  virtual void stopStreaming() = 0;

  virtual bool hasTorch() const { return false; }
  // Switches a real flash; false when the source has none or the switch failed.
  virtual bool setTorch(bool on) {
    (void)on;
    return false;
  }
  // The frame rates the source can run at.
  virtual std::vector<FrameRateRange> frameRateRanges() const { return {{1, 60}}; }
};

// Fires a tick at due times the tick itself chooses, on the current clock: under a virtual clock
// on the main run loop (so tests decide when frames come), under the real clock on a thread of
// its own (so frames never wait for a busy main thread).
class Pacer {
 public:
  // Given the due time it was scheduled for, a tick answers the next due time, or none to end.
  using Tick = std::function<std::optional<double>(double due)>;

  Pacer() = default;
  ~Pacer();
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  void start(double firstDue, Tick tick);
  // After it returns no tick runs, unless stop() was called from inside the tick.
  void stop();

 public:
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// A source that makes each frame when its time comes: the synthetic fingertip and the recordings.
// Subclasses stop the stream in their destructors, before their own members go.
class PacedSource : public FrameSource {
 public:
  bool startStreaming(const StreamSettings& settings, FrameSink sink, std::string& error) override;
  void stopStreaming() override;

 protected:
  // The due time of the first frame of a stream starting at `now`.
  virtual double beginStream(double now, const StreamSettings& settings) = 0;
  // The frame due at `due` (none to skip), and the due time of the next one (none to end).
  struct Step {
    std::optional<frames::VideoFrame> frame;
    std::optional<double> next;
  };
  virtual Step frameDue(double due, double now) = 0;

 protected:
  // Held around beginStream and frameDue; take it to change what the steps read.
  std::mutex& stepMutex() { return stepMutex_; }

 private:
  std::mutex streamMutex_;  // start and stop of a stream
  std::mutex stepMutex_;
  Pacer pacer_;
};

}  // namespace camera
