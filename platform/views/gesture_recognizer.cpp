#include "platform/views/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/view.h"

namespace views {
namespace {

bool terminal(GestureState s) {
  return s == GestureState::ended || s == GestureState::cancelled || s == GestureState::failed;
}

bool recognizing(GestureState s) {
  return s == GestureState::began || s == GestureState::changed || s == GestureState::ended;
}

Point centroidOf(const TouchSet& touches) {
  Point sum;
  for (const auto& t : touches) sum = sum + t->windowLocation();
  return touches.empty() ? sum : sum * (1.0 / double(touches.size()));
}

// A vector in window coordinates expressed in a view's coordinates.
Point vectorIn(Point v, const View* view, const View* root) {
  if (view == nullptr) return v;
  Point a = view->convertPointFrom({0, 0}, root);
  Point b = view->convertPointFrom(v, root);
  return b - a;
}

std::shared_ptr<View> rootOf(const TouchSet& touches) {
  for (const auto& t : touches)
    if (auto r = t->root_.lock()) return r;
  return nullptr;
}

}  // namespace

// ---- touches and responders ----

Point Touch::location(const View* view) const {
  auto root = root_.lock();
  if (view == nullptr) return location_;
  return view->convertPointFrom(location_, root.get());
}

Point Touch::previousLocation(const View* view) const {
  auto root = root_.lock();
  if (view == nullptr) return previous_;
  return view->convertPointFrom(previous_, root.get());
}

namespace {
Responder* gFirstResponder = nullptr;
}

void Responder::touchesBegan(const TouchSet& t, const Event& e) {
  if (Responder* n = nextResponder()) n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event& e) {
  if (Responder* n = nextResponder()) n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event& e) {
  if (Responder* n = nextResponder()) n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event& e) {
  if (Responder* n = nextResponder()) n->touchesCancelled(t, e);
}

bool Responder::becomeFirstResponder() {
  if (gFirstResponder == this) return true;
  if (!canBecomeFirstResponder()) return false;
  if (gFirstResponder != nullptr && !gFirstResponder->resignFirstResponder()) return false;
  gFirstResponder = this;
  didBecomeFirstResponder();
  return true;
}

bool Responder::resignFirstResponder() {
  if (gFirstResponder != this) return true;
  gFirstResponder = nullptr;
  didResignFirstResponder();
  return true;
}

bool Responder::isFirstResponder() const {
  return gFirstResponder == this;
}
Responder* Responder::firstResponder() {
  return gFirstResponder;
}

// ---- the state machine ----

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::addTarget(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!e) {
    if (state_ == GestureState::began || state_ == GestureState::changed)
      enter(GestureState::cancelled);
    else if (state_ == GestureState::possible && participating_)
      enter(GestureState::failed);
  }
}

void GestureRecognizer::requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
  if (!other || other.get() == this) return;
  mustFail_.push_back(other);
  other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::location(const View* view) const {
  Point p = touches_.empty() ? lastLocation_ : centroidOf(touches_);
  auto root = rootOf(touches_);
  if (view == nullptr) return p;
  if (!root) {
    auto v = view_.lock();
    if (v) root = v->rootView();
  }
  return view->convertPointFrom(p, root.get());
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
  lastLocation_ = centroidOf(touches_);
}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
  lastLocation_ = centroidOf(touches_);
}
void GestureRecognizer::touchesEnded(const TouchSet& t, const Event&) {
  lastLocation_ = centroidOf(t);
}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
  if (state_ == GestureState::began || state_ == GestureState::changed)
    setState(GestureState::cancelled);
  else if (state_ == GestureState::possible)
    setState(GestureState::failed);
}

void GestureRecognizer::reset() {
  state_ = GestureState::possible;
  participating_ = false;
  pending_.reset();
  peers_.clear();
}

void GestureRecognizer::resetIfDone() {
  if (terminal(state_) && touches_.empty() && !pending_) reset();
}

bool GestureRecognizer::blockedByRequirements() const {
  for (const auto& w : mustFail_) {
    auto f = w.lock();
    if (f && f->participating_ && f->state_ != GestureState::failed) return true;
  }
  return false;
}

bool GestureRecognizer::preventedByOthers() {
  for (const auto& w : peers_) {
    auto o = w.lock();
    if (!o || o.get() == this || !o->participating_) continue;
    if (!recognizing(o->state_)) continue;
    auto d1 = delegate.lock();
    auto d2 = o->delegate.lock();
    bool together = (d1 && d1->shouldRecognizeSimultaneously(*this, *o)) ||
                    (d2 && d2->shouldRecognizeSimultaneously(*o, *this));
    if (!together) return true;
  }
  return false;
}

void GestureRecognizer::failOthers() {
  std::vector<std::weak_ptr<GestureRecognizer>> peers = peers_;
  for (const auto& w : peers) {
    auto o = w.lock();
    if (!o || o.get() == this || o->state_ != GestureState::possible) continue;
    auto d1 = delegate.lock();
    auto d2 = o->delegate.lock();
    bool together = (d1 && d1->shouldRecognizeSimultaneously(*this, *o)) ||
                    (d2 && d2->shouldRecognizeSimultaneously(*o, *this));
    if (together) continue;
    // One that waits for us to fail fails now anyway, through the dependents below.
    o->pending_.reset();
    o->enter(GestureState::failed);
  }
}

void GestureRecognizer::requirementChanged() {
  if (!pending_) return;
  for (const auto& w : mustFail_) {
    auto f = w.lock();
    if (f && f->participating_ && recognizing(f->state_)) {
      pending_.reset();
      enter(GestureState::failed);
      return;
    }
  }
  if (blockedByRequirements()) return;
  GestureState s = *pending_;
  pending_.reset();
  if (preventedByOthers()) {
    enter(GestureState::failed);
    return;
  }
  enter(s);
}

void GestureRecognizer::setState(GestureState s) {
  if (!enabled_ && s != GestureState::failed && s != GestureState::cancelled) return;
  bool recognition = state_ == GestureState::possible &&
                     (s == GestureState::began || (s == GestureState::ended && isDiscrete()));
  if (state_ == GestureState::possible && s == GestureState::ended && !isDiscrete())
    recognition = true;
  if (recognition) {
    if (pending_) return;
    auto d = delegate.lock();
    bool allowed = !d || d->gestureRecognizerShouldBegin(*this);
    auto mine = view_.lock();
    if (allowed && mine) allowed = mine->gestureRecognizerShouldBegin(*this);
    if (allowed) {
      for (const auto& t : touches_) {
        auto hit = t->view();
        if (hit && hit != mine && !hit->gestureRecognizerShouldBegin(*this)) allowed = false;
      }
    }
    if (!allowed || preventedByOthers()) {
      enter(GestureState::failed);
      return;
    }
    if (blockedByRequirements()) {
      pending_ = s;
      return;
    }
    enter(s);
    return;
  }
  if (s == GestureState::failed && state_ != GestureState::possible) return;
  if ((s == GestureState::changed || s == GestureState::ended || s == GestureState::cancelled) &&
      !(state_ == GestureState::began || state_ == GestureState::changed))
    return;
  enter(s);
}

void GestureRecognizer::enter(GestureState s) {
  GestureState before = state_;
  state_ = s;
  std::shared_ptr<GestureRecognizer> keep = shared_from_this();
  bool recognized =
      before == GestureState::possible && (s == GestureState::began || s == GestureState::ended);
  if (recognized) {
    failOthers();
    if (cancelsTouchesInView) {
      Event event;
      for (const auto& t : touches_) {
        if (!t->deliveredToView_) continue;
        t->deliveredToView_ = false;
        if (auto v = t->view()) {
          event.timestamp = t->timestamp();
          v->touchesCancelled({t}, event);
        }
      }
    }
    std::vector<std::weak_ptr<GestureRecognizer>> deps = dependents_;
    for (const auto& w : deps) {
      auto d = w.lock();
      if (!d) continue;
      if (d->pending_ || (d->state_ == GestureState::possible && d->participating_)) {
        d->pending_.reset();
        d->enter(GestureState::failed);
      }
    }
  }
  if (s == GestureState::began || s == GestureState::changed || s == GestureState::ended ||
      s == GestureState::cancelled) {
    fire();
  }
  if (s == GestureState::failed) {
    pending_.reset();
    std::vector<std::weak_ptr<GestureRecognizer>> deps = dependents_;
    for (const auto& w : deps)
      if (auto d = w.lock()) d->requirementChanged();
  }
  if (terminal(s) && touches_.empty()) resetIfDone();
}

void GestureRecognizer::fire() {
  std::vector<Action> actions = actions_;
  for (auto& a : actions) a(*this);
}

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

// ---- dispatch ----

TouchDispatcher::TouchDispatcher(std::shared_ptr<View> root) : root_(std::move(root)) {}

std::shared_ptr<Touch> TouchDispatcher::find(int id) const {
  for (const auto& t : active_)
    if (t->id_ == id) return t;
  return nullptr;
}

void TouchDispatcher::touchBegan(int id, Point p) {
  auto root = root_.lock();
  if (!root || find(id)) return;
  root->layoutIfNeeded();
  double now = mediaTime();
  auto touch = std::make_shared<Touch>();
  touch->id_ = id;
  touch->phase_ = TouchPhase::began;
  touch->timestamp_ = now;
  touch->location_ = touch->previous_ = p;
  touch->root_ = root;
  std::shared_ptr<View> hit = root->hitTest(p);
  touch->view_ = hit;
  bool repeat = lastEndTime_ >= 0 &&
                now - lastEndTime_ <= TapGestureRecognizer::kMaximumTapInterval &&
                Point::distance(p, lastEndLocation_) <= 20;
  touch->tapCount_ = repeat ? lastTapCount_ + 1 : 1;

  std::vector<std::shared_ptr<GestureRecognizer>> attached;
  for (std::shared_ptr<View> v = hit; v; v = v->superview()) {
    for (const auto& r : v->gestureRecognizers()) {
      if (!r->isEnabled()) continue;
      if (r->state() == GestureState::failed || r->state() == GestureState::cancelled ||
          (r->state() == GestureState::ended))
        continue;
      auto d = r->delegate.lock();
      if (d && !d->shouldReceiveTouch(*r, *touch)) continue;
      attached.push_back(r);
    }
  }
  for (const auto& r : attached) {
    r->participating_ = true;
    for (const auto& o : attached) {
      bool known = std::any_of(r->peers_.begin(), r->peers_.end(),
                               [&](const auto& w) { return w.lock() == o; });
      if (!known && o != r) r->peers_.push_back(o);
    }
    r->touches_.push_back(touch);
    touch->recognizers_.push_back(r);
  }
  active_.push_back(touch);
  Event event{now, active_};
  for (const auto& r : attached)
    if (!terminal(r->state())) r->touchesBegan({touch}, event);
  if (touch->deliveredToView_ && hit) hit->touchesBegan({touch}, event);
}

void TouchDispatcher::deliver(TouchPhase phase, const std::shared_ptr<Touch>& touch) {
  touch->phase_ = phase;
  Event event{touch->timestamp_, active_};
  std::vector<std::shared_ptr<GestureRecognizer>> rs;
  for (const auto& w : touch->recognizers_)
    if (auto r = w.lock()) rs.push_back(r);
  for (const auto& r : rs) {
    if (terminal(r->state())) continue;
    switch (phase) {
      case TouchPhase::moved:
        r->touchesMoved({touch}, event);
        break;
      case TouchPhase::ended:
        r->touchesEnded({touch}, event);
        break;
      case TouchPhase::cancelled:
        r->touchesCancelled({touch}, event);
        break;
      default:
        break;
    }
  }
  if (!touch->deliveredToView_) return;
  auto v = touch->view();
  if (!v) return;
  switch (phase) {
    case TouchPhase::moved:
      v->touchesMoved({touch}, event);
      break;
    case TouchPhase::ended:
      v->touchesEnded({touch}, event);
      break;
    case TouchPhase::cancelled:
      v->touchesCancelled({touch}, event);
      break;
    default:
      break;
  }
}

void TouchDispatcher::finish(const std::shared_ptr<Touch>& touch) {
  std::erase(active_, touch);
  for (const auto& w : touch->recognizers_) {
    if (auto r = w.lock()) {
      std::erase(r->touches_, touch);
      r->resetIfDone();
    }
  }
}

void TouchDispatcher::touchMoved(int id, Point p) {
  auto touch = find(id);
  if (!touch) return;
  touch->previous_ = touch->location_;
  touch->location_ = p;
  touch->timestamp_ = mediaTime();
  deliver(TouchPhase::moved, touch);
}

void TouchDispatcher::touchEnded(int id, Point p) {
  auto touch = find(id);
  if (!touch) return;
  touch->previous_ = touch->location_;
  touch->location_ = p;
  touch->timestamp_ = mediaTime();
  deliver(TouchPhase::ended, touch);
  lastEndTime_ = touch->timestamp_;
  lastEndLocation_ = p;
  lastTapCount_ = touch->tapCount_;
  finish(touch);
}

void TouchDispatcher::touchCancelled(int id) {
  auto touch = find(id);
  if (!touch) return;
  touch->timestamp_ = mediaTime();
  deliver(TouchPhase::cancelled, touch);
  finish(touch);
}

}  // namespace views
