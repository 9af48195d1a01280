#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/responder.h"
#include "platform/views/types.h"
#include "platform/views/view.h"

namespace views {

class NavigationController;
class TabBarController;
class Window;

// How a presented controller covers its presenter. Full screen takes the presenter's views off
// the window once the presentation has finished (and the presenter disappears); over full screen
// leaves them underneath, for controllers that are partly transparent.
enum class ModalPresentationStyle { fullScreen, overFullScreen };

// What a tab bar shows for a controller.
struct TabBarItem {
  std::optional<std::string> title;
  ImageRef image;
  ImageRef selectedImage;
  int tag = 0;
};

// Where a controller is in its appearance cycle.
enum class AppearanceState { disappeared, appearing, appeared, disappearing };

// The phone's view controller: owns one root view, loaded on first access (loadView, then
// viewDidLoad), and hears when that view comes on and goes off screen (will/did appear and
// disappear, in the phone's order for each kind of transition) and when it is laid out. It may
// hold child controllers and present another controller modally. Create controllers with
// std::make_shared; subclasses override the virtual hooks. Main thread only.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The class name screens are recognised by; subclasses return their own.
  virtual const char* className() const { return "ViewController"; }
  // "<ClassName: 0x...>", with the title when there is one.
  virtual std::string description() const;

  // ---- the view ----
  // Loads the view on first access.
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { (void)view(); }
  // For loadView overrides; replaces a loaded view only before it is shown.
  void setView(std::shared_ptr<View> view);
  // Makes a plain view as large as the screen. Override to make your own (call setView).
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  // Around every layout pass of the root view.
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  const std::optional<std::string>& title() const { return title_; }
  virtual void setTitle(std::optional<std::string> title);

  // The window that shows the view now, if any.
  std::shared_ptr<Window> viewWindow() const;

  // ---- containment ----
  std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  // Calls willMoveToParent(this) on the child; the caller adds the child's view and then calls
  // child->didMoveToParent(this).
  void addChild(const std::shared_ptr<ViewController>& child);
  // The caller calls willMoveToParent(nullptr) first; this calls didMoveToParent(nullptr).
  void removeFromParent();
  virtual void willMoveToParent(ViewController* parent) { (void)parent; }
  virtual void didMoveToParent(ViewController* parent) { (void)parent; }
  // The nearest navigation or tab bar controller among the ancestors (this one excluded).
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;

  // Made on first access, titled with the controller's title.
  TabBarItem& tabBarItem();
  void setTabBarItem(TabBarItem item);
  // Hides the tab bar while this controller is on a navigation stack inside a tab.
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }

  // ---- modal presentation ----
  ModalPresentationStyle modalPresentationStyle() const { return style_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { style_ = style; }
  // What this controller or its nearest ancestor presents.
  std::shared_ptr<ViewController> presentedViewController() const;
  // What presents this controller or its nearest ancestor.
  std::shared_ptr<ViewController> presentingViewController() const;
  // The outermost container of this controller presents `controller` over everything in the
  // window. Refused (logged, nothing called) when that container already presents one, when a
  // presentation of it is under way, or when it is in no window. `completion` runs once the
  // presentation has finished.
  void present(const std::shared_ptr<ViewController>& controller, bool animated,
               std::function<void()> completion = nullptr);
  // Dismisses what this controller presents, or, when it presents nothing, this controller
  // itself. Everything presented above the dismissed one goes with it at once. `completion`
  // runs once done, also when there was nothing to dismiss.
  void dismiss(bool animated, std::function<void()> completion = nullptr);
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // ---- appearance ----
  AppearanceState appearanceState() const { return appearance_; }
  // Containers call these around a transition of a child's view; they call the will and did
  // hooks once each (a repeated begin is ignored) and reach the children whose views are in
  // this controller's view, unless shouldAutomaticallyForwardAppearanceMethods says no.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

  Responder* nextResponder() const override;

  // The controller whose view holds all of this one's: this, or its outermost ancestor.
  std::shared_ptr<ViewController> rootAncestor();
  // This controller and what it presents, up to the last presented, bottom first.
  std::vector<std::shared_ptr<ViewController>> presentationChain();
  // Of the presentation chain, what is on screen when the window shows: a full-screen
  // presentation hides what lies below it.
  std::vector<std::shared_ptr<ViewController>> visiblePresentationChain();
  // Takes away at once, without animation, everything this controller presents. With
  // `appearance`, the controllers that leave the screen disappear and those uncovered appear.
  void dismissPresentedImmediately(bool appearance = true);

  static constexpr double kPresentationDuration = 0.4;

 protected:
  // Moves the view on screen when it is presented (`presenting` true) and off when dismissed,
  // inside `bounds` of the window, and calls `done` when finished. Slides up from the bottom
  // edge and back down.
  virtual void animatePresentation(bool presenting, const Rect& bounds, std::function<void()> done);
  // Sends begin or end of an appearance transition to the children whose views are inside
  // this controller's view.
  void forwardAppearance(bool begin, bool appearing, bool animated);
  // A child's title or tab bar item changed; containers refresh their bars.
  virtual void childTitleDidChange(ViewController& child) { (void)child; }

 private:
  friend class Window;
  class LayoutProxy;
  void attachView();
  void dismissPresented(bool animated, bool appearance, std::function<void()> completion);
  template <class T>
  std::shared_ptr<T> ancestorOfType() const;

  std::shared_ptr<View> view_;
  std::shared_ptr<LayoutProxy> layoutProxy_;
  bool loading_ = false;
  std::optional<std::string> title_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalPresentationStyle style_ = ModalPresentationStyle::fullScreen;
  AppearanceState appearance_ = AppearanceState::disappeared;
  bool appearanceAnimated_ = false;
  std::optional<TabBarItem> tabBarItem_;
  bool hidesBottomBar_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
};

}  // namespace views
