#include "platform/views/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/views/gesture_touches.h"
#include "platform/views/view.h"

namespace views {
namespace {

bool terminal(GestureState s) {
  return s == GestureState::ended || s == GestureState::cancelled || s == GestureState::failed;
}

bool recognizing(GestureState s) {
  return s == GestureState::began || s == GestureState::changed || s == GestureState::ended;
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
