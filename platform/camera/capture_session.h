#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frames/video_frame.h"
#include "platform/camera/device.h"
#include "platform/camera/types.h"
#include "platform/core/settle.h"

namespace core {
class DispatchQueue;
}

namespace camera {

// A session's source of frames: one camera.
class DeviceInput {
 public:
  // Nothing, with a reason, when camera access is not authorised or the camera cannot be used
  // (the recording does not read, the V4L2 node does not open).
  static std::shared_ptr<DeviceInput> make(const std::shared_ptr<Device>& device,
                                           std::string* error = nullptr);

  const std::shared_ptr<Device>& device() const { return device_; }

  explicit DeviceInput(std::shared_ptr<Device> device) : device_(std::move(device)) {}

 private:
  std::shared_ptr<Device> device_;
};

class VideoDataOutput;

// Receives the frames of a video data output, on the queue given with it.
class SampleBufferDelegate {
 public:
  virtual ~SampleBufferDelegate() = default;
  virtual void captureOutput(VideoDataOutput& output, const frames::VideoFrame& buffer) = 0;
  // A frame that came while the delegate was still busy and late frames are discarded.
  virtual void captureOutputDidDrop(VideoDataOutput& output, double presentationTime) {
    (void)output, (void)presentationTime;
  }
};

// Hands every frame of a running session to its delegate on the delegate's serial queue. With
// late frames discarded (the default) a frame that arrives while the previous one is still queued
// or being handled is dropped, so a slow delegate skips frames instead of falling behind.
class VideoDataOutput : public std::enable_shared_from_this<VideoDataOutput> {
  struct Gate;

 public:
  static std::shared_ptr<VideoDataOutput> make();
  VideoDataOutput();

  // Only 'BGRA' is offered; false for anything else.
  bool setPixelFormat(PixelFormat format);
  PixelFormat pixelFormat() const { return pixelFormat_; }
  void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLate_ = discards; }
  bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }
  // The delegate is held weakly; frames after it is gone are dropped.
  void setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate,
                               std::shared_ptr<core::DispatchQueue> queue);
  std::shared_ptr<core::DispatchQueue> sampleBufferCallbackQueue() const;

  std::uint64_t deliveredCount() const { return delivered_.load(); }
  std::uint64_t droppedCount() const { return dropped_.load(); }

  // Used by the session, on its capture thread.
  void deliver(const std::shared_ptr<const frames::VideoFrame>& buffer);
  // Used by the session when it stops: frames (and drop reports) still queued for the delegate
  // are discarded, and a delivery in progress is waited for, unless the caller is on the
  // delegate's queue (inside that delivery). Frames delivered afterwards reach the delegate.
  void cancelQueuedDeliveries();

 private:
  mutable std::mutex mutex_;
  const std::shared_ptr<Gate> gate_;
  std::weak_ptr<SampleBufferDelegate> delegate_;
  std::shared_ptr<core::DispatchQueue> queue_;
  PixelFormat pixelFormat_ = PixelFormat::bgra32;
  std::atomic<bool> discardsLate_{true};
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<std::uint64_t> delivered_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // Lets a host on the virtual clock wait until the frames handed to the queue have been handled.
  core::SettleHooks::Registration settle_;
};

// Runs one camera input into its outputs. startRunning and stopRunning block (the camera is
// opened and closed), so they belong on a queue of their own, never the main thread. Once
// stopRunning has returned no frame reaches a delegate: frames already handed to an output's
// queue are discarded, and a delivery in progress has finished. Thread-safe.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make();
  ~CaptureSession();

  SessionPreset sessionPreset() const;
  void setSessionPreset(SessionPreset preset);

  bool canAddInput(const std::shared_ptr<DeviceInput>& input) const;
  void addInput(const std::shared_ptr<DeviceInput>& input);
  void removeInput(const std::shared_ptr<DeviceInput>& input);
  std::vector<std::shared_ptr<DeviceInput>> inputs() const;
  bool canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const;
  void addOutput(const std::shared_ptr<VideoDataOutput>& output);
  std::vector<std::shared_ptr<VideoDataOutput>> outputs() const;

  void startRunning();
  void stopRunning();
  bool isRunning() const;
  // Stops every session of the process that is running, for an application about to quit.
  static void stopAllRunning();

  // The newest frame of the running session (what a preview shows); none before the first.
  std::shared_ptr<const frames::VideoFrame> latestFrame() const;
  // Counts every frame that reached the outputs, for whoever redraws a preview.
  std::uint64_t frameSerial() const { return serial_.load(); }

 private:
  void deliver(frames::VideoFrame&& buffer);

  mutable std::mutex mutex_;
  SessionPreset preset_ = SessionPreset::cif352x288;
  std::shared_ptr<DeviceInput> input_;
  std::vector<std::shared_ptr<VideoDataOutput>> outputs_;
  bool running_ = false;
  std::shared_ptr<FrameSource> streaming_;
  std::shared_ptr<const frames::VideoFrame> latest_;
  std::atomic<std::uint64_t> serial_{0};
  std::mutex startStop_;  // one start or stop at a time
};

}  // namespace camera
