#include "platform/views/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/gesture_touches.h"
#include "platform/views/view.h"

// The recognizers of one kind of gesture each: tap, long press, pan and pinch.

namespace views {
namespace {

// A vector in window coordinates expressed in a view's coordinates.
Point vectorIn(Point v, const View* view, const View* root) {
  if (view == nullptr) return v;
  Point a = view->convertPointFrom({0, 0}, root);
  Point b = view->convertPointFrom(v, root);
  return b - a;
}

}  // namespace

// ---- tap ----

void TapGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesBegan(t, e);
  timer_.reset();
  if (static_cast<int>(trackedTouches().size()) == 1 && !t.empty())
    start_ = t.front()->windowLocation();
  maxTouches_ = std::max(maxTouches_, static_cast<int>(trackedTouches().size()));
  if (maxTouches_ > numberOfTouchesRequired) setState(GestureState::failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesMoved(t, e);
  for (const auto& touch : t) {
    if (Point::distance(touch->windowLocation(), start_) > kAllowableMovement) {
      setState(GestureState::failed);
      return;
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesEnded(t, e);
  if (state() != GestureState::possible) return;
  // The tap counts once every finger is up.
  if (static_cast<int>(trackedTouches().size()) > static_cast<int>(t.size())) return;
  if (maxTouches_ < numberOfTouchesRequired) {
    setState(GestureState::failed);
    return;
  }
  maxTouches_ = 0;
  ++taps_;
  if (taps_ >= numberOfTapsRequired) {
    setState(kGestureRecognized);
    return;
  }
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timer_ = scheduleOnce(kMaximumTapInterval, [weak] {
    if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) {
      if (self->state() == GestureState::possible) self->setState(GestureState::failed);
    }
  });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesCancelled(t, e);
}

void TapGestureRecognizer::reset() {
  taps_ = 0;
  maxTouches_ = 0;
  timer_.reset();
  GestureRecognizer::reset();
}

// ---- long press ----

void LongPressGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesBegan(t, e);
  if (state() != GestureState::possible) return;
  if (static_cast<int>(trackedTouches().size()) > numberOfTouchesRequired) {
    setState(GestureState::failed);
    return;
  }
  start_ = lastLocation_;
  if (static_cast<int>(trackedTouches().size()) == numberOfTouchesRequired) {
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = scheduleOnce(minimumPressDuration, [weak] {
      auto self = weak.lock();
      if (self && self->state() == GestureState::possible && self->numberOfTouches() > 0)
        static_cast<LongPressGestureRecognizer*>(self.get())->setState(GestureState::began);
    });
  }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesMoved(t, e);
  if (state() == GestureState::possible) {
    if (Point::distance(lastLocation_, start_) > allowableMovement) {
      timer_.reset();
      setState(GestureState::failed);
    }
  } else if (state() == GestureState::began || state() == GestureState::changed) {
    setState(GestureState::changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesEnded(t, e);
  timer_.reset();
  if (state() == GestureState::began || state() == GestureState::changed)
    setState(GestureState::ended);
  else if (state() == GestureState::possible)
    setState(GestureState::failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
  timer_.reset();
  GestureRecognizer::touchesCancelled(t, e);
}

void LongPressGestureRecognizer::reset() {
  timer_.reset();
  GestureRecognizer::reset();
}

// ---- pan ----

Point PanGestureRecognizer::centroid() const {
  return centroidOf(trackedTouches());
}

void PanGestureRecognizer::sample(double time) {
  samples_.push_back({time, lastLocation_});
  // Keep a little more than the velocity window.
  while (samples_.size() > 2 && time - samples_[1].time > 0.15) samples_.erase(samples_.begin());
  const Sample& last = samples_.back();
  const Sample* first = nullptr;
  for (const Sample& s : samples_) {
    if (last.time - s.time <= 0.1 + 1e-9) {
      first = &s;
      break;
    }
  }
  if (first == nullptr || first == &last || last.time - first->time <= 0) {
    velocity_ = {0, 0};
    return;
  }
  double dt = last.time - first->time;
  velocity_ = (last.location - first->location) * (1.0 / dt);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesBegan(t, e);
  int n = static_cast<int>(trackedTouches().size());
  if (state() == GestureState::possible) {
    if (n > maximumNumberOfTouches) {
      setState(GestureState::failed);
      return;
    }
    if (n == 1 || samples_.empty()) origin_ = centroid();
    samples_.clear();
    sample(e.timestamp);
  } else {
    // Another finger joins: keep the translation continuous.
    Point shift = centroid() - lastLocation_;
    origin_ = origin_ + shift;
  }
}

void PanGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesMoved(t, e);
  sample(e.timestamp);
  int n = static_cast<int>(trackedTouches().size());
  if (state() == GestureState::possible) {
    if (n >= minimumNumberOfTouches && Point::distance(lastLocation_, origin_) > kHysteresis)
      setState(GestureState::began);
  } else if (state() == GestureState::began || state() == GestureState::changed) {
    setState(GestureState::changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e) {
  // The lift itself is a sample: a finger that stopped before lifting has no velocity.
  lastLocation_ = centroidOf(t);
  sample(e.timestamp);
  GestureRecognizer::touchesEnded(t, e);
  if (static_cast<int>(trackedTouches().size()) > static_cast<int>(t.size())) return;
  if (state() == GestureState::began || state() == GestureState::changed)
    setState(GestureState::ended);
  else if (state() == GestureState::possible)
    setState(GestureState::failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesCancelled(t, e);
}

void PanGestureRecognizer::reset() {
  samples_.clear();
  velocity_ = {0, 0};
  GestureRecognizer::reset();
}

Point PanGestureRecognizer::translation(const View* view) const {
  Point now = trackedTouches().empty() ? lastLocation_ : centroid();
  auto root = rootOf(trackedTouches());
  if (!root) {
    if (auto v = view_.lock()) root = v->rootView();
  }
  return vectorIn(now - origin_, view, root.get());
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  Point now = trackedTouches().empty() ? lastLocation_ : centroid();
  auto root = rootOf(trackedTouches());
  if (!root) {
    if (auto v = view_.lock()) root = v->rootView();
  }
  // The translation is given in the view's coordinates; bring it back to the window's.
  Point unit = vectorIn({1, 0}, view, root.get());
  double scale = unit.length() > 0 ? 1 / unit.length() : 1;
  origin_ = now - translation * scale;
}

Point PanGestureRecognizer::velocity(const View* view) const {
  auto root = rootOf(trackedTouches());
  if (!root) {
    if (auto v = view_.lock()) root = v->rootView();
  }
  return vectorIn(velocity_, view, root.get());
}

// ---- pinch ----

double PinchGestureRecognizer::distance() const {
  const TouchSet& t = trackedTouches();
  if (t.size() < 2) return 0;
  return Point::distance(t[0]->windowLocation(), t[1]->windowLocation());
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesBegan(t, e);
  if (trackedTouches().size() > 2 && state() == GestureState::possible) {
    setState(GestureState::failed);
    return;
  }
  if (trackedTouches().size() == 2) {
    startDistance_ = distance();
    lastTime_ = e.timestamp;
    lastScale_ = scale = 1;
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesMoved(t, e);
  if (trackedTouches().size() < 2 || startDistance_ <= 0) return;
  double s = distance() / startDistance_;
  double dt = e.timestamp - lastTime_;
  if (dt > 0) velocity = (s - lastScale_) / dt;
  lastScale_ = s;
  lastTime_ = e.timestamp;
  scale = s;
  if (state() == GestureState::possible) {
    if (std::abs(distance() - startDistance_) > 3) setState(GestureState::began);
  } else if (state() == GestureState::began || state() == GestureState::changed) {
    setState(GestureState::changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesEnded(t, e);
  if (state() == GestureState::began || state() == GestureState::changed)
    setState(GestureState::ended);
  else if (state() == GestureState::possible && trackedTouches().size() <= t.size())
    setState(GestureState::failed);
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
  GestureRecognizer::touchesCancelled(t, e);
}

void PinchGestureRecognizer::reset() {
  scale = 1;
  velocity = 0;
  startDistance_ = 0;
  GestureRecognizer::reset();
}

}  // namespace views
