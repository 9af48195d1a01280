#include "platform/views/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/timer.h"

// The scroll view's motion: the rubber band past its edges, the paging target, and the
// deceleration, bounce and animation that move the content frame by frame.

namespace views {
namespace {

constexpr double kFrameInterval = 1.0 / 60;
// Motion closer than this to its end is at its end.
constexpr double kRestDistance = 0.25;
// The stiffness of the rubber band: the share of a finger's movement past an edge the content
// follows at first.
constexpr double kRubberBand = 0.55;
// The spring that brings content back inside its range (critically damped, radians a second).
constexpr double kBounceOmega = 12;
// Paging follows the velocity once the finger leaves faster than this (points a millisecond).
constexpr double kPagingFlickVelocity = 0.3;

double rubber(double overshoot, double dimension) {
  if (dimension <= 0) return 0;
  return dimension * (1 - 1 / (overshoot * kRubberBand / dimension + 1));
}

double unRubber(double shown, double dimension) {
  if (dimension <= 0 || shown <= 0) return 0;
  // The inverse of rubber(); a shown distance can never reach the dimension.
  shown = std::min(shown, dimension * 0.999);
  return dimension * shown / (kRubberBand * (dimension - shown));
}

// Applies `f` (distance past an edge, dimension) to the parts of `p` outside [lo, hi].
Point pastEdges(Point p, Point lo, Point hi, Size b, double (*f)(double, double)) {
  auto axis = [f](double v, double min, double max, double dim) {
    if (v < min) return min - f(min - v, dim);
    if (v > max) return max + f(v - max, dim);
    return v;
  };
  return {axis(p.x, lo.x, hi.x, b.width), axis(p.y, lo.y, hi.y, b.height)};
}

}  // namespace

Point ScrollView::rubberBand(Point raw) const {
  return pastEdges(raw, minimumContentOffset(), maximumContentOffset(), bounds().size, rubber);
}

Point ScrollView::unRubberBand(Point shown) const {
  return pastEdges(shown, minimumContentOffset(), maximumContentOffset(), bounds().size, unRubber);
}

Point ScrollView::pagingTarget(Point velocity) const {
  Size page = bounds().size;
  Point p = contentOffset();
  auto axis = [](double pos, double v, double size) {
    if (size <= 0) return pos;
    double index = pos / size;
    if (v > kPagingFlickVelocity)
      index = std::floor(index) + 1;
    else if (v < -kPagingFlickVelocity)
      index = std::ceil(index) - 1;
    else
      index = std::round(index);
    return index * size;
  };
  return {axis(p.x, velocity.x, page.width), axis(p.y, velocity.y, page.height)};
}

// ---- motion ----

void ScrollView::startMotion(Motion motion) {
  motion_ = motion;
  showIndicators();
  if (!frameTimer_) {
    std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
    frameTimer_ = core::Timer::scheduled(kFrameInterval, true, [weak](core::Timer&) {
      if (auto s = weak.lock()) s->step();
    });
  }
}

void ScrollView::stopMotion() {
  motion_.reset();
  frameTimer_.reset();
}

void ScrollView::step() {
  if (!motion_) {
    frameTimer_.reset();
    return;
  }
  const Motion m = *motion_;
  double t = std::max(0.0, mediaTime() - m.start);
  Point pos;
  bool done = false;
  switch (m.kind) {
    case MotionKind::decelerate: {
      // The rate is the share of speed kept each millisecond; the distance left shrinks alike.
      // Paging settles at least at the fast rate.
      double rate =
          paging_ ? std::min(decelerationRate_, deceleration_rate::fast) : decelerationRate_;
      double keep = std::pow(rate, t * 1000.0);
      pos = m.to + (m.from - m.to) * keep;
      done = std::max(std::abs(pos.x - m.to.x), std::abs(pos.y - m.to.y)) < kRestDistance;
      break;
    }
    case MotionKind::bounce: {
      double w = kBounceOmega * t;
      pos = m.to + (m.from - m.to) * ((1 + w) * std::exp(-w));
      done = std::max(std::abs(pos.x - m.to.x), std::abs(pos.y - m.to.y)) < kRestDistance;
      break;
    }
    case MotionKind::animation: {
      double f = m.duration > 0 ? std::min(1.0, t / m.duration) : 1;
      pos = m.from + (m.to - m.from) * TimingFunction::easeInEaseOut().apply(f);
      done = f >= 1;
      break;
    }
  }
  if (done) {
    finishMotion();
    return;
  }
  applyOffset(pos);
}

void ScrollView::finishMotion() {
  if (!motion_) return;
  Motion m = *motion_;
  // Land exactly on the target before anyone hears the motion is over.
  applyOffset(m.to);
  motion_.reset();
  frameTimer_.reset();
  scheduleIndicatorHide();
  auto d = delegate();
  if (!d) return;
  if (m.kind == MotionKind::animation) {
    if (!m.silent) d->scrollViewDidEndScrollingAnimation(*this);
  } else {
    d->scrollViewDidEndDecelerating(*this);
  }
}

}  // namespace views
