#pragma once

#include "frames/video_frame.h"
#include "platform/camera/sample_buffer.h"

namespace camera {

// A BGRA frame made by the fingertip generator or read from a recording, as a captured buffer.
inline SampleBuffer sampleBufferFrom(engine::VideoFrame&& frame) {
  SampleBuffer buffer;
  buffer.presentationTime = frame.presentationTime;
  buffer.presentationTimeValid = frame.presentationTimeValid;
  buffer.pixelFormat = PixelFormat::bgra32;
  buffer.width = frame.width;
  buffer.height = frame.height;
  buffer.bytesPerRow = frame.bytesPerRow;
  buffer.pixels = std::move(frame.pixels);
  return buffer;
}

}  // namespace camera
