#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/bundle.h"
#include "platform/core/notification_center.h"
#include "platform/views/view.h"

namespace rlottie {
class Animation;
}

namespace views {

// A parsed vector animation (Lottie JSON), shared by every view that plays it.
class LottieAnimation : public std::enable_shared_from_this<LottieAnimation> {
 public:
  // "<name>.json" from the bundle, parsed once and kept for later views; null when the file is
  // missing or cannot be read as an animation.
  static std::shared_ptr<const LottieAnimation> named(
      const std::string& name, const core::Bundle& bundle = core::Bundle::main());
  static std::shared_ptr<const LottieAnimation> fromFile(const std::string& path);
  // Drops the kept animations (for tests).
  static void clearCache();
  ~LottieAnimation();

  Size size() const { return size_; }
  double frameRate() const { return frameRate_; }
  int totalFrames() const { return frames_; }
  // totalFrames / frameRate.
  double duration() const;
  // The frame at a progress (0 to 1), rounded to the nearest.
  int frameAt(double progress) const;
  // The frame drawn into an image of `pixels` (at `scale` pixels a point); keepAspect letterboxes.
  ImageRef render(int frame, Size pixels, double scale, bool keepAspect) const;

  struct PassKey {};
  LottieAnimation(PassKey, std::unique_ptr<rlottie::Animation> animation);

 private:
  std::unique_ptr<rlottie::Animation> animation_;
  Size size_;
  double frameRate_ = 0;
  int frames_ = 0;
};

enum class LottieLoopMode { playOnce, loop };
// What happens when the application goes to the background while the animation plays.
enum class LottieBackgroundBehavior {
  pause,            // stops where it is; play or resume goes on
  pauseAndRestore,  // stops where it is and goes on by itself on return, completion kept
  stop,             // back to the start, completion told false
  forceFinish,      // straight to the end, completion told true
};

// Plays a vector animation on the run-loop clock, rendering each new frame into the layer's
// contents at the view's size. Every play ends in exactly one call of its completion: true when
// it reached its end, false when it was stopped, replaced by another play, or could not start
// (no animation: the completion runs at once). Main thread only.
class LottieView : public View {
 public:
  using Completion = std::function<void(bool finished)>;
  static std::shared_ptr<LottieView> make(const std::string& name,
                                          const core::Bundle& bundle = core::Bundle::main()) {
    return std::make_shared<LottieView>(LottieAnimation::named(name, bundle));
  }
  explicit LottieView(std::shared_ptr<const LottieAnimation> animation = nullptr);
  ~LottieView() override;
  const char* className() const override { return "LottieView"; }

  const std::shared_ptr<const LottieAnimation>& animation() const { return animation_; }
  void setAnimation(std::shared_ptr<const LottieAnimation> animation);

  LottieLoopMode loopMode() const { return loopMode_; }
  void setLoopMode(LottieLoopMode mode) { loopMode_ = mode; }
  double animationSpeed() const { return speed_; }
  // Negative or not a number is taken as 0 (no progress).
  void setAnimationSpeed(double speed);
  LottieBackgroundBehavior backgroundBehavior() const { return background_; }
  void setBackgroundBehavior(LottieBackgroundBehavior behavior);

  bool isAnimationPlaying() const { return playing_; }
  double currentProgress() const { return progress_; }
  // Shows that point; ends a running play (completion false).
  void setCurrentProgress(double progress);

  // From the current progress to the end.
  void play(Completion completion = nullptr);
  // From the current progress to `toProgress` (backwards when it lies behind).
  void play(double toProgress, Completion completion);
  void play(double fromProgress, double toProgress, Completion completion);
  // Holds the play where it is, completion kept; resume continues it.
  void pause();
  void resume();
  // Back to the start; the completion is told false.
  void stop();

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  void start(double from, double to, double at, Completion completion);
  void finish(bool finished);
  void tick();
  void show(double progress);
  void arm();
  void observeApplication();

  std::shared_ptr<const LottieAnimation> animation_;
  LottieLoopMode loopMode_ = LottieLoopMode::playOnce;
  double speed_ = 1;
  LottieBackgroundBehavior background_ = LottieBackgroundBehavior::pause;
  bool playing_ = false;
  bool active_ = false;  // a play is under way (running or paused)
  bool pausedByBackground_ = false;
  double progress_ = 0;
  double from_ = 0, to_ = 1;
  double segmentStart_ = 0;     // clock time the running stretch started
  double segmentProgress_ = 0;  // progress when it started
  Completion completion_;
  std::shared_ptr<core::Timer> timer_;
  int shownFrame_ = -1;
  Size shownSize_;
  core::ObserverToken toBackground_, toForeground_;
};

}  // namespace views
