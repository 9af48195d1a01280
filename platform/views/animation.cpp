#include "platform/views/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/timer.h"

namespace views {

double mediaTime() {
  return core::Clock::current().now();
}

TimerHandle scheduleOnce(double delay, std::function<void()> fn) {
  return core::Timer::scheduled(std::max(0.0, delay), false,
                                [fn = std::move(fn)](core::Timer&) { fn(); });
}

void deferCall(double delay, std::function<void()> fn) {
  static std::vector<TimerHandle> pending;
  std::erase_if(pending, [](const TimerHandle& t) { return !t || !t->isValid(); });
  pending.push_back(scheduleOnce(delay, std::move(fn)));
}

// ---- timing functions ----

TimingFunction TimingFunction::bezier(double c1x, double c1y, double c2x, double c2y) {
  TimingFunction f;
  f.c1x_ = std::clamp(c1x, 0.0, 1.0);
  f.c1y_ = c1y;
  f.c2x_ = std::clamp(c2x, 0.0, 1.0);
  f.c2y_ = c2y;
  return f;
}

TimingFunction TimingFunction::spring(double dampingRatio, double initialVelocity) {
  TimingFunction f;
  f.spring_ = true;
  f.damping_ = std::clamp(dampingRatio, 0.01, 1.0);
  f.velocity_ = initialVelocity;
  return f;
}

double TimingFunction::apply(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (spring_) {
    // A damped oscillator whose envelope has shrunk to a thousandth at t = 1.
    double z = damping_;
    double w = std::max(9.23, 6.91 / z);
    if (z >= 0.999) return 1 - (1 + (w - velocity_) * t) * std::exp(-w * t);
    double wd = w * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w * t) *
                   (std::cos(wd * t) + ((z * w - velocity_) / wd) * std::sin(wd * t));
  }
  if (isLinear()) return t;
  // Solve x(s) = t for the curve parameter, then take y(s).
  auto bx = [&](double s) {
    double u = 1 - s;
    return 3 * u * u * s * c1x_ + 3 * u * s * s * c2x_ + s * s * s;
  };
  auto by = [&](double s) {
    double u = 1 - s;
    return 3 * u * u * s * c1y_ + 3 * u * s * s * c2y_ + s * s * s;
  };
  auto dx = [&](double s) {
    double u = 1 - s;
    return 3 * u * u * c1x_ + 6 * u * s * (c2x_ - c1x_) + 3 * s * s * (1 - c2x_);
  };
  double s = t;
  for (int i = 0; i < 8; ++i) {
    double err = bx(s) - t;
    if (std::abs(err) < 1e-7) return by(s);
    double d = dx(s);
    if (std::abs(d) < 1e-6) break;
    s = std::clamp(s - err / d, 0.0, 1.0);
  }
  double lo = 0, hi = 1;
  s = t;
  for (int i = 0; i < 60; ++i) {
    double x = bx(s);
    if (std::abs(x - t) < 1e-7) break;
    if (x < t)
      lo = s;
    else
      hi = s;
    s = (lo + hi) / 2;
  }
  return by(s);
}

// ---- completion groups ----

void CompletionGroup::seal(const std::shared_ptr<CompletionGroup>& group) {
  if (!group || group->sealed) return;
  group->sealed = true;
  if (group->pending == 0) {
    deferCall(0, [group] {
      if (group->called) return;
      group->called = true;
      if (group->done) group->done(group->allFinished);
    });
  }
}

void CompletionGroup::stopped(bool finished) {
  --pending;
  if (!finished) allFinished = false;
  if (pending <= 0 && sealed && !called) {
    called = true;
    if (done) done(allFinished);
  }
}

// ---- timing of one animation ----

double Animation::activeDuration() const {
  double cycle = effectiveDuration() * (autoreverses ? 2 : 1);
  if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
  double count = repeatCount > 0 ? repeatCount : 1;
  return cycle * count;
}

std::optional<double> Animation::progressAt(double now) const {
  double d = effectiveDuration();
  double local = (now - beginTime) * speed + timeOffset;
  double active = activeDuration();
  bool fillsBack = fillMode == FillMode::backwards || fillMode == FillMode::both;
  bool fillsFwd = fillMode == FillMode::forwards || fillMode == FillMode::both;
  if (local < 0) {
    if (!fillsBack) return std::nullopt;
    return timingFunction.apply(0);
  }
  bool atEnd = false;
  if (local >= active) {
    if (!fillsFwd) return std::nullopt;
    local = active;
    atEnd = true;
  }
  double period = d * (autoreverses ? 2 : 1);
  double f = std::fmod(local, period);
  if (atEnd && f < 1e-12 && local > 0) f = period;
  double t = autoreverses ? (f <= d ? f / d : (period - f) / d) : f / d;
  return timingFunction.apply(std::clamp(t, 0.0, 1.0));
}

// ---- basic ----

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
  return std::make_shared<BasicAnimation>(*this);
}

std::optional<AnimValue> BasicAnimation::valueAt(double p, const AnimValue& base) const {
  if (fromValue && toValue) return interpolate(*fromValue, *toValue, p);
  if (fromValue && byValue) {
    if (auto end = addValues(*fromValue, *byValue)) return interpolate(*fromValue, *end, p);
    return *fromValue;
  }
  if (byValue && toValue) {
    if (auto start = subtractValues(*toValue, *byValue)) return interpolate(*start, *toValue, p);
    return *toValue;
  }
  if (fromValue) return interpolate(*fromValue, base, p);
  if (toValue) return interpolate(base, *toValue, p);
  if (byValue) {
    if (auto end = addValues(base, *byValue)) return interpolate(base, *end, p);
  }
  return base;
}

// ---- keyframes ----

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::make(std::string keyPath) {
  auto a = std::make_shared<KeyframeAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
  return std::make_shared<KeyframeAnimation>(*this);
}

namespace {

double distanceBetween(const AnimValue& a, const AnimValue& b) {
  if (auto x = std::get_if<double>(&a))
    if (auto y = std::get_if<double>(&b)) return std::abs(*y - *x);
  if (auto x = std::get_if<Point>(&a))
    if (auto y = std::get_if<Point>(&b)) return Point::distance(*x, *y);
  return 1;
}

}  // namespace

std::optional<AnimValue> KeyframeAnimation::valueAt(double p, const AnimValue& base) const {
  (void)base;
  if (path) {
    if (path->isEmpty()) return std::nullopt;
    if (p <= 0) {
      for (const auto& e : path->elements())
        if (e.op == Path::Op::move) return e.p[0];
    }
    Path part = path->trimmed(0, std::min(1.0, p));
    if (auto pt = part.currentPoint()) return *pt;
    return std::nullopt;
  }
  std::size_t n = values.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return values[0];
  std::vector<double> times = keyTimes;
  if (times.size() != n) {
    times.resize(n);
    if (calculationMode == CalculationMode::paced) {
      std::vector<double> cum(n, 0.0);
      for (std::size_t i = 1; i < n; ++i)
        cum[i] = cum[i - 1] + distanceBetween(values[i - 1], values[i]);
      for (std::size_t i = 0; i < n; ++i)
        times[i] = cum.back() > 0 ? cum[i] / cum.back() : double(i) / double(n - 1);
    } else {
      for (std::size_t i = 0; i < n; ++i) times[i] = double(i) / double(n - 1);
    }
  }
  if (calculationMode == CalculationMode::discrete) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (times[i] <= p) k = i;
    return values[k];
  }
  if (p <= times.front()) return values.front();
  if (p >= times.back()) return values.back();
  std::size_t i = 0;
  while (i + 1 < n - 1 && p > times[i + 1]) ++i;
  double span = times[i + 1] - times[i];
  double local = span > 0 ? (p - times[i]) / span : 1;
  if (i < timingFunctions.size()) local = timingFunctions[i].apply(local);
  return interpolate(values[i], values[i + 1], local);
}

// ---- transition ----

std::shared_ptr<Transition> Transition::make(Type type) {
  auto t = std::make_shared<Transition>();
  t->type = type;
  return t;
}

std::shared_ptr<Animation> Transition::copy() const {
  return std::make_shared<Transition>(*this);
}

// ---- transactions ----

namespace {

struct TransactionFrame {
  double duration = 0.25;
  TimingFunction timing = TimingFunction::defaultCurve();
  bool disableActions = false;
  std::shared_ptr<CompletionGroup> group;
};

std::vector<TransactionFrame>& frames() {
  static std::vector<TransactionFrame> stack(1);  // the implicit outermost transaction
  return stack;
}

}  // namespace

void Transaction::begin() {
  TransactionFrame f = frames().back();
  f.group.reset();
  frames().push_back(std::move(f));
}

void Transaction::commit() {
  if (frames().size() <= 1) return;
  std::shared_ptr<CompletionGroup> g = frames().back().group;
  frames().pop_back();
  if (g) CompletionGroup::seal(g);
}

double Transaction::animationDuration() {
  return frames().back().duration;
}
void Transaction::setAnimationDuration(double s) {
  frames().back().duration = s;
}
TimingFunction Transaction::animationTimingFunction() {
  return frames().back().timing;
}
void Transaction::setAnimationTimingFunction(const TimingFunction& f) {
  frames().back().timing = f;
}
bool Transaction::disableActions() {
  return frames().back().disableActions;
}
void Transaction::setDisableActions(bool d) {
  frames().back().disableActions = d;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
  if (frames().size() <= 1) {
    // Outside any explicit transaction: nothing will be added under it, so it runs on the next
    // turn of the loop.
    deferCall(0, std::move(block));
    return;
  }
  auto g = std::make_shared<CompletionGroup>();
  g->done = [block = std::move(block)](bool) {
    if (block) block();
  };
  frames().back().group = std::move(g);
}

std::shared_ptr<CompletionGroup> Transaction::currentGroup() {
  for (auto it = frames().rbegin(); it != frames().rend(); ++it)
    if (it->group) return it->group;
  return nullptr;
}

}  // namespace views
