#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/anim_value.h"

namespace core {
class Timer;
}

namespace views {

// The animation clock: the run loop's clock (virtual in tests), in seconds.
double mediaTime();
// Runs `fn` once after `delay` seconds on the main run loop; dropping the handle cancels it.
using TimerHandle = std::shared_ptr<core::Timer>;
[[nodiscard]] TimerHandle scheduleOnce(double delay, std::function<void()> fn);

// Maps linear time 0..1 to progress. Cubic Bézier curves as the phone defines them, or a damped
// spring that comes to rest at t = 1 (it may overshoot 1 before).
class TimingFunction {
 public:
  static TimingFunction linear() { return bezier(0, 0, 1, 1); }
  static TimingFunction easeIn() { return bezier(0.42, 0, 1, 1); }
  static TimingFunction easeOut() { return bezier(0, 0, 0.58, 1); }
  static TimingFunction easeInEaseOut() { return bezier(0.42, 0, 0.58, 1); }
  // The curve of implicit layer animations.
  static TimingFunction defaultCurve() { return bezier(0.25, 0.1, 0.25, 1); }
  static TimingFunction bezier(double c1x, double c1y, double c2x, double c2y);
  // dampingRatio in (0, 1]: 1 settles without overshoot, smaller values oscillate.
  // initialVelocity is in units of the whole change per the whole duration.
  static TimingFunction spring(double dampingRatio, double initialVelocity = 0);

  double apply(double t) const;
  bool isLinear() const { return !spring_ && c1x_ == 0 && c1y_ == 0 && c2x_ == 1 && c2y_ == 1; }

 private:
  bool spring_ = false;
  double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
  double damping_ = 1, velocity_ = 0;
};

enum class FillMode { removed, forwards, backwards, both };

class Animation;

// Told when an animation starts and when it stops (finished false when it was removed or
// replaced before its end). Held weakly.
class AnimationDelegate {
 public:
  virtual ~AnimationDelegate() = default;
  virtual void animationDidStart(Animation&) {}
  virtual void animationDidStop(Animation&, bool /*finished*/) {}
};

// Groups of animations whose end is awaited together (view animation blocks, transactions).
struct CompletionGroup {
  int pending = 0;
  bool sealed = false;
  bool allFinished = true;
  bool called = false;
  std::function<void(bool)> done;
  // No more animations will join; with none pending, `done` runs on the next turn of the loop.
  static void seal(const std::shared_ptr<CompletionGroup>& group);
  void stopped(bool finished);
};

// Runs `fn` after `delay` seconds on the main run loop, keeping the timer alive itself.
void deferCall(double delay, std::function<void()> fn);

// An animation's timing, as on the phone. Adding it to a layer copies it; configure first.
class Animation {
 public:
  virtual ~Animation() = default;
  virtual std::shared_ptr<Animation> copy() const = 0;

  // 0 means the default of 0.25 s.
  double duration = 0;
  // Absolute media time; 0 means "when added".
  double beginTime = 0;
  double timeOffset = 0;
  double speed = 1;
  // 0 plays once; infinity repeats for ever.
  double repeatCount = 0;
  bool autoreverses = false;
  FillMode fillMode = FillMode::removed;
  bool removedOnCompletion = true;
  TimingFunction timingFunction = TimingFunction::linear();
  std::weak_ptr<AnimationDelegate> delegate;

  double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
  // Begin to end, repeats and reversals included (infinity when repeating for ever).
  double activeDuration() const;
  // The timed progress (timing function applied) at media time `now`, or nullopt when the
  // animation has no effect then (before its start without a backwards fill, after its end
  // without a forwards fill).
  std::optional<double> progressAt(double now) const;

  // Filled in by the layer it was added to.
  std::vector<std::shared_ptr<CompletionGroup>> groups;
  std::function<void(bool)> onStop;  // internal hook, called after the delegate
};

// An animation of one key path of a layer ("opacity", "position", "transform.rotation.z", ...).
class PropertyAnimation : public Animation {
 public:
  std::string keyPath;
  // The animated value is added to the model value.
  bool additive = false;
  // The value at `progress`, given the value the layer would show without this animation.
  virtual std::optional<AnimValue> valueAt(double progress, const AnimValue& base) const = 0;
};

// From, to and by values: any two of them, or one (the other end is the layer's value).
class BasicAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<BasicAnimation> make(std::string keyPath);
  std::shared_ptr<Animation> copy() const override;
  std::optional<AnimValue> valueAt(double progress, const AnimValue& base) const override;

  std::optional<AnimValue> fromValue;
  std::optional<AnimValue> toValue;
  std::optional<AnimValue> byValue;
};

enum class CalculationMode { linear, discrete, paced };

// A sequence of values at key times (evenly spaced when none are given), or a point moving along
// a path (for "position"), with one timing function per segment if wanted.
class KeyframeAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<KeyframeAnimation> make(std::string keyPath);
  std::shared_ptr<Animation> copy() const override;
  std::optional<AnimValue> valueAt(double progress, const AnimValue& base) const override;

  std::vector<AnimValue> values;
  std::vector<double> keyTimes;
  std::vector<TimingFunction> timingFunctions;
  std::optional<Path> path;
  CalculationMode calculationMode = CalculationMode::linear;
};

// A cross-fade from the layer's look when the transition was added to its current look.
class Transition : public Animation {
 public:
  enum class Type { fade };
  static std::shared_ptr<Transition> make(Type type = Type::fade);
  std::shared_ptr<Animation> copy() const override;
  Type type = Type::fade;
};

// The phone's implicit transaction: settings for the actions that property changes of
// standalone layers start. Transactions nest; each begin needs a commit.
class Transaction {
 public:
  static void begin();
  static void commit();
  static double animationDuration();
  static void setAnimationDuration(double seconds);
  static TimingFunction animationTimingFunction();
  static void setAnimationTimingFunction(const TimingFunction& f);
  static bool disableActions();
  static void setDisableActions(bool disable);
  // Called once every animation added inside the transaction has stopped.
  static void setCompletionBlock(std::function<void()> block);
  // The completion group of the innermost open transaction, if it has a completion block.
  static std::shared_ptr<CompletionGroup> currentGroup();

  // RAII form of begin/commit.
  class Scope {
   public:
    Scope() { begin(); }
    ~Scope() { commit(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // A transaction whose property changes start no implicit actions: for layers rebuilt in place,
  // which must not slide or fade from where they were.
  class ActionsDisabledScope {
   public:
    ActionsDisabledScope() { setDisableActions(true); }
    ActionsDisabledScope(const ActionsDisabledScope&) = delete;
    ActionsDisabledScope& operator=(const ActionsDisabledScope&) = delete;

   private:
    Scope scope_;
  };
};

}  // namespace views
