#include "platform/views/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/timer.h"
#include "platform/views/button.h"
#include "platform/views/label.h"

namespace views {
namespace {

constexpr double kAnimationDuration = 0.3;
constexpr double kIndicatorThickness = 3;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinLength = 36;
constexpr double kIndicatorHideDelay = 0.5;

Point mixAxes(Point a, Point b, bool takeX, bool takeY) {
  return {takeX ? b.x : a.x, takeY ? b.y : a.y};
}

}  // namespace

// The scroll view's own pan: it also hears the touch that starts a gesture (a finger on moving
// content stops it) and a touch that lifts without dragging.
class ScrollView::Pan : public PanGestureRecognizer {
 public:
  using PanGestureRecognizer::PanGestureRecognizer;
  const char* className() const override { return "ScrollViewPanGestureRecognizer"; }

  void touchesBegan(const TouchSet& t, const Event& e) override {
    PanGestureRecognizer::touchesBegan(t, e);
    // The dispatcher lists a new touch before it delivers it.
    if (trackedTouches().size() <= t.size())
      if (auto s = owner()) s->touchDown();
  }
  void touchesEnded(const TouchSet& t, const Event& e) override {
    bool moving = state() == GestureState::began || state() == GestureState::changed;
    PanGestureRecognizer::touchesEnded(t, e);
    if (!moving && trackedTouches().size() <= t.size())
      if (auto s = owner()) s->touchUpWithoutDrag();
  }
  void touchesCancelled(const TouchSet& t, const Event& e) override {
    bool moving = state() == GestureState::began || state() == GestureState::changed;
    PanGestureRecognizer::touchesCancelled(t, e);
    if (!moving)
      if (auto s = owner()) s->touchUpWithoutDrag();
  }

 private:
  std::shared_ptr<ScrollView> owner() const {
    return std::dynamic_pointer_cast<ScrollView>(view());
  }
};

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  // A scroll moves what was drawn rather than drawing the whole content again.
  layer().setKeepsDrawnContent(true);
  pan_ = std::make_shared<Pan>([](GestureRecognizer& g) {
    if (auto s = std::dynamic_pointer_cast<ScrollView>(g.view())) s->handlePan();
  });
  pan_->maximumNumberOfTouches = 1;
  pan_->cancelsTouchesInView = true;
  for (auto* slot : {&vIndicator_, &hIndicator_}) {
    *slot = Layer::make();
    (*slot)->setBackgroundColor(Color::black().withAlpha(0.35));
    (*slot)->setCornerRadius(kIndicatorThickness / 2);
    (*slot)->setHidden(true);
  }
}

ScrollView::~ScrollView() = default;

// ---- offset, size, insets ----

void ScrollView::setContentOffset(Point offset) {
  stopMotion();
  applyOffset(offset);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) {
    setContentOffset(offset);
    return;
  }
  stopMotion();
  if (offset == contentOffset()) return;
  startMotion({MotionKind::animation, mediaTime(), contentOffset(), offset, kAnimationDuration});
}

void ScrollView::applyOffset(Point offset) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
  Rect b = bounds();
  if (b.origin == offset) return;
  // Straight to the layer: the offset moves no constraint, so the layout engine need not hear.
  layer().setBounds({offset, b.size});
  setNeedsLayout();
  updateIndicators();
  if (refresh_) refresh_->pulled(std::max(0.0, minimumContentOffset().y - offset.y));
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  updateIndicators();
  setNeedsLayout();
}

void ScrollView::keepOffsetInRange() {
  if (dragging_ || tracking_ || motion_) return;
  applyOffset(clampOffset(contentOffset()));
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  if (inset == contentInset_) return;
  EdgeInsets before = adjustedContentInset();
  contentInset_ = inset;
  followEdgeAfterInsetChange(before);
}

void ScrollView::setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior) {
  if (behavior == adjustment_) return;
  EdgeInsets before = adjustedContentInset();
  adjustment_ = behavior;
  followEdgeAfterInsetChange(before);
}

void ScrollView::followEdgeAfterInsetChange(EdgeInsets before) {
  lastAdjusted_ = adjustedContentInset();
  setNeedsLayout();
  if (dragging_ || motion_) return;
  Point p = contentOffset();
  Point next = p;
  if (p.y == -before.top) next.y = -lastAdjusted_.top;
  if (p.x == -before.left) next.x = -lastAdjusted_.left;
  applyOffset(next);
}

EdgeInsets ScrollView::adjustedContentInset() const {
  EdgeInsets in = contentInset_;
  EdgeInsets safe;
  if (adjustment_ != ContentInsetAdjustmentBehavior::never) safe = safeAreaInsets();
  // Whether the content runs past the bounds along an axis, by the content inset alone (the safe
  // area must not decide whether the safe area is added).
  Size b = bounds().size;
  bool vertical = contentSize_.height + in.top + in.bottom > b.height || (bounces_ && alwaysV_);
  bool horizontal = contentSize_.width + in.left + in.right > b.width || (bounces_ && alwaysH_);
  bool addV = false, addH = false;
  switch (adjustment_) {
    case ContentInsetAdjustmentBehavior::automatic:
      addV = true;
      addH = horizontal;
      break;
    case ContentInsetAdjustmentBehavior::scrollableAxes:
      addV = vertical;
      addH = horizontal;
      break;
    case ContentInsetAdjustmentBehavior::always:
      addV = addH = true;
      break;
    case ContentInsetAdjustmentBehavior::never:
      break;
  }
  if (addV) in.top += safe.top, in.bottom += safe.bottom;
  if (addH) in.left += safe.left, in.right += safe.right;
  if (refreshInset_) in.top += RefreshControl::kHeight;
  return in;
}

Point ScrollView::minimumContentOffset() const {
  EdgeInsets in = adjustedContentInset();
  return {-in.left, -in.top};
}

Point ScrollView::maximumContentOffset() const {
  EdgeInsets in = adjustedContentInset();
  Size b = bounds().size;
  Point lo = minimumContentOffset();
  return {std::max(lo.x, contentSize_.width + in.right - b.width),
          std::max(lo.y, contentSize_.height + in.bottom - b.height)};
}

bool ScrollView::scrollsHorizontally() const {
  if (!scrollEnabled_) return false;
  return maximumContentOffset().x > minimumContentOffset().x || (bounces_ && alwaysH_);
}

bool ScrollView::scrollsVertically() const {
  if (!scrollEnabled_) return false;
  return maximumContentOffset().y > minimumContentOffset().y || (bounces_ && alwaysV_);
}

Point ScrollView::clampOffset(Point p) const {
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

void ScrollView::setDecelerationRate(double rate) {
  if (std::isfinite(rate) && rate > 0 && rate < 1) decelerationRate_ = rate;
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  setContentOffset(offsetShowing(rect, ScrollPosition::none), animated);
}

Point ScrollView::offsetShowing(const Rect& f, ScrollPosition position) const {
  Rect b = bounds();
  EdgeInsets in = adjustedContentInset();
  Point p = b.origin;
  switch (position) {
    case ScrollPosition::none:
      if (f.maxX() > b.maxX()) p.x = f.maxX() - b.width();
      if (f.minX() < p.x) p.x = f.minX();
      if (f.maxY() > b.maxY()) p.y = f.maxY() - b.height();
      if (f.minY() < p.y) p.y = f.minY();
      break;
    case ScrollPosition::top:
      p.y = f.minY() - in.top;
      break;
    case ScrollPosition::centeredVertically:
      p.y = f.midY() - (b.height() - in.top - in.bottom) / 2 - in.top;
      break;
    case ScrollPosition::bottom:
      p.y = f.maxY() - b.height() + in.bottom;
      break;
    case ScrollPosition::left:
      p.x = f.minX() - in.left;
      break;
    case ScrollPosition::centeredHorizontally:
      p.x = f.midX() - (b.width() - in.left - in.right) / 2 - in.left;
      break;
    case ScrollPosition::right:
      p.x = f.maxX() - b.width() + in.right;
      break;
  }
  return clampOffset(p);
}

void ScrollView::boundsSizeDidChange() {
  updateIndicators();
}

void ScrollView::didMoveToSuperview() {
  View::didMoveToSuperview();
  // Attaching needs the view's shared owner, which a constructor does not have yet.
  if (pan_->view().get() != this) addGestureRecognizer(pan_);
  // The safe area it now sits in may change its insets.
  setNeedsLayout();
}

void ScrollView::layoutSubviews() {
  View::layoutSubviews();
  if (pan_->view().get() != this) addGestureRecognizer(pan_);
  // A change of the safe area moves a scroll view resting at its top edge along with it.
  EdgeInsets now = adjustedContentInset();
  if (!(lastAdjusted_ == now)) followEdgeAfterInsetChange(lastAdjusted_);
  if (refresh_) {
    EdgeInsets in = now;
    if (refreshInset_) in.top -= RefreshControl::kHeight;
    Rect f{contentOffset().x, -in.top - RefreshControl::kHeight, bounds().width(),
           RefreshControl::kHeight};
    if (!(refresh_->frame() == f)) refresh_->setFrame(f);
  }
}

// ---- dragging ----

void ScrollView::touchDown() {
  tracking_ = true;
  caughtMotion_ = motion_.has_value() && motion_->kind != MotionKind::animation;
  touchStoppedMotion_ = caughtMotion_;
  if (motion_) {
    // A finger on moving content holds it where it is.
    motion_.reset();
    frameTimer_.reset();
  }
}

void ScrollView::touchUpWithoutDrag() {
  tracking_ = false;
  if (dragging_) return;
  bool caught = std::exchange(caughtMotion_, false);
  Point p = contentOffset();
  Point in = clampOffset(p);
  if (!(in == p)) {
    startMotion({MotionKind::bounce, mediaTime(), p, in});
    return;
  }
  // The deceleration the finger stopped is over: say so, as a drag that ends without momentum
  // would, so watchers that settle on rest are not left in between.
  if (caught) {
    scheduleIndicatorHide();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
  }
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer != pan_.get()) return View::gestureRecognizerShouldBegin(recognizer);
  bool h = scrollsHorizontally(), v = scrollsVertically();
  if (!h && !v) return false;
  Point t = pan_->translation(this);
  // A drag along an axis this view cannot scroll is left to the views around it.
  if (std::abs(t.x) > std::abs(t.y)) return h;
  return v;
}

void ScrollView::handlePan() {
  switch (pan_->state()) {
    case GestureState::began:
      beginDrag();
      break;
    case GestureState::changed:
      moveDrag();
      break;
    case GestureState::ended:
      endDrag();
      break;
    case GestureState::cancelled:
    case GestureState::failed:
      if (dragging_) endDrag();
      break;
    case GestureState::possible:
      break;
  }
}

void ScrollView::beginDrag() {
  stopMotion();
  caughtMotion_ = false;
  tracking_ = true;
  dragging_ = true;
  refreshArmed_ = true;
  dragStartRaw_ = bounces_ ? unRubberBand(contentOffset()) : contentOffset();
  lock_ = Lock::none;
  if (directionalLock_ && scrollsHorizontally() && scrollsVertically()) {
    Point t = pan_->translation(this);
    if (std::abs(t.x) >= 2 * std::abs(t.y))
      lock_ = Lock::horizontal;
    else if (std::abs(t.y) >= 2 * std::abs(t.x))
      lock_ = Lock::vertical;
  }
  showIndicators();
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  moveDrag();
}

void ScrollView::moveDrag() {
  if (!dragging_) return;
  Point t = pan_->translation(this);
  bool h = scrollsHorizontally() && lock_ != Lock::vertical;
  bool v = scrollsVertically() && lock_ != Lock::horizontal;
  Point cur = contentOffset();
  Point raw = mixAxes(cur, dragStartRaw_ - t, h, v);
  Point shown = bounces_ ? rubberBand(raw) : clampOffset(raw);
  applyOffset(mixAxes(cur, shown, h, v));
  // One pull, one refresh: a refresh that ends while the finger still holds the content down
  // waits for the next drag, or every frame of a long pull would start another.
  if (refresh_ && refreshArmed_ && !refresh_->isRefreshing()) {
    double pull = minimumContentOffset().y - contentOffset().y;
    if (pull >= RefreshControl::kTriggerDistance) {
      refreshArmed_ = false;
      refresh_->start(true);
    }
  }
}

void ScrollView::endDrag() {
  if (!dragging_) return;
  bool h = scrollsHorizontally() && lock_ != Lock::vertical;
  bool v = scrollsVertically() && lock_ != Lock::horizontal;
  Point pv = pan_->velocity(this);
  // Content moves against the finger; points a second become points a millisecond.
  Point velocity{h ? -pv.x / 1000.0 : 0, v ? -pv.y / 1000.0 : 0};
  Point cur = contentOffset();
  Point inside = clampOffset(cur);
  bool outside = !(inside == cur);
  Point target;
  if (paging_) {
    target = pagingTarget(velocity);
  } else {
    // Where exponential slowing at the rate leaves the content: v0 / -ln(rate).
    double k = -std::log(decelerationRate_);
    target = {cur.x + velocity.x / k, cur.y + velocity.y / k};
    // Past an edge the content goes back to the edge, whatever the finger did.
    if (cur.x != inside.x) target.x = inside.x;
    if (cur.y != inside.y) target.y = inside.y;
  }
  target = mixAxes(cur, clampOffset(target), h, v);
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, target);
  target = clampOffset(target);
  bool decelerate =
      outside || std::abs(target.x - cur.x) > 1e-9 || std::abs(target.y - cur.y) > 1e-9;
  dragging_ = false;
  tracking_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  // The delegate may have started a move of its own.
  if (motion_) return;
  if (!decelerate) {
    scheduleIndicatorHide();
    return;
  }
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  if (motion_) return;
  cur = contentOffset();
  bool bounce = !(clampOffset(cur) == cur);
  startMotion({bounce ? MotionKind::bounce : MotionKind::decelerate, mediaTime(), cur, target});
}

// ---- indicators ----

void ScrollView::showIndicators() {
  indicatorsShown_ = true;
  indicatorHide_.reset();
  updateIndicators();
}

void ScrollView::scheduleIndicatorHide() {
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  indicatorHide_ = scheduleOnce(kIndicatorHideDelay, [weak] {
    if (auto s = weak.lock()) {
      if (s->dragging_ || s->motion_) return;
      s->indicatorsShown_ = false;
      s->updateIndicators();
    }
  });
}

std::optional<Rect> ScrollView::verticalIndicatorFrame() const {
  if (vIndicator_->isHidden()) return std::nullopt;
  return vIndicator_->frame();
}

std::optional<Rect> ScrollView::horizontalIndicatorFrame() const {
  if (hIndicator_->isHidden()) return std::nullopt;
  return hIndicator_->frame();
}

void ScrollView::updateIndicators() {
  Transaction::Scope scope;
  Transaction::setDisableActions(true);
  Rect b = bounds();
  EdgeInsets in = adjustedContentInset();
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  Point p = contentOffset();
  auto place = [&](Layer& bar, bool show, bool vertical) {
    double extent = vertical ? contentSize_.height + in.top + in.bottom
                             : contentSize_.width + in.left + in.right;
    double view = vertical ? b.height() : b.width();
    show = show && indicatorsShown_ && extent > view && view > 0;
    if (!show) {
      bar.setHidden(true);
      return;
    }
    if (bar.superlayer().get() != &layer())
      layer().addSublayer(vIndicator_.get() == &bar ? vIndicator_ : hIndicator_);
    double start = vertical ? in.top : in.left;
    double end = vertical ? in.bottom : in.right;
    double track = view - start - end - 2 * kIndicatorMargin - kIndicatorThickness;
    if (track <= 0) {
      bar.setHidden(true);
      return;
    }
    double length = std::max(kIndicatorMinLength, track * view / extent);
    double pos = vertical ? p.y : p.x;
    double min = vertical ? lo.y : lo.x, max = vertical ? hi.y : hi.x;
    // Past an edge the bar shortens, down to a dot.
    double over = pos < min ? min - pos : (pos > max ? pos - max : 0);
    length = std::max(kIndicatorThickness * 2, std::min(length, track) - over);
    double frac = max > min ? std::clamp((pos - min) / (max - min), 0.0, 1.0) : 0;
    double along = start + kIndicatorMargin + (track - length) * frac;
    Rect f = vertical ? Rect{p.x + b.width() - kIndicatorMargin - kIndicatorThickness, p.y + along,
                             kIndicatorThickness, length}
                      : Rect{p.x + along, p.y + b.height() - kIndicatorMargin - kIndicatorThickness,
                             length, kIndicatorThickness};
    bar.setFrame(f);
    bar.setHidden(false);
  };
  place(*vIndicator_, showsV_, true);
  place(*hIndicator_, showsH_, false);
}

// ---- refresh control ----

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  if (control == refresh_) return;
  if (refresh_) {
    refresh_->removeFromSuperview();
    refresh_->scrollView_.reset();
  }
  EdgeInsets before = adjustedContentInset();
  refresh_ = std::move(control);
  refreshInset_ = false;
  if (refresh_) {
    refresh_->scrollView_ = std::static_pointer_cast<ScrollView>(shared_from_this());
    insertSubview(refresh_, 0);
    refreshInset_ = refresh_->isRefreshing();
  }
  followEdgeAfterInsetChange(before);
}

void ScrollView::refreshControlStateChanged() {
  if (!refresh_) return;
  bool want = refresh_->isRefreshing();
  if (want == refreshInset_) return;
  refreshInset_ = want;
  lastAdjusted_ = adjustedContentInset();
  setNeedsLayout();
  if (want || dragging_) return;
  // Ending: a scroll view showing the control glides back to the content's top.
  Point p = contentOffset();
  Point in = clampOffset(p);
  if (in == p) return;
  stopMotion();
  Motion m{MotionKind::animation, mediaTime(), p, in, kAnimationDuration};
  m.silent = true;
  startMotion(m);
}

}  // namespace views
