#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frames/video_frame.h"
#include "platform/camera/frame_source.h"

namespace camera {

// The pixel formats taken from a V4L2 camera.
inline constexpr std::uint32_t kFourccYuyv = 0x56595559;   // 'YUYV'
inline constexpr std::uint32_t kFourccMjpeg = 0x47504A4D;  // 'MJPG'

// One captured V4L2 buffer as a BGRA frame of `target` size; nothing for another pixel format or
// a damaged buffer.
std::optional<frames::VideoFrame> convertCapturedFrame(std::uint32_t fourcc,
                                                       const std::uint8_t* data, std::size_t bytes,
                                                       int width, int height,
                                                       std::size_t bytesPerLine, FrameSize target);

// A real camera at /dev/videoN, read through memory-mapped streaming buffers on a thread of its
// own; YUYV or MJPEG frames become BGRA at the session's size. The torch is the flash
// control's torch mode when the camera has one.
class V4l2Source final : public FrameSource {
 public:
  // The /dev/video* nodes that capture video by streaming, in name order; empty without any.
  static std::vector<std::string> captureNodes();
  static bool isCaptureNode(const std::string& path);

  explicit V4l2Source(std::string path);
  ~V4l2Source() override;

  bool open(std::string& error) override;
  bool startStreaming(const StreamSettings& settings, FrameSink sink, std::string& error) override;
  void stopStreaming() override;

  bool hasTorch() const override { return hasTorch_; }
  bool setTorch(bool on) override;
  std::vector<FrameRateRange> frameRateRanges() const override { return ranges_; }

 private:
  struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
  };
  void readLoop(FrameSink sink, FrameSize target);
  void closeStream();

  const std::string path_;
  bool hasTorch_ = false;
  std::vector<FrameRateRange> ranges_{{30, 30}};

  std::mutex mutex_;
  int fd_ = -1;
  int stopFd_ = -1;
  std::uint32_t fourcc_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::size_t bytesPerLine_ = 0;
  std::vector<Mapping> mappings_;
  std::thread reader_;
};

}  // namespace camera
