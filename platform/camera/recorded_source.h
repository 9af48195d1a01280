#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frames/recorded_input.h"
#include "platform/camera/frame_source.h"

namespace camera {

// A recording played as a camera: a colour-means CSV (time,R,G,B in milliseconds) or a YUV4MPEG2
// video. Each stream plays it from the start in real time and loops; presentation times never go
// back, across loops and restarts, and on the first pass they are the recording's own times.
class RecordedSource final : public PacedSource {
 public:
  enum class Kind { colourMeans, y4m };

  RecordedSource(Kind kind, std::string path);
  ~RecordedSource() override;

  bool open(std::string& error) override;

 protected:
  double beginStream(double now, const StreamSettings& settings) override;
  Step frameDue(double due, double now) override;

 private:
  struct Item {
    double time = 0;                          // in the recording
    std::optional<frames::VideoFrame> frame;  // video only
  };
  // The item at the cursor, reading the video as needed; none when the recording is unusable.
  bool loadCurrent();
  void advance();
  double dueOfCurrent() const;

  const Kind kind_;
  const std::string path_;
  bool opened_ = false;

  std::vector<frames::ColourMeanRow> rows_;
  std::optional<frames::Y4MReader> video_;
  double videoFrameDuration_ = 1.0 / 30;

  StreamSettings settings_;
  std::size_t index_ = 0;  // within the current pass
  std::optional<Item> current_;
  double firstTime_ = 0;    // of the recording
  double loopLength_ = 0;   // seconds one pass lasts (known for video after its first pass)
  double offset_ = 0;       // added to recording times for this pass
  double anchor_ = 0;       // clock time at which this stream's first frame was due
  double streamStart_ = 0;  // presentation time of this stream's first frame
  std::optional<double> lastPresented_;
  bool failed_ = false;
};

}  // namespace camera
