#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frames/synthetic_fingertip.h"
#include "frames/video_frame.h"

namespace measure_tool {

// Frames of one input, in presentation-time order.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame; none at the end, with a reason in `error` when the input is unreadable.
  virtual std::optional<frames::VideoFrame> next(std::string& error) = 0;
};

// INPUT is "synthetic:BPM" (the options give the rest of the signal; a rate of 0 has no
// pulse), a YUV4MPEG2 file, or a CSV of colour means with the header time,R,G,B. Nothing, with
// a one-line reason, when the input cannot be read.
std::unique_ptr<FrameSource> openFrameSource(const std::string& input,
                                             frames::SyntheticFingertipOptions synthetic,
                                             std::string& error);

}  // namespace measure_tool
