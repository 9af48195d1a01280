/*
 * Keeps a stack of child controllers, shows the top one's view under a bar and moves between views
 * by animation or by an edge swipe. The stack methods change stack_ and hand the old and new top
 * to transition(), which starts an animator or ends at once; a swipe builds the same Transition
 * record in handleEdgePan. Both routes end in finish(), which settles views, appearance calls and
 * parent links. While transitioning_ is set, new requests go into pending_, and finish() runs them
 * in order after clearing the flag.
 */
#include "platform/views/navigation_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/views/screen.h"
#include "platform/views/tab_bar_controller.h"

namespace views {

// ---- transitions ----

struct NavigationController::Transition {
  std::shared_ptr<ViewController> from;
  std::shared_ptr<ViewController> to;
  NavigationOperation operation = NavigationOperation::none;
  bool animated = false;
  // Read once from shown() at the start, so that finish() ends appearance calls on completion just
  // when the start began them.
  bool visible = false;
  // Controllers leaving or joining the stack. Their parent change is announced before the move and
  // concluded in finish(), so a popped controller keeps its parent while its view still slides.
  std::vector<std::shared_ptr<ViewController>> removed;
  std::vector<std::shared_ptr<ViewController>> added;
  // Owned here while the context points back weakly; a strong pointer both ways would keep the two
  // alive forever.
  std::shared_ptr<Context> context;
  std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
  bool interactive = false;
  // Makes finish() act once, even if an animator reports its end twice.
  bool done = false;
};

// Gives an animator the two controllers and passes its end report on to finish(). The controller
// and the Transition are held weakly, so a late report after either is gone does nothing, and the
// getters then return null.
class NavigationController::Context : public ViewControllerTransitionContext {
 public:
  Context(const std::shared_ptr<NavigationController>& nav, const std::shared_ptr<Transition>& t)
      : nav_(nav), container_(nav->view()), t_(t) {}
  View& containerView() override { return *container_; }
  std::shared_ptr<ViewController> fromViewController() const override {
    auto t = t_.lock();
    return t ? t->from : nullptr;
  }
  std::shared_ptr<ViewController> toViewController() const override {
    auto t = t_.lock();
    return t ? t->to : nullptr;
  }
  Rect finalFrame(const ViewController&) const override { return container_->bounds(); }
  bool isAnimated() const override { return true; }
  void completeTransition(bool didComplete) override {
    auto nav = nav_.lock();
    auto t = t_.lock();
    if (nav && t) nav->finish(t, didComplete);
  }

 private:
  std::weak_ptr<NavigationController> nav_;
  std::shared_ptr<View> container_;
  std::weak_ptr<Transition> t_;
};

namespace {

// The phone's push and pop: the incoming view slides across from the right edge while the
// outgoing one moves a third of the way to the left (and back, on a pop).
class SlideTransition : public ViewControllerAnimatedTransitioning {
 public:
  explicit SlideTransition(bool push) : push_(push) {}
  double transitionDuration(ViewControllerTransitionContext&) override {
    return NavigationController::kSlideDuration;
  }
  void animateTransition(ViewControllerTransitionContext& ctx) override {
    auto from = ctx.fromViewController()->view();
    auto to = ctx.toViewController()->view();
    Rect b = ctx.containerView().bounds();
    double w = b.width();
    // The destination already stands at its final frame, so it is first moved to where the slide
    // begins. With a width of 400, a push starts it at x = 400 and a pop at x = -120.
    if (push_)
      to->setFrame(b.offsetBy(w, 0));
    else
      to->setFrame(b.offsetBy(-w * 0.3, 0));
    AnimationOptions options;
    options.curve = AnimationCurve::easeOut;
    // Weakly: the animation lives in the moving views' layers, and the context holds the stack's
    // view, which holds them; a stack let go before the end would keep them all.
    std::weak_ptr<ViewControllerTransitionContext> context = ctx.shared_from_this();
    // The first closure borrows locals by reference and so must run before this method returns.
    // The completion may run later, which is why it holds its own copy of the weak pointer.
    View::animate(
        transitionDuration(ctx), 0, options,
        [&] {
          to->setFrame(b);
          from->setFrame(push_ ? b.offsetBy(-w * 0.3, 0) : b.offsetBy(w, 0));
        },
        [context](bool) {
          if (auto c = context.lock()) c->completeTransition(true);
        });
  }

 private:
  bool push_;
};

// The controller's own view. While a push or pop moves, its views stand at their final frames
// and only their pictures slide, so touches would reach a screen not yet (or no longer) shown:
// like a phone's, it takes none until the transition is over. A touch that began before (the edge
// swipe that drives an interactive pop) keeps going to where it began.
class TransitionGuardView : public View {
 public:
  TransitionGuardView(const Rect& frame, std::function<bool()> transitioning)
      : View(frame), transitioning_(std::move(transitioning)) {}
  std::shared_ptr<View> hitTest(Point p, const Event* event) override {
    // Returning null here covers the bar as well as the child views, since all of them are
    // subviews of this view.
    if (transitioning_()) return nullptr;
    return View::hitTest(p, event);
  }

 private:
  std::function<bool()> transitioning_;
};

// Screens the edge swipe in two steps: a touch must first land near the left edge with something
// to pop, then the movement must go mainly to the right.
class EdgePanDelegate : public GestureRecognizerDelegate {
 public:
  explicit EdgePanDelegate(std::weak_ptr<NavigationController> nav) : nav_(std::move(nav)) {}
  bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
    auto nav = nav_.lock();
    if (!nav || nav->viewControllers().size() < 2 || nav->isTransitioning()) return false;
    return touch.location(nav->view().get()).x < NavigationController::kEdgeWidth;
  }
  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override {
    auto nav = nav_.lock();
    auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
    // Asked again here because a transition may have started between the touch going down and the
    // finger moving.
    if (!nav || pan == nullptr || nav->isTransitioning()) return false;
    Point t = pan->translation(nav->view().get());
    // A movement of (10, 4) begins the pop; (4, 10) is too steep and (-10, 2) goes the wrong way.
    return t.x > 0 && std::abs(t.x) > std::abs(t.y);
  }

 private:
  std::weak_ptr<NavigationController> nav_;
};

}  // namespace

void FadeTransition::animateTransition(ViewControllerTransitionContext& ctx) {
  auto from = ctx.fromViewController()->view();
  auto to = ctx.toViewController()->view();
  // Both alphas are remembered because a view need not be fully opaque: the destination fades up
  // to its own value, not to 1.
  double fromAlpha = from->alpha();
  double toAlpha = to->alpha();
  to->setAlpha(0);
  // Weakly, as for the slide: the animation lives in the views' layers.
  std::weak_ptr<ViewControllerTransitionContext> context = ctx.shared_from_this();
  std::weak_ptr<View> faded = from;
  View::animate(
      duration_,
      [&] {
        to->setAlpha(toAlpha);
        from->setAlpha(0);
      },
      [context, faded, fromAlpha](bool) {
        // The source may be shown again later, for example after a pop back to it, and would stay
        // invisible if its alpha were left at 0. This is done even when the context has gone.
        if (auto f = faded.lock()) f->setAlpha(fromAlpha);
        if (auto c = context.lock()) c->completeTransition(true);
      });
}

// ---- the controller ----

std::shared_ptr<NavigationController> NavigationController::make(
    std::shared_ptr<ViewController> root) {
  // The controller has to be owned by a shared_ptr, since loadView, transition and finish call
  // shared_from_this().
  auto nav = std::make_shared<NavigationController>();
  if (root) nav->setViewControllers({std::move(root)}, false);
  return nav;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  // Looks one level up only: a controller presented by the presented one is not followed.
  if (auto p = top->presentedViewController()) return p;
  return top;
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  // The bar is created in loadView, so asking for it loads the view; without that the result would
  // be null.
  loadViewIfNeeded();
  return bar_;
}

const std::shared_ptr<PanGestureRecognizer>&
NavigationController::interactivePopGestureRecognizer() {
  loadViewIfNeeded();
  return edgePan_;
}

// True only once appearing has ended. A push made earlier, even an animated one, is therefore
// carried out at once and sends no appearance calls of its own.
bool NavigationController::shown() const {
  return appearanceState() == AppearanceState::appeared;
}

double NavigationController::barHeight() const {
  auto v = viewIfLoaded();
  // Without a loaded view there is no inset to read and the result is 44; with a top inset of 47
  // it is 91.
  double top = v ? v->safeAreaInsets().top : 0;
  return top + NavigationBar::kContentHeight;
}

void NavigationController::loadView() {
  // The closures below are stored in objects this controller owns, so they hold it weakly; a
  // strong pointer would form a cycle and it would never be freed.
  std::weak_ptr<NavigationController> weak =
      std::static_pointer_cast<NavigationController>(shared_from_this());
  auto v = std::make_shared<TransitionGuardView>(Screen::main().bounds(), [weak] {
    auto nav = weak.lock();
    return nav && nav->isTransitioning();
  });
  setView(v);
  container_ = v;
  bar_ = std::make_shared<NavigationBar>();
  bar_->onBack = [weak] {
    if (auto nav = weak.lock()) nav->popViewController(true);
  };
  bar_->setHidden(barHidden_);
  v->addSubview(bar_);
  edgePan_ = PanGestureRecognizer::make([weak](GestureRecognizer& g) {
    if (auto nav = weak.lock()) nav->handleEdgePan(static_cast<PanGestureRecognizer&>(g));
  });
  edgePanDelegate_ = std::make_shared<EdgePanDelegate>(weak);
  edgePan_->delegate = edgePanDelegate_;
  v->addGestureRecognizer(edgePan_);
  // Shows whatever was put on the stack before the view existed. It comes last because placing a
  // child needs both the view and bar_.
  installTop();
}

void NavigationController::installTop() {
  if (auto top = topViewController()) placeChildView(*top);
  updateBar();
}

void NavigationController::placeChildView(ViewController& controller) {
  auto v = controller.view();
  auto mine = view();
  // The child covers the whole area, including the part behind the bar, and the inset tells it how
  // much of its top is covered. A hidden bar gives an inset of 0.
  v->setFrame(mine->bounds());
  v->setSafeAreaInsets({barHidden_ ? 0 : barHeight(), 0, 0, 0});
  // A view already in place keeps its position among the subviews; a new one goes directly under
  // the bar and so above the other children.
  if (v->superview() != mine) mine->insertSubviewBelow(v, bar_.get());
}

void NavigationController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  double h = barHeight();
  bar_->setFrame({0, barHidden_ ? -h : 0, b.width(), h});
  // The moving views' frames belong to the animation or the swipe until finish() puts them at
  // their final places, so a layout pass in between must not reset them.
  if (transitioning_) return;
  if (auto top = topViewController()) {
    if (auto v = top->viewIfLoaded(); v && v->superview() == view()) {
      v->setFrame(b);
      v->setSafeAreaInsets({barHidden_ ? 0 : h, 0, 0, 0});
    }
  }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (hidden == barHidden_) return;
  barHidden_ = hidden;
  // Before loading, only the flag is stored; loadView applies it to the new bar.
  if (!isViewLoaded()) return;
  double h = barHeight();
  Rect b = view()->bounds();
  if (auto top = topViewController())
    if (auto v = top->viewIfLoaded()) v->setSafeAreaInsets({hidden ? 0 : h, 0, 0, 0});
  // When showing, the bar is made visible before it slides in; when hiding, it is marked hidden
  // only in the completion, or the slide out would not be seen.
  if (!hidden) bar_->setHidden(false);
  auto place = [this, hidden, h, b] { bar_->setFrame({0, hidden ? -h : 0, b.width(), h}); };
  auto done = [weak = std::weak_ptr<NavigationBar>(bar_), hidden](bool) {
    if (auto bar = weak.lock()) bar->setHidden(hidden);
  };
  if (animated && shown()) {
    View::animate(0.25, place, done);
  } else {
    place();
    done(true);
  }
}

void NavigationController::childTitleDidChange(ViewController&) {
  updateBar();
}

void NavigationController::updateBar() {
  // Titles and the stack can change before the view is loaded; installTop fills the bar later.
  if (!bar_) return;
  std::optional<std::string> title;
  std::optional<std::string> back;
  if (!stack_.empty()) {
    title = stack_.back()->title();
    // The back button carries the title of the controller below. For a stack titled Home, Detail
    // the bar shows Detail with Home on the button, and an untitled controller below gives "Back".
    if (stack_.size() > 1) back = stack_[stack_.size() - 2]->title().value_or("Back");
  }
  bar_->setItems(title, back);
}

void NavigationController::updateBottomBar() {
  if (auto tab = tabBarController()) tab->childStackDidChange();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
  if (!controller) return;
  if (transitioning_) {
    // The queued call goes through the whole method again, so the checks below are made against
    // the stack as it is then, not as it is now.
    pending_.push_back([this, controller, animated] { pushViewController(controller, animated); });
    return;
  }
  // A controller can have one parent and one place on the stack, so a duplicate, another parent's
  // child or a presented controller is logged and ignored.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end() ||
      (controller->parent() && controller->parent().get() != this) ||
      controller->presentingViewController()) {
    core::log("[NavigationController] " + controller->description() +
              " is already on a stack or shown elsewhere; not pushed");
    return;
  }
  std::shared_ptr<ViewController> from = topViewController();
  addChild(controller);
  stack_.push_back(controller);
  // With no view there is nothing to animate, so the parent change is concluded at once and
  // loadView places the top controller later.
  if (!isViewLoaded()) {
    controller->didMoveToParent(this);
    return;
  }
  // The first controller has no predecessor to slide over, so it is placed directly, and its
  // appearance calls are made in one go if the stack is on screen.
  if (!from) {
    placeChildView(*controller);
    if (shown()) {
      controller->beginAppearanceTransition(true, false);
      controller->endAppearanceTransition();
    }
    controller->didMoveToParent(this);
    updateBar();
    updateBottomBar();
    return;
  }
  transition(from, controller, NavigationOperation::push, animated, {}, {controller});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (transitioning_) {
    pending_.push_back([this, animated] { popViewController(animated); });
    // Null also means that the pop was queued, so a caller can't take it as proof that nothing
    // will be popped.
    return nullptr;
  }
  if (stack_.size() < 2) return nullptr;
  std::shared_ptr<ViewController> from = stack_.back();
  // Taken off before the transition starts, because stack_.back() must then be the destination and
  // the bar reads its titles from the stack.
  stack_.pop_back();
  from->willMoveToParent(nullptr);
  if (!isViewLoaded()) {
    from->removeFromParent();
    return from;
  }
  transition(from, stack_.back(), NavigationOperation::pop, animated, {from}, {});
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  if (transitioning_) {
    pending_.push_back([this, controller, animated] { popToViewController(controller, animated); });
    return {};
  }
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // An unknown controller or the current top leaves the stack unchanged.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  // Copied before the erase destroys these entries. Popping A, B, C, D to B removes C and D, but
  // only D's view slides, straight to B.
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  std::shared_ptr<ViewController> from = stack_.back();
  stack_.erase(it + 1, stack_.end());
  for (const auto& r : removed) r->willMoveToParent(nullptr);
  if (!isViewLoaded()) {
    for (const auto& r : removed) r->removeFromParent();
    return removed;
  }
  transition(from, controller, NavigationOperation::pop, animated, removed, {});
  return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
  if (transitioning_) {
    pending_.push_back([this, animated] { popToRootViewController(animated); });
    return {};
  }
  if (stack_.empty()) return {};
  // This passes a reference to the first element, which stays valid because popToViewController
  // erases only elements after it.
  return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  if (transitioning_) {
    pending_.push_back(
        [this, controllers, animated] { setViewControllers(controllers, animated); });
    return;
  }
  // A controller appears once, at its last place; null entries and controllers shown
  // elsewhere are left out.
  std::vector<std::shared_ptr<ViewController>> list;
  // Walking backwards while inserting at the front keeps the order and lets the last duplicate
  // win: A, B, A becomes B, A.
  for (auto it = controllers.rbegin(); it != controllers.rend(); ++it) {
    const auto& c = *it;
    if (!c || std::find(list.begin(), list.end(), c) != list.end()) continue;
    if ((c->parent() && c->parent().get() != this) || c.get() == this) continue;
    list.insert(list.begin(), c);
  }
  std::vector<std::shared_ptr<ViewController>> removed, added;
  // Controllers in both the old and the new stack land in neither list, so they keep their parent
  // and get no parent calls.
  for (const auto& c : stack_)
    if (std::find(list.begin(), list.end(), c) == list.end()) removed.push_back(c);
  for (const auto& c : list)
    if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) added.push_back(c);
  std::shared_ptr<ViewController> oldTop = topViewController();
  for (const auto& r : removed) r->willMoveToParent(nullptr);
  for (const auto& a : added) addChild(a);
  stack_ = list;
  std::shared_ptr<ViewController> newTop = topViewController();

  if (isViewLoaded() && oldTop && newTop && oldTop != newTop) {
    bool wasOnStack = std::find(removed.begin(), removed.end(), oldTop) == removed.end();
    // The old top still below the new one: a push; otherwise a pop to the new top.
    NavigationOperation op =
        wasOnStack || std::find(added.begin(), added.end(), newTop) != added.end()
            ? NavigationOperation::push
            : NavigationOperation::pop;
    transition(oldTop, newTop, op, animated, removed, added);
    return;
  }
  // Reached when the old or the new stack is empty, as there is then no pair of views to animate
  // between.
  if (isViewLoaded() && oldTop != newTop) {
    if (oldTop) {
      if (shown()) oldTop->beginAppearanceTransition(false, false);
      if (auto v = oldTop->viewIfLoaded()) v->removeFromSuperview();
      if (shown()) oldTop->endAppearanceTransition();
    }
    if (newTop) {
      placeChildView(*newTop);
      if (shown()) {
        newTop->beginAppearanceTransition(true, false);
        newTop->endAppearanceTransition();
      }
    }
  }
  for (const auto& r : removed) r->removeFromParent();
  for (const auto& a : added) a->didMoveToParent(this);
  updateBar();
  updateBottomBar();
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to,
                                      NavigationOperation operation, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed,
                                      std::vector<std::shared_ptr<ViewController>> added) {
  // Set before any callback can run, so changes asked for by the delegate or the controllers are
  // queued. This also keeps stack_ still while `to` may refer to one of its elements, as it does
  // in popViewController.
  transitioning_ = true;
  auto t = std::make_shared<Transition>();
  t->from = from;
  t->to = to;
  t->operation = operation;
  t->visible = shown();
  // Off screen no animation is started, and the change is finished within this call.
  t->animated = animated && t->visible;
  t->removed = std::move(removed);
  t->added = std::move(added);

  to->loadViewIfNeeded();
  placeChildView(*to);
  if (operation == NavigationOperation::pop) {
    // placeChildView puts a newly inserted view above the source, which suits a push; a pop has to
    // uncover the destination, so it goes beneath.
    if (auto fv = from->viewIfLoaded()) view()->insertSubviewBelow(to->view(), fv.get());
  }
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  if (auto d = delegate.lock()) d->willShowViewController(*this, *to, t->animated);
  if (t->visible) {
    from->beginAppearanceTransition(false, t->animated);
    to->beginAppearanceTransition(true, t->animated);
  }
  updateBar();
  updateBottomBar();
  if (!t->animated) {
    finish(t, true);
    return;
  }
  if (auto d = delegate.lock()) t->animator = d->animationController(*this, operation, *from, *to);
  if (!t->animator)
    t->animator = std::make_shared<SlideTransition>(operation != NavigationOperation::pop);
  t->context = std::make_shared<Context>(self, t);
  // Stored before the animator starts, because one that completes at once runs finish(), which
  // clears current_; storing it afterwards would leave a finished transition behind. It also keeps
  // the context alive for animators that hold it weakly.
  current_ = t;
  t->animator->animateTransition(*t->context);
}

void NavigationController::finish(const std::shared_ptr<Transition>& t, bool completed) {
  if (t->done) return;
  t->done = true;
  // Keeps the controller alive to the end of this method, even if a callback below drops the last
  // outside reference to it.
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  Rect b = view()->bounds();
  if (completed) {
    if (auto fv = t->from->viewIfLoaded()) {
      fv->removeFromSuperview();
      // The slide leaves this view shifted, so its frame is reset for the next time it is shown.
      fv->setFrame(b);
    }
    if (auto tv = t->to->viewIfLoaded()) tv->setFrame(b);
    if (t->visible) {
      t->from->endAppearanceTransition();
      t->to->endAppearanceTransition();
    }
    for (const auto& r : t->removed) r->removeFromParent();
    for (const auto& a : t->added) a->didMoveToParent(this);
    // transitioning_ is still set here, so a push made from this callback is queued and run by the
    // loop at the end.
    if (auto d = delegate.lock()) d->didShowViewController(*this, *t->to, t->animated);
  } else {
    // The swipe was let go early: the destination goes back off, the source stays.
    t->to->beginAppearanceTransition(false, t->animated);
    t->to->endAppearanceTransition();
    t->from->beginAppearanceTransition(true, t->animated);
    t->from->endAppearanceTransition();
    if (auto tv = t->to->viewIfLoaded()) {
      tv->removeFromSuperview();
      tv->setFrame(b);
    }
    if (auto fv = t->from->viewIfLoaded()) fv->setFrame(b);
  }
  // Cleared before the queue is run, or each queued operation would simply queue itself again.
  transitioning_ = false;
  current_.reset();
  updateBar();
  updateBottomBar();
  // Stops as soon as an operation starts an animated transition; the rest wait for that one's
  // finish().
  while (!pending_.empty() && !transitioning_) {
    auto op = std::move(pending_.front());
    // Removed before the call, since an unanimated operation re-enters finish() and its loop would
    // otherwise find the same entry again.
    pending_.pop_front();
    op();
  }
}

void NavigationController::handleEdgePan(PanGestureRecognizer& pan) {
  auto v = view();
  // At least 1, because the translation is divided by it below.
  double w = std::max(1.0, v->bounds().width());
  Rect b = v->bounds();
  switch (pan.state()) {
    case GestureState::began: {
      if (stack_.size() < 2 || transitioning_) return;
      // The stack is left as it is until the pop completes, so a cancelled swipe has nothing to
      // put back.
      transitioning_ = true;
      auto t = std::make_shared<Transition>();
      t->from = stack_.back();
      t->to = stack_[stack_.size() - 2];
      t->operation = NavigationOperation::pop;
      t->animated = true;
      t->visible = shown();
      t->removed = {t->from};
      t->interactive = true;
      current_ = t;
      t->to->loadViewIfNeeded();
      placeChildView(*t->to);
      if (auto fv = t->from->viewIfLoaded()) v->insertSubviewBelow(t->to->view(), fv.get());
      t->to->view()->setFrame(b.offsetBy(-w * 0.3, 0));
      if (auto d = delegate.lock()) d->willShowViewController(*this, *t->to, true);
      if (t->visible) {
        t->from->beginAppearanceTransition(false, true);
        t->to->beginAppearanceTransition(true, true);
      }
      return;
    }
    case GestureState::changed: {
      auto t = current_;
      // Ignores movement when no swipe was accepted or when a push or pop started by code is
      // running.
      if (!t || !t->interactive || t->done) return;
      double p = std::clamp(pan.translation(v.get()).x / w, 0.0, 1.0);
      if (auto fv = t->from->viewIfLoaded()) fv->setFrame(b.offsetBy(p * w, 0));
      // The destination travels 0.3 of the width while the source travels all of it. At width 400
      // and halfway, the source is at x = 200 and the destination at -60.
      t->to->view()->setFrame(b.offsetBy(-w * 0.3 * (1 - p), 0));
      return;
    }
    case GestureState::ended:
    case GestureState::cancelled: {
      auto t = current_;
      if (!t || !t->interactive || t->done) return;
      double p = std::clamp(pan.translation(v.get()).x / w, 0.0, 1.0);
      double speed = pan.velocity(v.get()).x;
      // Past halfway completes unless flung back at 300 points a second or more; a flick faster
      // than 600 completes from anywhere. So 0.2 at 700 pops, while 0.7 at -400 does not, and a
      // cancelled gesture never does.
      bool complete =
          pan.state() == GestureState::ended && ((p > 0.5 && speed > -300) || speed > 600);
      // The time matches the distance left: completing from 0.7 takes 0.35 * 0.3 = 0.105 s.
      // Cancelling from 0.2 would take 0.07 s and is raised to 0.1.
      double duration = std::max(0.1, kSlideDuration * (complete ? 1 - p : p));
      auto fv = t->from->view();
      auto tv = t->to->view();
      std::weak_ptr<NavigationController> weak =
          std::static_pointer_cast<NavigationController>(shared_from_this());
      View::animate(
          duration,
          [&] {
            fv->setFrame(complete ? b.offsetBy(w, 0) : b);
            tv->setFrame(complete ? b : b.offsetBy(-w * 0.3, 0));
          },
          [weak, t, complete](bool) {
            auto nav = weak.lock();
            if (!nav) return;
            if (complete) {
              auto& stack = nav->stack_;
              // The stack changes only now, before finish() refreshes the bar from it.
              if (!stack.empty() && stack.back() == t->from) stack.pop_back();
              t->from->willMoveToParent(nullptr);
            }
            nav->finish(t, complete);
          });
      return;
    }
    default:
      return;
  }
}

}  // namespace views
