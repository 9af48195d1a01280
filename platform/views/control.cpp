#include "platform/views/control.h"

#include <algorithm>

#include "platform/views/gesture_recognizer.h"

namespace views {

int Control::addAction(std::uint32_t events, Action action) {
  int token = nextToken_++;
  actions_.push_back({token, events, std::move(action)});
  return token;
}

void Control::removeAction(int token) {
  std::erase_if(actions_, [&](const Entry& e) { return e.token == token; });
}

void Control::removeAllActions() {
  actions_.clear();
}

bool Control::hasActions(std::uint32_t events) const {
  return std::any_of(actions_.begin(), actions_.end(),
                     [&](const Entry& e) { return (e.events & events) != 0; });
}

void Control::sendActions(std::uint32_t events) {
  // Actions may add or remove actions, or release the control's owner: work on a copy.
  std::shared_ptr<View> keep = weak_from_this().expired() ? nullptr : self();
  std::vector<Entry> copy = actions_;
  for (const Entry& e : copy)
    if ((e.events & events) != 0 && e.action) e.action(*this);
}

unsigned Control::state() const {
  unsigned s = control_state::normal;
  if (highlighted_) s |= control_state::highlighted;
  if (!enabled_) s |= control_state::disabled;
  if (selected_) s |= control_state::selected;
  return s;
}

void Control::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  if (!e) highlighted_ = false;
  stateDidChange();
}
void Control::setSelected(bool s) {
  if (s == selected_) return;
  selected_ = s;
  stateDidChange();
}
void Control::setHighlighted(bool h) {
  if (h == highlighted_) return;
  highlighted_ = h;
  stateDidChange();
}
void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a) {
  hAlign_ = a;
  setNeedsLayout();
}
void Control::setContentVerticalAlignment(ContentVerticalAlignment a) {
  vAlign_ = a;
  setNeedsLayout();
}

bool Control::beginTracking(const Touch&) {
  return true;
}
bool Control::continueTracking(const Touch&) {
  return true;
}
void Control::endTracking(const Touch*) {}
void Control::cancelTracking() {}

std::shared_ptr<View> Control::hitTest(Point p, const Event* event) {
  if (!enabled_) return nullptr;
  return View::hitTest(p, event);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& r) {
  auto* tap = dynamic_cast<TapGestureRecognizer*>(&r);
  if (tap == nullptr || r.view().get() == this) return true;
  bool singleTap = tap->numberOfTapsRequired == 1 && tap->numberOfTouchesRequired == 1;
  return !(singleTap &&
           hasActions(control_event::touchUpInside | control_event::primaryActionTriggered));
}

bool Control::inside(const Touch& touch) const {
  Point p = touch.location(this);
  return bounds().insetBy(-kTouchSlack, -kTouchSlack).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event&) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  tracking_ = beginTracking(t);
  touchInside_ = true;
  setHighlighted(true);
  sendActions(t.tapCount() > 1 ? (control_event::touchDown | control_event::touchDownRepeat)
                               : control_event::touchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&) {
  if (!enabled_ || touches.empty()) return;
  const Touch& t = *touches.front();
  bool now = inside(t);
  if (tracking_) tracking_ = continueTracking(t);
  std::uint32_t events = now ? control_event::touchDragInside : control_event::touchDragOutside;
  if (now != touchInside_)
    events |= now ? control_event::touchDragEnter : control_event::touchDragExit;
  touchInside_ = now;
  setHighlighted(now);
  sendActions(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event&) {
  if (touches.empty()) return;
  const Touch& t = *touches.front();
  bool now = enabled_ && inside(t);
  if (tracking_) endTracking(&t);
  tracking_ = false;
  touchInside_ = now;
  setHighlighted(false);
  if (!enabled_) return;
  if (now)
    sendActions(control_event::touchUpInside | control_event::primaryActionTriggered);
  else
    sendActions(control_event::touchUpOutside);
}

void Control::touchesCancelled(const TouchSet&, const Event&) {
  if (tracking_) cancelTracking();
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActions(control_event::touchCancel);
}

}  // namespace views
