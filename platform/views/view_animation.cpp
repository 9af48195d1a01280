#include "platform/views/view.h"

#include <functional>
#include <limits>
#include <vector>

// Animation blocks: the changes made inside one become animations of the view's layer.

namespace views {
namespace {

struct AnimationContext {
  double duration = 0.25;
  double delay = 0;
  TimingFunction curve = TimingFunction::easeInEaseOut();
  bool repeat = false;
  bool autoreverse = false;
  bool disabled = false;
  std::shared_ptr<CompletionGroup> group;
};

std::vector<AnimationContext>& contexts() {
  static std::vector<AnimationContext> stack;
  return stack;
}
bool gAnimationsEnabled = true;

bool viewAnimatable(std::string_view key) {
  return key == "position" || key == "bounds" || key == "transform" || key == "opacity" ||
         key == "backgroundColor" || key == "cornerRadius";
}

TimingFunction curveFunction(AnimationCurve c) {
  switch (c) {
    case AnimationCurve::easeIn:
      return TimingFunction::easeIn();
    case AnimationCurve::easeOut:
      return TimingFunction::easeOut();
    case AnimationCurve::linear:
      return TimingFunction::linear();
    case AnimationCurve::easeInOut:
      break;
  }
  return TimingFunction::easeInEaseOut();
}

void runBlock(AnimationContext ctx, const std::function<void()>& animations,
              std::function<void(bool)> completion) {
  auto group = std::make_shared<CompletionGroup>();
  group->done = std::move(completion);
  ctx.group = group;
  contexts().push_back(std::move(ctx));
  if (animations) animations();
  contexts().pop_back();
  CompletionGroup::seal(group);
}

}  // namespace

// ---- animation blocks ----

void View::animate(double duration, double delay, AnimationOptions options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
  AnimationContext ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.curve = curveFunction(options.curve);
  ctx.repeat = options.repeat;
  ctx.autoreverse = options.autoreverse;
  ctx.disabled = duration <= 0 && delay <= 0;
  runBlock(std::move(ctx), animations, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
  animate(duration, 0, AnimationOptions{}, animations, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double dampingRatio,
                             double initialVelocity, AnimationOptions options,
                             const std::function<void()>& animations,
                             std::function<void(bool)> completion) {
  AnimationContext ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.curve = TimingFunction::spring(dampingRatio, initialVelocity);
  ctx.repeat = options.repeat;
  ctx.autoreverse = options.autoreverse;
  ctx.disabled = duration <= 0 && delay <= 0;
  runBlock(std::move(ctx), animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
  AnimationContext ctx;
  ctx.disabled = true;
  contexts().push_back(ctx);
  if (actions) actions();
  contexts().pop_back();
}

bool View::areAnimationsEnabled() {
  return gAnimationsEnabled;
}
void View::setAnimationsEnabled(bool enabled) {
  gAnimationsEnabled = enabled;
}

void View::transition(const std::shared_ptr<View>& view, double duration,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion) {
  auto group = std::make_shared<CompletionGroup>();
  group->done = std::move(completion);
  if (view && duration > 0 && gAnimationsEnabled) {
    auto fade = Transition::make();
    fade->duration = duration;
    fade->timingFunction = TimingFunction::easeInEaseOut();
    fade->groups.push_back(group);
    view->layer().addAnimation(fade, "transition");
  }
  performWithoutAnimation(animations);
  CompletionGroup::seal(group);
}

std::optional<std::shared_ptr<Animation>> View::actionForLayer(Layer&, std::string_view key) {
  std::shared_ptr<Animation> none;
  if (contexts().empty() || !gAnimationsEnabled) return none;
  const AnimationContext& ctx = contexts().back();
  if (ctx.disabled || !viewAnimatable(key)) return none;
  auto a = BasicAnimation::make(std::string(key));
  a->duration = ctx.duration;
  a->timingFunction = ctx.curve;
  if (ctx.delay > 0) {
    a->beginTime = mediaTime() + ctx.delay;
    a->fillMode = FillMode::backwards;
  }
  if (ctx.repeat) a->repeatCount = std::numeric_limits<double>::infinity();
  a->autoreverses = ctx.autoreverse;
  a->groups.push_back(ctx.group);
  return a;
}

}  // namespace views
