#include "platform/views/lottie_view.h"

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/timer.h"
#include "platform/views/render.h"

namespace views {
namespace {

constexpr double kFrameInterval = 1.0 / 60;
// The application's life-cycle notifications, as the application posts them.
constexpr const char* kDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
constexpr const char* kWillEnterForeground = "UIApplicationWillEnterForegroundNotification";

std::map<std::string, std::shared_ptr<const LottieAnimation>>& cache() {
  static std::map<std::string, std::shared_ptr<const LottieAnimation>> animations;
  return animations;
}

double unit(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

// ---- animation ----

LottieAnimation::LottieAnimation(PassKey, std::unique_ptr<rlottie::Animation> animation)
    : animation_(std::move(animation)) {
  std::size_t w = 0, h = 0;
  animation_->size(w, h);
  size_ = {double(w), double(h)};
  frameRate_ = animation_->frameRate();
  frames_ = static_cast<int>(animation_->totalFrame());
}

LottieAnimation::~LottieAnimation() = default;

std::shared_ptr<const LottieAnimation> LottieAnimation::fromFile(const std::string& path) {
  // rlottie's own model cache stays off: this class keeps what it parsed.
  std::unique_ptr<rlottie::Animation> a = rlottie::Animation::loadFromFile(path, false);
  if (!a) return nullptr;
  std::size_t w = 0, h = 0;
  a->size(w, h);
  if (w == 0 || h == 0 || a->totalFrame() == 0 || !(a->frameRate() > 0)) return nullptr;
  return std::make_shared<const LottieAnimation>(PassKey{}, std::move(a));
}

std::shared_ptr<const LottieAnimation> LottieAnimation::named(const std::string& name,
                                                              const core::Bundle& bundle) {
  std::optional<std::filesystem::path> path = bundle.pathForResource(name, "json");
  if (!path) return nullptr;
  std::string key = path->string();
  auto& kept = cache();
  if (auto it = kept.find(key); it != kept.end()) return it->second;
  auto animation = fromFile(key);
  if (animation) kept[key] = animation;
  return animation;
}

void LottieAnimation::clearCache() {
  cache().clear();
}

double LottieAnimation::duration() const {
  return frameRate_ > 0 ? frames_ / frameRate_ : 0;
}

int LottieAnimation::frameAt(double progress) const {
  if (frames_ <= 1) return 0;
  return static_cast<int>(std::lround(unit(progress) * (frames_ - 1)));
}

ImageRef LottieAnimation::render(int frame, Size pixels, double scale, bool keepAspect) const {
  const int w = static_cast<int>(std::lround(pixels.width));
  const int h = static_cast<int>(std::lround(pixels.height));
  const auto frameIndex = static_cast<std::size_t>(std::clamp(frame, 0, std::max(0, frames_ - 1)));
  // Drawn when first shown: a playing view asks for every frame, a headless run shows few. The
  // image holds the animation it draws from.
  std::shared_ptr<const LottieAnimation> self = weak_from_this().lock();
  auto paint = [self, animation = animation_.get(), frameIndex, keepAspect](cairo_surface_t* s) {
    // Both use premultiplied 32-bit ARGB in native byte order.
    rlottie::Surface target(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
                            static_cast<std::size_t>(cairo_image_surface_get_width(s)),
                            static_cast<std::size_t>(cairo_image_surface_get_height(s)),
                            static_cast<std::size_t>(cairo_image_surface_get_stride(s)));
    animation->renderSync(frameIndex, target, keepAspect);
  };
  if (self) return Image::deferred(w, h, scale, std::move(paint));
  // One that no shared pointer owns may be gone before its frame is drawn: drawn now.
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(surface);
  paint(surface);
  cairo_surface_mark_dirty(surface);
  ImageRef image = Image::fromSurface(surface, scale);
  cairo_surface_destroy(surface);
  return image;
}

// ---- view ----

LottieView::LottieView(std::shared_ptr<const LottieAnimation> animation)
    : animation_(std::move(animation)) {
  setContentMode(ContentMode::scaleAspectFit);
  if (animation_) setFrame({{0, 0}, animation_->size()});
  observeApplication();
}

LottieView::~LottieView() {
  toBackground_.reset();
  toForeground_.reset();
  timer_.reset();
  if (auto c = std::exchange(completion_, nullptr)) c(false);
}

void LottieView::observeApplication() {
  auto& center = core::NotificationCenter::defaultCenter();
  // The tokens end with the view, so the blocks never outlive it.
  toBackground_ =
      center.addObserver(kDidEnterBackground, nullptr, [this](const core::Notification&) {
        if (!playing_) return;
        switch (background_) {
          case LottieBackgroundBehavior::pause:
            pause();
            break;
          case LottieBackgroundBehavior::pauseAndRestore:
            pause();
            pausedByBackground_ = true;
            break;
          case LottieBackgroundBehavior::stop:
            stop();
            break;
          case LottieBackgroundBehavior::forceFinish:
            show(to_);
            finish(true);
            break;
        }
      });
  toForeground_ =
      center.addObserver(kWillEnterForeground, nullptr, [this](const core::Notification&) {
        if (std::exchange(pausedByBackground_, false)) resume();
      });
}

void LottieView::setAnimation(std::shared_ptr<const LottieAnimation> animation) {
  if (active_) finish(false);
  animation_ = std::move(animation);
  shownFrame_ = -1;
  progress_ = 0;
  if (!animation_) {
    layer().setContents(nullptr);
    return;
  }
  show(0);
}

void LottieView::setAnimationSpeed(double speed) {
  // Keep the progress continuous across the change.
  if (playing_) {
    segmentProgress_ = progress_;
    segmentStart_ = mediaTime();
  }
  speed_ = std::isfinite(speed) && speed > 0 ? speed : 0;
}

void LottieView::setBackgroundBehavior(LottieBackgroundBehavior behavior) {
  background_ = behavior;
}

void LottieView::setCurrentProgress(double progress) {
  if (active_) finish(false);
  show(unit(progress));
}

void LottieView::play(Completion completion) {
  double at = progress_;
  if (loopMode_ == LottieLoopMode::loop) {
    start(0, 1, at >= 1 ? 0 : at, std::move(completion));
    return;
  }
  start(at, 1, at, std::move(completion));
}

void LottieView::play(double toProgress, Completion completion) {
  start(progress_, unit(toProgress), progress_, std::move(completion));
}

void LottieView::play(double fromProgress, double toProgress, Completion completion) {
  start(unit(fromProgress), unit(toProgress), unit(fromProgress), std::move(completion));
}

void LottieView::start(double from, double to, double at, Completion completion) {
  // The play this one replaces ends first.
  if (active_) finish(false);
  if (!animation_) {
    // Nothing to play: say so at once rather than leave the caller waiting.
    if (completion) completion(false);
    return;
  }
  from_ = from;
  to_ = to;
  completion_ = std::move(completion);
  active_ = true;
  playing_ = true;
  pausedByBackground_ = false;
  segmentStart_ = mediaTime();
  segmentProgress_ = at;
  show(at);
  arm();
}

void LottieView::arm() {
  if (timer_) return;
  std::weak_ptr<LottieView> weak = std::static_pointer_cast<LottieView>(self());
  timer_ = core::Timer::scheduled(kFrameInterval, true, [weak](core::Timer&) {
    if (auto v = weak.lock()) v->tick();
  });
}

void LottieView::pause() {
  if (!playing_) return;
  playing_ = false;
  timer_.reset();
}

void LottieView::resume() {
  if (!active_ || playing_) return;
  playing_ = true;
  segmentStart_ = mediaTime();
  segmentProgress_ = progress_;
  arm();
}

void LottieView::stop() {
  bool was = active_;
  playing_ = false;
  active_ = false;
  pausedByBackground_ = false;
  timer_.reset();
  Completion c = std::exchange(completion_, nullptr);
  if (animation_) show(0);
  if (was && c) c(false);
}

void LottieView::finish(bool finished) {
  playing_ = false;
  active_ = false;
  pausedByBackground_ = false;
  timer_.reset();
  if (Completion c = std::exchange(completion_, nullptr)) c(finished);
}

void LottieView::tick() {
  if (!playing_ || !animation_) return;
  double duration = animation_->duration();
  double travelled = duration > 0 ? (mediaTime() - segmentStart_) * speed_ / duration : 1;
  double dir = to_ >= from_ ? 1 : -1;
  double span = std::abs(to_ - from_);
  double gone = std::abs(segmentProgress_ - from_) + travelled;
  if (gone < span) {
    show(from_ + dir * gone);
    return;
  }
  if (loopMode_ == LottieLoopMode::loop && span > 0) {
    show(from_ + dir * std::fmod(gone, span));
    return;
  }
  // Land exactly on the target before the completion hears of it.
  show(to_);
  finish(true);
}

void LottieView::show(double progress) {
  progress_ = unit(progress);
  if (!animation_) return;
  Size size = bounds().size;
  int frame = animation_->frameAt(progress_);
  if (frame == shownFrame_ && size == shownSize_) return;
  if (size.width <= 0 || size.height <= 0) return;
  double scale = lastRenderScale();
  Size a = animation_->size();
  ImageRef image;
  if (contentMode() == ContentMode::scaleToFill) {
    image = animation_->render(frame, size * scale, scale, false);
  } else {
    // Drawn at the animation's own shape, as large as the mode needs; the layer places it.
    double k = contentMode() == ContentMode::scaleAspectFill
                   ? std::max(size.width / a.width, size.height / a.height)
                   : std::min(size.width / a.width, size.height / a.height);
    image = animation_->render(frame, a * (k * scale), scale, true);
  }
  shownFrame_ = frame;
  shownSize_ = size;
  layer().setContents(image);
}

void LottieView::layoutSubviews() {
  if (!(bounds().size == shownSize_)) show(progress_);
}

void LottieView::didMoveToSuperview() {
  setNeedsLayout();
}

}  // namespace views
