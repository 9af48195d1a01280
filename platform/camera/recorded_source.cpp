#include "platform/camera/recorded_source.h"

#include <utility>

#include "frames/frame_builder.h"
#include "platform/camera/pixel_conversion.h"
#include "platform/core/log.h"

namespace camera {

RecordedSource::RecordedSource(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}

RecordedSource::~RecordedSource() {
  stopStreaming();
}

bool RecordedSource::open(std::string& error) {
  std::lock_guard lock(stepMutex());
  if (opened_) return true;
  if (kind_ == Kind::colourMeans) {
    auto rows = frames::readColourMeansCsvFile(path_, error);
    if (!rows) return false;
    rows_ = std::move(*rows);
    firstTime_ = rows_.front().time;
    const double span = rows_.back().time - firstTime_;
    const double gap =
        rows_.size() > 1 && span > 0 ? span / static_cast<double>(rows_.size() - 1) : 1.0 / 30;
    loopLength_ = span + gap;
  } else {
    auto video = frames::Y4MReader::open(path_, error);
    if (!video) return false;
    videoFrameDuration_ = 1.0 / video->framesPerSecond();
    video_ = std::move(video);
    firstTime_ = 0;
  }
  opened_ = true;
  return true;
}

double RecordedSource::beginStream(double now, const StreamSettings& settings) {
  settings_ = settings;
  failed_ = false;
  index_ = 0;
  current_.reset();
  if (kind_ == Kind::y4m) {
    std::string error;
    video_ = frames::Y4MReader::open(path_, error);
    if (!video_) failed_ = true;
  }
  // A stream after an earlier one goes on one frame gap after the last time it presented.
  const double gap = kind_ == Kind::y4m ? videoFrameDuration_ : 1.0 / 30;
  offset_ = lastPresented_ ? *lastPresented_ + gap - firstTime_ : 0;
  anchor_ = now;
  streamStart_ = firstTime_ + offset_;
  return now;
}

bool RecordedSource::loadCurrent() {
  if (current_) return true;
  if (failed_) return false;
  if (kind_ == Kind::colourMeans) {
    current_ = Item{rows_[index_].time, std::nullopt};
    return true;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    std::optional<frames::VideoFrame> frame = video_->nextFrame(error);
    if (frame) {
      const double time = frame->presentationTime;
      current_ = Item{time, std::move(frame)};
      return true;
    }
    if (!error.empty() || index_ == 0) {
      core::log("[camera] recording stops: " + (error.empty() ? "no frames" : error));
      failed_ = true;
      return false;
    }
    // The end of a pass: the next one starts where this one's frames would have gone on.
    loopLength_ = static_cast<double>(index_) * videoFrameDuration_;
    offset_ += loopLength_;
    index_ = 0;
    video_ = frames::Y4MReader::open(path_, error);
    if (!video_) {
      failed_ = true;
      return false;
    }
  }
  return false;
}

void RecordedSource::advance() {
  current_.reset();
  ++index_;
  if (kind_ == Kind::colourMeans && index_ >= rows_.size()) {
    index_ = 0;
    offset_ += loopLength_;
  }
}

double RecordedSource::dueOfCurrent() const {
  return anchor_ + (current_->time + offset_ - streamStart_);
}

PacedSource::Step RecordedSource::frameDue(double due, double now) {
  (void)due;
  Step step;
  if (!loadCurrent()) return step;
  // A frame whose successor is already due was missed while the thread was held up (a
  // microsecond of slack keeps rounding of the timer's due times from counting as late).
  constexpr double kSlack = 1e-6;
  for (;;) {
    Item held = std::move(*current_);
    const double time = held.time + offset_;
    const std::size_t heldIndex = index_;
    advance();
    const bool more = loadCurrent();
    if (more && dueOfCurrent() < now - kSlack) continue;

    frames::VideoFrame frame;
    if (kind_ == Kind::colourMeans) {
      frame = frames::frameWithRegionMean(time, rows_[heldIndex].colour, settings_.size.width,
                                          settings_.size.height);
    } else {
      frame = std::move(*held.frame);
      frame.presentationTime = time;
    }
    if (frame.width != settings_.size.width || frame.height != settings_.size.height) {
      frame = scaledToFill(frame, settings_.size);
    }
    lastPresented_ = time;
    step.frame = std::move(frame);
    if (more) step.next = dueOfCurrent();
    return step;
  }
}

}  // namespace camera
