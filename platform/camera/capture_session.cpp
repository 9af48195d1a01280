/*
 * Carries frames from a camera source to delegates on their own queues, and makes a stop final for
 * frames already queued. The source's callback enters the session, which keeps the frame as the
 * latest and offers it to each output; the output queues a block that passes its gate before
 * calling the delegate. Each block carries the gate's generation from the moment it was queued,
 * and a stop moves that number on, so older blocks do nothing when they run. Starts and stops are
 * serialised by a mutex of their own, taken before the session's state mutex, which is not held
 * while the source starts or stops.
 */
#include "platform/camera/capture_session.h"

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "platform/camera/authorization.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/core/never_destroyed.h"

namespace camera {

std::shared_ptr<DeviceInput> DeviceInput::make(const std::shared_ptr<Device>& device,
                                               std::string* error) {
  if (!device) {
    if (error) *error = "no camera";
    return nullptr;
  }
  // Permission is checked before the source is opened, so a refused application does not touch the
  // camera.
  if (Authorization::authorizationStatus() != AuthorizationStatus::authorized) {
    if (error) *error = "camera access has not been authorised";
    return nullptr;
  }
  std::string reason;
  if (!device->source() || !device->source()->open(reason)) {
    if (error) *error = reason.empty() ? "the camera cannot be opened" : reason;
    return nullptr;
  }
  return std::make_shared<DeviceInput>(device);
}

// Lets a delivery through only while the stream it belongs to has not been stopped, and tells a
// stop when the delivery in progress has finished.
struct VideoDataOutput::Gate {
  std::mutex mutex;
  std::condition_variable idle;
  std::uint64_t generation = 0;  // moves on at every stop
  // Deliveries now inside the gate; close can wait for this to reach zero.
  int running = 0;

  std::uint64_t current() {
    std::lock_guard lock(mutex);
    return generation;
  }
  // The comparison and the count share one lock, so a stop either sees this delivery as running or
  // has already turned it away. A block queued at generation 3 is refused once close has made it
  // 4.
  bool enter(std::uint64_t of) {
    std::lock_guard lock(mutex);
    if (of != generation) return false;
    ++running;
    return true;
  }
  void leave() {
    std::lock_guard lock(mutex);
    if (--running == 0) idle.notify_all();
  }
  void close(bool wait) {
    std::unique_lock lock(mutex);
    // Moved on before the wait, so no further block of the stopped stream can enter while the
    // running one finishes.
    ++generation;
    if (wait) idle.wait(lock, [&] { return running == 0; });
  }
  // Runs `call` unless the stream of `of` has been stopped.
  template <typename Call>
  void pass(std::uint64_t of, Call&& call) {
    if (!enter(of)) return;
    // Leaving from a destructor keeps the count right even if the call throws; otherwise a later
    // stop would wait forever.
    struct Leave {
      Gate& gate;
      ~Leave() { gate.leave(); }
    } leaving{*this};
    call();
  }
};

std::shared_ptr<VideoDataOutput> VideoDataOutput::make() {
  return std::make_shared<VideoDataOutput>();
}

// Queued blocks share ownership of the gate, so it is still there for them if the output goes
// first.
VideoDataOutput::VideoDataOutput() : gate_(std::make_shared<Gate>()) {}

void VideoDataOutput::cancelQueuedDeliveries() {
  const std::shared_ptr<core::DispatchQueue> queue = sampleBufferCallbackQueue();
  // On the delegate's own queue the caller may be inside the delivery, and waiting for that to
  // finish would block it on itself.
  gate_->close(!(queue && queue->isCurrent()));
}

bool VideoDataOutput::setPixelFormat(PixelFormat format) {
  if (format != PixelFormat::bgra32) return false;
  std::lock_guard lock(mutex_);
  pixelFormat_ = format;
  return true;
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<SampleBufferDelegate> delegate,
                                              std::shared_ptr<core::DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
  // The hook for the previous queue goes first, so only the current queue is waited for.
  settle_.reset();
  if (queue_) {
    settle_ = core::SettleHooks::add([weak = std::weak_ptr<core::DispatchQueue>(queue_)] {
      // An empty synchronous block on a serial queue returns only after everything queued before
      // it has run.
      if (auto q = weak.lock()) q->sync([] {});
    });
  }
}

std::shared_ptr<core::DispatchQueue> VideoDataOutput::sampleBufferCallbackQueue() const {
  std::lock_guard lock(mutex_);
  return queue_;
}

void VideoDataOutput::deliver(const std::shared_ptr<const frames::VideoFrame>& buffer) {
  std::weak_ptr<SampleBufferDelegate> delegate;
  std::shared_ptr<core::DispatchQueue> queue;
  {
    // Both are copied under one lock, so a frame cannot pair an old delegate with a new queue.
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    queue = queue_;
  }
  if (!queue || delegate.expired()) return;
  const std::uint64_t generation = gate_->current();
  std::weak_ptr<VideoDataOutput> weakSelf = weak_from_this();
  // With one frame queued or being handled the count is 1, so the next frame is dropped and only
  // its time is reported.
  if (discardsLate_ && inFlight_->load() > 0) {
    ++dropped_;
    const double time = buffer->presentationTime;
    queue->async([weakSelf, delegate, time, gate = gate_, generation] {
      // Let go only after the gate: the last owner of the delegate may wait for a stop, which
      // waits for this delivery.
      std::shared_ptr<VideoDataOutput> self;
      std::shared_ptr<SampleBufferDelegate> target;
      gate->pass(generation, [&] {
        self = weakSelf.lock();
        target = delegate.lock();
        if (self && target) target->captureOutputDidDrop(*self, time);
      });
    });
    return;
  }
  // Raised before queueing, so a frame arriving before the block has started already counts as
  // late.
  ++*inFlight_;
  ++delivered_;
  queue->async([weakSelf, delegate, buffer, inFlight = inFlight_, gate = gate_, generation] {
    std::shared_ptr<VideoDataOutput> self;
    std::shared_ptr<SampleBufferDelegate> target;
    gate->pass(generation, [&] {
      self = weakSelf.lock();
      target = delegate.lock();
      if (self && target) target->captureOutput(*self, *buffer);
    });
    // Runs even when the gate refused the block. Otherwise a stop with a frame queued would leave
    // the count at 1, and with late frames discarded every frame after a restart would be dropped.
    --*inFlight;
  });
}

namespace {

// Every session made, so that quitting can stop those still running.
struct SessionRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<CaptureSession>> sessions;

  static SessionRegistry& shared() {
    static core::NeverDestroyed<SessionRegistry> registry;
    return *registry;
  }
};

}  // namespace

std::shared_ptr<CaptureSession> CaptureSession::make() {
  auto session = std::make_shared<CaptureSession>();
  SessionRegistry& registry = SessionRegistry::shared();
  std::lock_guard lock(registry.mutex);
  // Clears entries of destroyed sessions at each creation, so the list does not grow with every
  // session ever made.
  std::erase_if(registry.sessions, [](const auto& s) { return s.expired(); });
  registry.sessions.push_back(session);
  return session;
}

void CaptureSession::stopAllRunning() {
  std::vector<std::shared_ptr<CaptureSession>> live;
  {
    SessionRegistry& registry = SessionRegistry::shared();
    std::lock_guard lock(registry.mutex);
    for (const auto& s : registry.sessions) {
      if (auto session = s.lock()) live.push_back(std::move(session));
    }
  }
  // Stopped with the registry unlocked, because a stop can block and other threads may be creating
  // sessions meanwhile. The strong references keep each session alive until its stop is done.
  for (const auto& session : live) session->stopRunning();
}

CaptureSession::~CaptureSession() {
  // Set only if the session was still running, since stopRunning moves the source out.
  if (streaming_) streaming_->stopStreaming();
  for (const auto& output : outputs_) output->cancelQueuedDeliveries();
}

SessionPreset CaptureSession::sessionPreset() const {
  std::lock_guard lock(mutex_);
  return preset_;
}

void CaptureSession::setSessionPreset(SessionPreset preset) {
  std::lock_guard lock(mutex_);
  preset_ = preset;
}

bool CaptureSession::canAddInput(const std::shared_ptr<DeviceInput>& input) const {
  std::lock_guard lock(mutex_);
  // A session takes one input; a second is refused until the first is removed.
  return input && !input_;
}

void CaptureSession::addInput(const std::shared_ptr<DeviceInput>& input) {
  std::lock_guard lock(mutex_);
  if (input && !input_) input_ = input;
}

void CaptureSession::removeInput(const std::shared_ptr<DeviceInput>& input) {
  std::lock_guard lock(mutex_);
  if (input_ == input) input_.reset();
}

std::vector<std::shared_ptr<DeviceInput>> CaptureSession::inputs() const {
  std::lock_guard lock(mutex_);
  if (!input_) return {};
  return {input_};
}

bool CaptureSession::canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const {
  std::lock_guard lock(mutex_);
  return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<VideoDataOutput>& output) {
  std::lock_guard lock(mutex_);
  // An output listed twice would receive each frame twice, so a repeated add changes nothing.
  if (output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end()) {
    outputs_.push_back(output);
  }
}

std::vector<std::shared_ptr<VideoDataOutput>> CaptureSession::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

void CaptureSession::startRunning() {
  // Held for the whole call, so a stop from another thread waits until the start has succeeded or
  // failed.
  std::lock_guard startStop(startStop_);
  std::shared_ptr<FrameSource> source;
  StreamSettings settings;
  {
    std::lock_guard lock(mutex_);
    if (running_ || !input_) return;
    source = input_->device()->source();
    settings.size = frameSizeOf(preset_);
    settings.frameDuration = input_->device()->activeVideoMinFrameDuration();
    // Set before the source starts, since deliver discards frames while this is false and the
    // first may arrive before startStreaming returns.
    running_ = true;
  }
  // The source keeps this callback while the session keeps the source, so a strong capture could
  // hold both alive.
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  std::string error;
  // Called without the state mutex, which deliver needs for each frame.
  const bool started = source->startStreaming(
      settings,
      [weak](frames::VideoFrame&& buffer) {
        if (auto self = weak.lock()) self->deliver(std::move(buffer));
      },
      error);
  std::lock_guard lock(mutex_);
  if (!started) {
    running_ = false;
    core::log("[camera] the session cannot start: " + error);
    return;
  }
  streaming_ = source;
}

void CaptureSession::stopRunning() {
  std::lock_guard startStop(startStop_);
  std::shared_ptr<FrameSource> source;
  std::vector<std::shared_ptr<VideoDataOutput>> outputs;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // deliver holds this same mutex while it hands a frame to the outputs, so every frame accepted
    // before this point carries a generation that the cancellation below makes stale.
    running_ = false;
    source = std::move(streaming_);
    outputs = outputs_;
  }
  if (source) source->stopStreaming();
  for (const auto& output : outputs) output->cancelQueuedDeliveries();
}

bool CaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::shared_ptr<const frames::VideoFrame> CaptureSession::latestFrame() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void CaptureSession::deliver(frames::VideoFrame&& buffer) {
  // Made constant and shared, so the preview and all outputs use one frame without copying its
  // pixels.
  auto frame = std::make_shared<const frames::VideoFrame>(std::move(buffer));
  std::lock_guard lock(mutex_);
  // Checked under the lock stopRunning takes, so nothing gets through once it has returned.
  if (!running_) return;
  latest_ = frame;
  ++serial_;
  for (const auto& output : outputs_) output->deliver(frame);
}

}  // namespace camera
