#include "platform/views/view_controller.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/views/navigation_controller.h"
#include "platform/views/screen.h"
#include "platform/views/tab_bar_controller.h"
#include "platform/views/window.h"

namespace views {

// Stands between the root view's layer and the view, so that every layout pass of the view is
// framed by the controller's will/did layout hooks whatever class the view is.
class ViewController::LayoutProxy : public LayerDelegate {
 public:
  LayoutProxy(ViewController* owner, std::weak_ptr<View> view)
      : owner_(owner), view_(std::move(view)) {}

  void drawLayer(Layer& layer, gfx::GraphicsContext& ctx) override {
    if (auto v = view_.lock()) v->drawLayer(layer, ctx);
  }
  void layoutSublayersOfLayer(Layer& layer) override {
    auto v = view_.lock();
    if (!v) return;
    owner_->viewWillLayoutSubviews();
    v->layoutSublayersOfLayer(layer);
    owner_->viewDidLayoutSubviews();
  }
  std::optional<std::shared_ptr<Animation>> actionForLayer(Layer& layer,
                                                           std::string_view key) override {
    if (auto v = view_.lock()) return v->actionForLayer(layer, key);
    return std::nullopt;
  }
  std::optional<Color> contentsTintColor() const override {
    if (auto v = view_.lock()) return v->contentsTintColor();
    return std::nullopt;
  }

 private:
  ViewController* owner_;  // owns this proxy
  std::weak_ptr<View> view_;
};

namespace {

void logRefusal(const std::string& what) {
  core::log("[ViewController] " + what);
}

}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // The view may outlive its controller; give its layer back to it.
  if (view_ && layoutProxy_)
    view_->layer().setDelegate(std::static_pointer_cast<LayerDelegate>(view_));
}

std::string ViewController::description() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, ": %p", static_cast<const void*>(this));
  std::string out = std::string("<") + className() + buf;
  if (title_) out += "; title = '" + *title_ + "'";
  return out + ">";
}

// ---- the view ----

std::shared_ptr<View> ViewController::view() {
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_) setView(View::make(Screen::main().bounds()));
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view == view_) return;
  if (view_ && appearance_ != AppearanceState::disappeared) {
    logRefusal("a view on screen is not replaced: " + description());
    return;
  }
  if (view_ && layoutProxy_)
    view_->layer().setDelegate(std::static_pointer_cast<LayerDelegate>(view_));
  view_ = std::move(view);
  layoutProxy_.reset();
  if (view_) attachView();
}

void ViewController::attachView() {
  view_->setNextResponderOverride(std::weak_ptr<Responder>(weak_from_this().lock()));
  layoutProxy_ = std::make_shared<LayoutProxy>(this, view_);
  view_->layer().setDelegate(layoutProxy_);
}

void ViewController::loadView() {
  setView(View::make(Screen::main().bounds()));
}

void ViewController::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  if (tabBarItem_) tabBarItem_->title = title_;
  if (auto p = parent()) p->childTitleDidChange(*this);
}

std::shared_ptr<Window> ViewController::viewWindow() const {
  if (!view_) return nullptr;
  std::shared_ptr<View> v = view_;
  while (auto s = v->superview()) v = s;
  return std::dynamic_pointer_cast<Window>(v);
}

Responder* ViewController::nextResponder() const {
  if (view_)
    if (auto s = view_->superview()) return s.get();
  if (auto p = presenting_.lock()) return p.get();
  return nullptr;
}

// ---- containment ----

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  if (child->parent().get() == this) return;
  if (child->parent()) {
    child->willMoveToParent(nullptr);
    child->removeFromParent();
  }
  child->willMoveToParent(this);
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
  auto p = parent();
  if (!p) return;
  std::shared_ptr<ViewController> keep = shared_from_this();
  auto& list = p->children_;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  parent_.reset();
  didMoveToParent(nullptr);
}

template <class T>
std::shared_ptr<T> ViewController::ancestorOfType() const {
  for (auto p = parent(); p; p = p->parent())
    if (auto t = std::dynamic_pointer_cast<T>(p)) return t;
  return nullptr;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  return ancestorOfType<NavigationController>();
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  return ancestorOfType<TabBarController>();
}

TabBarItem& ViewController::tabBarItem() {
  if (!tabBarItem_) {
    tabBarItem_.emplace();
    tabBarItem_->title = title_;
  }
  return *tabBarItem_;
}

void ViewController::setTabBarItem(TabBarItem item) {
  tabBarItem_ = std::move(item);
  if (auto p = parent()) p->childTitleDidChange(*this);
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
  std::shared_ptr<ViewController> c = shared_from_this();
  while (auto p = c->parent()) c = p;
  return c;
}

// ---- appearance ----

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == AppearanceState::appeared || appearance_ == AppearanceState::appearing)
      return;
    loadViewIfNeeded();
    // Insets and sizes inherited from a new place are picked up by the next layout pass.
    view_->setNeedsLayout();
    appearance_ = AppearanceState::appearing;
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::disappeared || appearance_ == AppearanceState::disappearing)
      return;
    appearance_ = AppearanceState::disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  if (shouldAutomaticallyForwardAppearanceMethods()) forwardAppearance(true, appearing, animated);
}

void ViewController::endAppearanceTransition() {
  bool appearing;
  if (appearance_ == AppearanceState::appearing) {
    appearance_ = AppearanceState::appeared;
    appearing = true;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::disappearing) {
    appearance_ = AppearanceState::disappeared;
    appearing = false;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  if (shouldAutomaticallyForwardAppearanceMethods())
    forwardAppearance(false, appearing, appearanceAnimated_);
}

void ViewController::forwardAppearance(bool begin, bool appearing, bool animated) {
  if (!view_) return;
  std::vector<std::shared_ptr<ViewController>> kids = children_;
  for (const auto& child : kids) {
    auto v = child->viewIfLoaded();
    if (!v || !v->isDescendantOf(view_.get())) continue;
    if (begin)
      child->beginAppearanceTransition(appearing, animated);
    else
      child->endAppearanceTransition();
  }
}

// ---- presentation ----

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  if (presented_) return presented_;
  for (auto p = parent(); p; p = p->parent())
    if (p->presented_) return p->presented_;
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  if (auto p = presenting_.lock()) return p;
  for (auto p = parent(); p; p = p->parent())
    if (auto q = p->presenting_.lock()) return q;
  return nullptr;
}

std::vector<std::shared_ptr<ViewController>> ViewController::presentationChain() {
  std::vector<std::shared_ptr<ViewController>> chain{shared_from_this()};
  while (chain.back()->presented_) chain.push_back(chain.back()->presented_);
  return chain;
}

namespace {

using Chain = std::vector<std::shared_ptr<ViewController>>;

// What of a presentation chain is on screen: a full-screen presentation hides what lies below.
Chain onScreen(const Chain& chain) {
  std::size_t from = 0;
  for (std::size_t i = 1; i < chain.size(); ++i)
    if (chain[i]->modalPresentationStyle() == ModalPresentationStyle::fullScreen) from = i;
  return Chain(chain.begin() + static_cast<std::ptrdiff_t>(from), chain.end());
}

bool contains(const Chain& chain, const std::shared_ptr<ViewController>& c) {
  return std::find(chain.begin(), chain.end(), c) != chain.end();
}

// Those of `a` not in `b`.
Chain minus(const Chain& a, const Chain& b) {
  Chain out;
  for (const auto& c : a)
    if (!contains(b, c)) out.push_back(c);
  return out;
}

// The window's presentation chain, from its root controller.
Chain windowChain(const std::shared_ptr<Window>& window) {
  if (!window || !window->rootViewController()) return {};
  return window->rootViewController()->presentationChain();
}

}  // namespace

std::vector<std::shared_ptr<ViewController>> ViewController::visiblePresentationChain() {
  Chain chain = presentationChain();
  // A full-screen presentation still under way leaves what it covers on screen.
  if (chain.size() > 1 && chain.back()->beingPresented_ &&
      chain.back()->style_ == ModalPresentationStyle::fullScreen) {
    Chain shown = onScreen(Chain(chain.begin(), chain.end() - 1));
    shown.push_back(chain.back());
    return shown;
  }
  return onScreen(chain);
}

void ViewController::animatePresentation(bool presenting, const Rect& bounds,
                                         std::function<void()> done) {
  std::shared_ptr<View> v = view();
  Rect below = bounds.offsetBy(0, bounds.height());
  if (presenting) v->setFrame(below);
  AnimationOptions options;
  options.curve = presenting ? AnimationCurve::easeOut : AnimationCurve::easeIn;
  View::animate(
      kPresentationDuration, 0, options, [&] { v->setFrame(presenting ? bounds : below); },
      [done = std::move(done)](bool) { done(); });
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  if (!controller) return;
  std::shared_ptr<ViewController> context = rootAncestor();
  if (context->presented_) {
    logRefusal("attempt to present " + controller->description() + " on " + context->description() +
               ", which already presents " + context->presented_->description());
    return;
  }
  if (context->beingPresented_ || context->beingDismissed_) {
    logRefusal("attempt to present " + controller->description() + " on " + context->description() +
               " while it is in transition");
    return;
  }
  if (controller->presenting_.lock() || controller->parent() || controller == context) {
    logRefusal("attempt to present " + controller->description() +
               ", which is already presented or a child");
    return;
  }
  std::shared_ptr<Window> window = context->viewWindow();
  if (!window) {
    logRefusal("attempt to present " + controller->description() + " on " + context->description() +
               ", whose view is not in a window");
    return;
  }
  const bool shownWindow = !window->isHidden();
  Chain before = onScreen(windowChain(window));
  context->presented_ = controller;
  controller->presenting_ = context;
  controller->beingPresented_ = true;
  Chain after = onScreen(windowChain(window));
  Chain leaving = minus(before, after);

  std::shared_ptr<View> shown = controller->view();
  shown->setFrame(window->bounds());
  window->addSubview(shown);
  const bool visible = shownWindow && context->appearance_ == AppearanceState::appeared;
  if (visible) {
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
      (*it)->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
  }

  auto finish = [controller, leaving, visible, completion = std::move(completion)] {
    controller->beingPresented_ = false;
    if (visible) controller->endAppearanceTransition();
    // Covered views leave the window.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
      if (auto v = (*it)->viewIfLoaded()) v->removeFromSuperview();
      if (visible) (*it)->endAppearanceTransition();
    }
    if (completion) completion();
  };
  if (animated && visible)
    controller->animatePresentation(true, window->bounds(), std::move(finish));
  else
    finish();
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  std::shared_ptr<ViewController> context;
  if (auto shown = presentedViewController()) {
    context = shown->presenting_.lock();
  } else {
    context = rootAncestor()->presenting_.lock();
  }
  if (!context) {
    if (completion) completion();
    return;
  }
  context->dismissPresented(animated, true, std::move(completion));
}

void ViewController::dismissPresentedImmediately(bool appearance) {
  dismissPresented(false, appearance, nullptr);
}

void ViewController::dismissPresented(bool animated, bool appearance,
                                      std::function<void()> completion) {
  std::shared_ptr<ViewController> target = presented_;
  if (!target) {
    if (completion) completion();
    return;
  }
  Chain chain = presentationChain();  // this, target, and what target presents
  for (const auto& c : chain) {
    if (c != chain.front() && (c->beingDismissed_ || c->beingPresented_)) {
      logRefusal("attempt to dismiss " + target->description() + " while it is in transition");
      return;
    }
  }
  std::shared_ptr<Window> window;
  for (const auto& c : chain)
    if ((window = c->viewWindow())) break;
  const bool visible = appearance && window && !window->isHidden();
  Chain full = windowChain(window);
  if (full.empty()) full = chain;
  auto cut = std::find(full.begin(), full.end(), shared_from_this());
  if (cut == full.end()) {
    full = chain;
    cut = full.begin();
  }
  Chain before = onScreen(full);
  Chain after = onScreen(Chain(full.begin(), cut + 1));
  Chain leaving = visible ? minus(before, after) : Chain{};
  Chain arriving = visible ? minus(after, before) : Chain{};

  // The top of the chain is the one seen leaving; those between go at once.
  std::shared_ptr<ViewController> top = chain.back();
  for (std::size_t i = 1; i + 1 < chain.size(); ++i)
    if (auto v = chain[i]->viewIfLoaded()) v->removeFromSuperview();
  std::shared_ptr<View> topView = top->viewIfLoaded();
  if (window && topView) {
    for (const auto& c : after) {
      std::shared_ptr<View> v = c->view();
      if (v->superview() == window) continue;
      v->setFrame(window->bounds());
      window->insertSubviewBelow(v, topView.get());
    }
  }
  for (std::size_t i = 1; i < chain.size(); ++i) chain[i]->beingDismissed_ = true;
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
    (*it)->beginAppearanceTransition(false, animated);
  for (const auto& c : arriving) c->beginAppearanceTransition(true, animated);

  std::shared_ptr<ViewController> self = shared_from_this();
  auto finish = [self, chain, leaving, arriving, completion = std::move(completion)] {
    if (auto v = chain.back()->viewIfLoaded()) v->removeFromSuperview();
    for (const auto& c : arriving) c->endAppearanceTransition();
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) (*it)->endAppearanceTransition();
    for (std::size_t i = 1; i < chain.size(); ++i) {
      chain[i]->beingDismissed_ = false;
      chain[i]->presenting_.reset();
      chain[i - 1]->presented_.reset();
    }
    if (completion) completion();
  };
  if (animated && visible && window && topView && contains(leaving, top))
    top->animatePresentation(false, window->bounds(), std::move(finish));
  else
    finish();
}

}  // namespace views
