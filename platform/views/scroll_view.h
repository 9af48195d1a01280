#pragma once

#include <memory>
#include <optional>

#include "platform/views/control.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/index_path.h"
#include "platform/views/label.h"
#include "platform/views/refresh_control.h"
#include "platform/views/view.h"

namespace views {

class ScrollView;

// What a scroll view tells the object that watches it. Every call is optional. Held weakly.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // Every change of the content offset: drags, deceleration, bounces, animations and
  // programmatic moves alike.
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // The finger lifted. `velocity` is in points a millisecond, positive towards growing offsets;
  // `targetContentOffset` is where deceleration will come to rest, and the delegate may move it:
  // the offset then ends exactly on what it wrote (kept within the scrollable range).
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {
    (void)velocity, (void)targetContentOffset;
  }
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) { (void)willDecelerate; }
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  // Deceleration, or the bounce back after a drag past an edge, has come to rest.
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  // An animated setContentOffset or scrollRectToVisible has arrived.
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

// Which safe-area edges join the content inset.
enum class ContentInsetAdjustmentBehavior {
  // Top and bottom always, left and right when the content scrolls horizontally.
  automatic,
  // The edges of the axes the content scrolls along.
  scrollableAxes,
  never,
  always,
};

// The two deceleration rates: the share of its speed the content keeps each millisecond.
namespace deceleration_rate {
inline constexpr double normal = 0.998;
inline constexpr double fast = 0.99;
}  // namespace deceleration_rate

// The phone's scroll view. The content offset is the origin of the bounds, so subviews are
// placed in content coordinates and move as the offset changes. A pan drags the content (past an
// edge it follows the finger ever more stiffly, the rubber band); on release it decelerates at
// the deceleration rate, pages, or bounces back inside the range. All motion runs on the
// run-loop clock at 60 frames a second. Main thread only.
class ScrollView : public View {
 public:
  static std::shared_ptr<ScrollView> make(const Rect& frame = {}) {
    return std::make_shared<ScrollView>(frame);
  }
  explicit ScrollView(const Rect& frame = {});
  ~ScrollView() override;
  const char* className() const override { return "ScrollView"; }

  Point contentOffset() const { return bounds().origin; }
  // Stops any motion; not animated, the delegate hears did-scroll when the offset changed.
  void setContentOffset(Point offset);
  // Animated: moves over a third of a second and ends with did-end-scrolling-animation (nothing
  // when already there).
  void setContentOffset(Point offset, bool animated);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  // A scroll view resting at its top (or left) edge stays at the edge as insets change.
  void setContentInset(const EdgeInsets& inset);
  ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustment_; }
  void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior);
  // The content inset plus the safe area the behaviour lets in, plus a refreshing control.
  EdgeInsets adjustedContentInset() const;
  // The range the offset rests in: from (-left, -top) to where the content's far edge plus its
  // inset meets the far edge of the bounds (never below the minimum).
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsH_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsV_ = shows; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  // With bounces on, an axis whose content fits still follows a drag and bounces back.
  bool alwaysBounceVertical() const { return alwaysV_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysV_ = bounce; }
  bool alwaysBounceHorizontal() const { return alwaysH_; }
  void setAlwaysBounceHorizontal(bool bounce) { alwaysH_ = bounce; }
  // Drags come to rest on multiples of the bounds size.
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool paging) { paging_ = paging; }
  // A drag that starts mostly along one axis stays on it.
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool lock) { directionalLock_ = lock; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate);

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // A finger is on the content.
  bool isTracking() const { return tracking_; }
  // The finger has moved the content and not yet lifted.
  bool isDragging() const { return dragging_; }
  // Decelerating or bouncing back after a drag.
  bool isDecelerating() const { return motion_ && motion_->kind != MotionKind::animation; }
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  // Scrolls the least distance that shows the rectangle (content coordinates).
  void scrollRectToVisible(const Rect& rect, bool animated);
  // The offset (within the range) that leaves `rect` at `position` of the area inside the
  // adjusted inset; ScrollPosition::none gives the least movement that shows it.
  Point offsetShowing(const Rect& rect, ScrollPosition position) const;

  // A pull-to-refresh control shown above the content; null removes it.
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refresh_; }
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  // The scroll indicators' current frames (content coordinates), nullopt while hidden.
  std::optional<Rect> verticalIndicatorFrame() const;
  std::optional<Rect> horizontalIndicatorFrame() const;

  void layoutSubviews() override;
  void didMoveToSuperview() override;
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

  // Internal: the refresh control's inset changes and its trigger.
  void refreshControlStateChanged();

 protected:
  // A resting offset beyond the range (the content shrank) is brought back to its end.
  void keepOffsetInRange();
  // Whether the latest touch-down stopped moving content: such a touch only stops it, so a tap
  // it makes selects nothing.
  bool touchStoppedMotion() const { return touchStoppedMotion_; }
  // Called after every change of the offset, before the delegate hears it (for subclasses that
  // place their content by the offset).
  virtual void contentOffsetDidChange() {}
  void boundsSizeDidChange() override;

 private:
  enum class MotionKind { decelerate, bounce, animation };
  struct Motion {
    MotionKind kind;
    double start;
    Point from;
    Point to;
    double duration = 0;  // animations only
    bool silent = false;  // an internal move that reports no did-end-scrolling-animation
  };
  class Pan;
  friend class Pan;

  void applyOffset(Point offset);
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  Point clampOffset(Point p) const;
  Point rubberBand(Point raw) const;
  Point unRubberBand(Point shown) const;
  void followEdgeAfterInsetChange(EdgeInsets before);

  void touchDown();
  void touchUpWithoutDrag();
  void handlePan();
  void beginDrag();
  void moveDrag();
  void endDrag();
  Point pagingTarget(Point velocity) const;

  void startMotion(Motion motion);
  void stopMotion();
  void step();
  void finishMotion();

  void showIndicators();
  void scheduleIndicatorHide();
  void updateIndicators();

  Size contentSize_;
  EdgeInsets contentInset_;
  ContentInsetAdjustmentBehavior adjustment_ = ContentInsetAdjustmentBehavior::automatic;
  // The adjusted inset the offset was last placed by.
  EdgeInsets lastAdjusted_;
  bool showsH_ = true, showsV_ = true;
  bool bounces_ = true, alwaysV_ = false, alwaysH_ = false;
  bool paging_ = false, directionalLock_ = false, scrollEnabled_ = true;
  double decelerationRate_ = deceleration_rate::normal;
  std::weak_ptr<ScrollViewDelegate> delegate_;

  std::shared_ptr<PanGestureRecognizer> pan_;
  bool tracking_ = false;
  bool dragging_ = false;
  bool caughtMotion_ = false;
  bool touchStoppedMotion_ = false;
  Point dragStartRaw_;
  enum class Lock { none, horizontal, vertical } lock_ = Lock::none;

  std::optional<Motion> motion_;
  TimerHandle frameTimer_;

  std::shared_ptr<Layer> vIndicator_, hIndicator_;
  bool indicatorsShown_ = false;
  TimerHandle indicatorHide_;

  std::shared_ptr<RefreshControl> refresh_;
  bool refreshInset_ = false;
  // Whether the drag under way may still start a refresh.
  bool refreshArmed_ = false;
};

}  // namespace views
