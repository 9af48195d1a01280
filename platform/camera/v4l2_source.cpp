#include "platform/camera/v4l2_source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/camera/pixel_conversion.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace camera {

namespace {

constexpr unsigned kBufferCount = 4;

int xioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result == -1 && errno == EINTR);
  return result;
}

bool capturesByStreaming(int fd) {
  v4l2_capability capability{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return false;
  const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                                 ? capability.device_caps
                                 : capability.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

bool hasFlashTorch(int fd) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_FLASH_LED_MODE;
  if (xioctl(fd, VIDIOC_QUERYCTRL, &query) != 0) return false;
  return !(query.flags & V4L2_CTRL_FLAG_DISABLED) && query.maximum >= V4L2_FLASH_LED_MODE_TORCH;
}

std::vector<FrameRateRange> frameRatesOf(int fd, std::uint32_t fourcc, int width, int height) {
  std::vector<FrameRateRange> ranges;
  v4l2_frmivalenum interval{};
  interval.pixel_format = fourcc;
  interval.width = static_cast<std::uint32_t>(width);
  interval.height = static_cast<std::uint32_t>(height);
  for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
       ++interval.index) {
    if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      if (interval.discrete.numerator == 0) continue;
      const double rate = static_cast<double>(interval.discrete.denominator) /
                          static_cast<double>(interval.discrete.numerator);
      ranges.push_back({rate, rate});
    } else {
      const auto& w = interval.stepwise;
      if (w.min.numerator == 0 || w.max.numerator == 0) break;
      ranges.push_back({static_cast<double>(w.max.denominator) / w.max.numerator,
                        static_cast<double>(w.min.denominator) / w.min.numerator});
      break;
    }
  }
  return ranges;
}

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<frames::VideoFrame> convertCapturedFrame(std::uint32_t fourcc,
                                                       const std::uint8_t* data, std::size_t bytes,
                                                       int width, int height,
                                                       std::size_t bytesPerLine, FrameSize target) {
  std::optional<frames::VideoFrame> image;
  if (fourcc == kFourccYuyv) {
    image = bgraFromYuyv(data, bytes, width, height, bytesPerLine);
  } else if (fourcc == kFourccMjpeg) {
    image = bgraFromJpeg(data, bytes);
  }
  if (!image) return std::nullopt;
  if (image->width == target.width && image->height == target.height) return image;
  return scaledToFill(*image, target);
}

std::vector<std::string> V4l2Source::captureNodes() {
  std::vector<std::string> nodes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0) continue;
    if (isCaptureNode(entry.path().string())) nodes.push_back(entry.path().string());
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

bool V4l2Source::isCaptureNode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool captures = capturesByStreaming(fd);
  ::close(fd);
  return captures;
}

V4l2Source::V4l2Source(std::string path) : path_(std::move(path)) {
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  hasTorch_ = hasFlashTorch(fd);
  std::vector<FrameRateRange> ranges = frameRatesOf(fd, kFourccYuyv, 352, 288);
  if (ranges.empty()) ranges = frameRatesOf(fd, kFourccMjpeg, 352, 288);
  if (!ranges.empty()) ranges_ = std::move(ranges);
  ::close(fd);
}

V4l2Source::~V4l2Source() {
  stopStreaming();
}

bool V4l2Source::open(std::string& error) {
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errnoText(path_.c_str());
    return false;
  }
  const bool captures = capturesByStreaming(fd);
  ::close(fd);
  if (!captures) error = path_ + " does not capture video by streaming";
  return captures;
}

bool V4l2Source::startStreaming(const StreamSettings& settings, FrameSink sink,
                                std::string& error) {
  stopStreaming();
  std::lock_guard lock(mutex_);
  fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error = errnoText(path_.c_str());
    return false;
  }
  // The smallest size the camera offers at or above the session's, in YUYV, else MJPEG.
  bool formatSet = false;
  for (std::uint32_t fourcc : {kFourccYuyv, kFourccMjpeg}) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(settings.size.width);
    format.fmt.pix.height = static_cast<std::uint32_t>(settings.size.height);
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (xioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == fourcc) {
      fourcc_ = fourcc;
      width_ = static_cast<int>(format.fmt.pix.width);
      height_ = static_cast<int>(format.fmt.pix.height);
      bytesPerLine_ = format.fmt.pix.bytesperline
                          ? format.fmt.pix.bytesperline
                          : static_cast<std::size_t>(width_) * (fourcc == kFourccYuyv ? 2 : 0);
      formatSet = true;
      break;
    }
  }
  if (!formatSet) {
    error = path_ + " offers neither YUYV nor MJPEG";
    closeStream();
    return false;
  }
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  parameters.parm.capture.timeperframe.numerator = 1000;
  parameters.parm.capture.timeperframe.denominator =
      static_cast<std::uint32_t>(std::lround(1000.0 / settings.frameDuration));
  xioctl(fd_, VIDIOC_S_PARM, &parameters);  // a camera that keeps its own rate is fine

  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
    error = errnoText("requesting capture buffers");
    closeStream();
    return false;
  }
  for (unsigned i = 0; i < request.count; ++i) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = i;
    if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) {
      error = errnoText("querying a capture buffer");
      closeStream();
      return false;
    }
    void* start =
        ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) {
      error = errnoText("mapping a capture buffer");
      closeStream();
      return false;
    }
    mappings_.push_back({start, buffer.length});
    if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0) {
      error = errnoText("queueing a capture buffer");
      closeStream();
      return false;
    }
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
    error = errnoText("starting the stream");
    closeStream();
    return false;
  }
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  reader_ = std::thread(&V4l2Source::readLoop, this, std::move(sink), settings.size);
  return true;
}

void V4l2Source::readLoop(FrameSink sink, FrameSize target) {
  for (;;) {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents) break;
    if (waits[0].revents & (POLLERR | POLLHUP)) {
      core::log("[camera] " + path_ + " stopped delivering frames");
      break;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      if (errno == EAGAIN) continue;
      break;
    }
    if (buffer.index < mappings_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
      const auto* data = static_cast<const std::uint8_t*>(mappings_[buffer.index].start);
      std::optional<frames::VideoFrame> frame = convertCapturedFrame(
          fourcc_, data, std::min<std::size_t>(buffer.bytesused, mappings_[buffer.index].length),
          width_, height_, bytesPerLine_, target);
      if (frame) {
        const bool monotonic =
            (buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        frame->presentationTime = monotonic
                                      ? static_cast<double>(buffer.timestamp.tv_sec) +
                                            static_cast<double>(buffer.timestamp.tv_usec) / 1e6
                                      : core::Clock::real().now();
        sink(std::move(*frame));
      }
    }
    xioctl(fd_, VIDIOC_QBUF, &buffer);
  }
}

void V4l2Source::stopStreaming() {
  std::lock_guard lock(mutex_);
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) < 0) core::log("[camera] cannot wake the reader");
    // The last owner may let go from inside the sink, on the reader itself.
    if (reader_.get_id() == std::this_thread::get_id()) {
      reader_.detach();
    } else {
      reader_.join();
    }
  }
  closeStream();
}

void V4l2Source::closeStream() {
  if (fd_ >= 0) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const Mapping& mapping : mappings_) ::munmap(mapping.start, mapping.length);
  mappings_.clear();
  if (fd_ >= 0) ::close(fd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  fd_ = stopFd_ = -1;
}

bool V4l2Source::setTorch(bool on) {
  if (!hasTorch_) return false;
  std::lock_guard lock(mutex_);
  const int fd = fd_ >= 0 ? fd_ : ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_control control{};
  control.id = V4L2_CID_FLASH_LED_MODE;
  control.value = on ? V4L2_FLASH_LED_MODE_TORCH : V4L2_FLASH_LED_MODE_NONE;
  const bool done = xioctl(fd, VIDIOC_S_CTRL, &control) == 0;
  if (fd != fd_) ::close(fd);
  return done;
}

}  // namespace camera
