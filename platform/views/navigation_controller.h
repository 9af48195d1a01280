#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/label.h"
#include "platform/views/navigation_bar.h"
#include "platform/views/view_controller.h"

namespace views {

class NavigationController;

enum class NavigationOperation { none, push, pop };

// What an animator of a controller transition works with: the container both views are in,
// the two controllers and where their views end up.
class ViewControllerTransitionContext
    : public std::enable_shared_from_this<ViewControllerTransitionContext> {
 public:
  virtual ~ViewControllerTransitionContext() = default;
  virtual View& containerView() = 0;
  virtual std::shared_ptr<ViewController> fromViewController() const = 0;
  virtual std::shared_ptr<ViewController> toViewController() const = 0;
  virtual Rect finalFrame(const ViewController& controller) const = 0;
  virtual bool isAnimated() const = 0;
  // The animator calls this once when its animation is over.
  virtual void completeTransition(bool didComplete) = 0;
};

// A custom animation of a controller transition. When it starts, the destination's view is
// already in the container at its final frame (above the source's on a push, below on a pop);
// the animator animates what it likes and calls completeTransition. An animator that waits for
// its animation keeps the context with shared_from_this().
class ViewControllerAnimatedTransitioning {
 public:
  virtual ~ViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(ViewControllerTransitionContext& context) = 0;
  virtual void animateTransition(ViewControllerTransitionContext& context) = 0;
};

// Cross-fades from one controller to the other.
class FadeTransition : public ViewControllerAnimatedTransitioning {
 public:
  explicit FadeTransition(double duration = 0.3) : duration_(duration) {}
  double transitionDuration(ViewControllerTransitionContext&) override { return duration_; }
  void animateTransition(ViewControllerTransitionContext& context) override;

 private:
  double duration_;
};

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& navigation, ViewController& controller,
                                      bool animated) {
    (void)navigation, (void)controller, (void)animated;
  }
  virtual void didShowViewController(NavigationController& navigation, ViewController& controller,
                                     bool animated) {
    (void)navigation, (void)controller, (void)animated;
  }
  // A custom animator for an animated push or pop; null keeps the slide.
  virtual std::shared_ptr<ViewControllerAnimatedTransitioning> animationController(
      NavigationController& navigation, NavigationOperation operation, ViewController& from,
      ViewController& to) {
    (void)navigation, (void)operation, (void)from, (void)to;
    return nullptr;
  }
};

// A stack of controllers, the top one shown. Pushing slides the new controller's view in from
// the right over the old one, popping slides it back out; a delegate may give another animation
// (a fade, say). A swipe from the left edge pops interactively: released past half the width or
// flicked, the pop completes; otherwise it is cancelled and the top controller stays. Changes
// asked for while a transition runs wait for it to end, and no new touch reaches the controller's
// views until it has (a quick second tap lands on nothing, not on the incoming screen). The stack
// is changed at once on a push or a pop (an interactive pop changes it when it completes). Main
// thread only.
class NavigationController : public ViewController {
 public:
  static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root = nullptr);
  const char* className() const override { return "NavigationController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The popped controller; none at the root.
  std::shared_ptr<ViewController> popViewController(bool animated);
  // The controllers taken off, bottom first; empty when `controller` is not on the stack.
  std::vector<std::shared_ptr<ViewController>> popToViewController(
      const std::shared_ptr<ViewController>& controller, bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  // Replaces the stack; a new top is pushed or popped to (animated when asked), an unchanged top
  // stays without a transition.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // The edge swipe that pops; disable it to keep the top controller in place.
  const std::shared_ptr<PanGestureRecognizer>& interactivePopGestureRecognizer();

  std::weak_ptr<NavigationControllerDelegate> delegate;

  // Whether a push or pop is under way.
  bool isTransitioning() const { return transitioning_; }

  static constexpr double kSlideDuration = 0.35;
  // A swipe starts only this close to the left edge.
  static constexpr double kEdgeWidth = 24;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return true; }

 protected:
  void childTitleDidChange(ViewController& child) override;

 private:
  class Context;
  struct Transition;
  void installTop();
  void placeChildView(ViewController& controller);
  void updateBar();
  void updateBottomBar();
  double barHeight() const;
  void transition(const std::shared_ptr<ViewController>& from,
                  const std::shared_ptr<ViewController>& to, NavigationOperation operation,
                  bool animated, std::vector<std::shared_ptr<ViewController>> removed,
                  std::vector<std::shared_ptr<ViewController>> added);
  void finish(const std::shared_ptr<Transition>& t, bool completed);
  void handleEdgePan(PanGestureRecognizer& pan);
  bool shown() const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<View> container_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::shared_ptr<PanGestureRecognizer> edgePan_;
  std::shared_ptr<GestureRecognizerDelegate> edgePanDelegate_;
  bool transitioning_ = false;
  std::shared_ptr<Transition> current_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace views
