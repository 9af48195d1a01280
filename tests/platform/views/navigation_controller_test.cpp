/*
 * Checks a navigation controller inside a window with a simulated clock, mainly through a journal
 * in which test controllers log their loading and appearance calls. A test changes the stack,
 * advances past the slide or fade, then takes the journal, which also empties it, so each
 * comparison covers only what happened since the last one. The stack's list of controllers changes
 * as soon as a change is accepted, while views and the "did" calls follow when the transition
 * ends. Further tests cover touches during a transition, edge swipes, a delegate's own animation,
 * the bars and release of memory.
 */
#include "platform/views/navigation_controller.h"

#include <gtest/gtest.h>

#include "platform/views/tab_bar_controller.h"
#include "tests/platform/views/controller_harness.h"

namespace views {
namespace {

using testing::Journal;
using testing::RecordingController;
using testing::Stage;

// A navigation stack shown in the stage's window.
struct NavStage : Stage {
  // Showing the stack makes the root log its own appearance. The journal is emptied at the end so
  // that each test starts with the entries of its first own action.
  NavStage() {
    root = make("Root");
    nav = NavigationController::make(root);
    window->setRootViewController(nav);
    advance(0);
    take();
  }
  std::shared_ptr<RecordingController> root;
  std::shared_ptr<NavigationController> nav;
};

TEST(NavigationControllerTest, PushAndPopCallAppearanceInThePhonesOrder) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "immediate");
    NavStage s;
    auto b = s.make("B");
    std::string tag = animated ? "(animated)" : "";
    s.nav->pushViewController(b, animated);
    EXPECT_EQ(s.nav->viewControllers().size(), 2u);  // the stack changes at once
    EXPECT_EQ(s.nav->topViewController(), b);
    // The small margin carries the clock past the end of the slide, where the "did" calls come.
    s.advance(NavigationController::kSlideDuration + 0.05);
    // Both "will" calls come before either "did" call, and the leaving screen comes first in each
    // pair. B loads its view only now, when it is first needed; the pop below has no load entry
    // because the root's view already exists.
    EXPECT_EQ(s.take(),
              (Journal{"B.viewDidLoad", "Root.viewWillDisappear" + tag, "B.viewWillAppear" + tag,
                       "Root.viewDidDisappear" + tag, "B.viewDidAppear" + tag}));
    EXPECT_EQ(b->navigationController(), s.nav);
    EXPECT_FALSE(s.root->view()->superview());  // only the top view is in the stack's view
    EXPECT_EQ(b->view()->frame(), s.nav->view()->bounds());

    auto popped = s.nav->popViewController(animated);
    EXPECT_EQ(popped, b);
    s.advance(NavigationController::kSlideDuration + 0.05);
    EXPECT_EQ(s.take(), (Journal{"B.viewWillDisappear" + tag, "Root.viewWillAppear" + tag,
                                 "B.viewDidDisappear" + tag, "Root.viewDidAppear" + tag}));
    EXPECT_FALSE(b->parent());
    // Popping the last controller returns null and leaves the stack as it is.
    EXPECT_FALSE(s.nav->popViewController(animated));  // the root stays
  }
}

TEST(NavigationControllerTest, ThePushedViewSlidesInFromTheRightEdge) {
  NavStage s;
  auto b = s.make("B");
  s.nav->pushViewController(b, true);
  double w = s.nav->view()->bounds().width();
  s.advance(0.01);
  // Positions are read from the presentation layer, which holds what is on screen in
  // mid-animation.
  double early = b->view()->layer().presentation()->frame().x();
  s.advance(NavigationController::kSlideDuration / 2);
  double middle = b->view()->layer().presentation()->frame().x();
  EXPECT_GT(early, middle);
  // The view may start no further out than just beyond the right edge, so the first reading lies
  // within one point of the full width at most.
  EXPECT_LT(early, w + 1);
  EXPECT_GT(middle, 0);
  EXPECT_TRUE(s.nav->isTransitioning());
  s.advance(NavigationController::kSlideDuration);
  EXPECT_FALSE(s.nav->isTransitioning());
  EXPECT_EQ(b->view()->layer().presentation()->frame().x(), 0);
}

TEST(NavigationControllerTest, NoTouchReachesEitherScreenWhileAPushOrPopMoves) {
  NavStage s;
  // The same button on both screens, where a user's second tap of a quick pair lands.
  int rootTaps = 0, pushedTaps = 0;
  // The action keeps a reference to the counter passed in, so each screen's button counts into its
  // own variable. Asking for c.view() also loads the pushed screen before it is pushed.
  auto button = [](ViewController& c, int& taps) {
    auto b = Button::make(ButtonType::custom);
    b->setFrame({100, 400, 200, 60});
    b->addAction(control_event::touchUpInside, [&taps](Control&) { ++taps; });
    c.view()->addSubview(b);
  };
  button(*s.root, rootTaps);
  auto pushed = s.make("Pushed");
  button(*pushed, pushedTaps);
  // The centre of both buttons, which cover x 100 to 300 and y 400 to 460.
  const Point spot{200, 430};
  for (bool push : {true, false}) {
    SCOPED_TRACE(push ? "push" : "pop");
    if (push)
      s.nav->pushViewController(pushed, true);
    else
      s.nav->popViewController(true);
    s.tap(spot);
    s.tap(spot);
    EXPECT_TRUE(s.nav->isTransitioning());
    // The sum covers both screens: neither the one that leaves nor the one that arrives may take
    // either tap.
    EXPECT_EQ(rootTaps + pushedTaps, 0);
    s.advance(NavigationController::kSlideDuration);
    // The same tap works once the transition is over, so the block on touches must be lifted
    // again, and it must reach the screen that is now on top.
    s.tap(spot);
    EXPECT_EQ(push ? pushedTaps : rootTaps, 1);
    // The counters start again from zero so that the pop round is judged on its own taps.
    rootTaps = pushedTaps = 0;
  }
}

TEST(NavigationControllerTest, PopToAControllerAndToTheRootSkipTheHiddenOnes) {
  NavStage s;
  auto b = s.make("B");
  auto c = s.make("C");
  auto d = s.make("D");
  s.nav->setViewControllers({s.root, b, c, d}, false);
  // Only the old top and the new top hear of the change, though three controllers were added at
  // once.
  EXPECT_EQ(s.take(), (Journal{"D.viewDidLoad", "Root.viewWillDisappear", "D.viewWillAppear",
                               "Root.viewDidDisappear", "D.viewDidAppear"}));
  EXPECT_FALSE(b->isViewLoaded());  // never on top, never loaded

  auto removed = s.nav->popToViewController(b, true);
  // The removed controllers come back in stack order, the lowest first.
  EXPECT_EQ(removed, (std::vector<std::shared_ptr<ViewController>>{c, d}));
  s.advance(1);
  // B loads here because this is the first time it is on top. C has no entry: it was never shown,
  // so it has nothing to disappear from.
  EXPECT_EQ(s.take(),
            (Journal{"B.viewDidLoad", "D.viewWillDisappear(animated)", "B.viewWillAppear(animated)",
                     "D.viewDidDisappear(animated)", "B.viewDidAppear(animated)"}));
  EXPECT_FALSE(c->parent());
  // A target that is not on the stack removes nothing and gives an empty list.
  EXPECT_TRUE(s.nav->popToViewController(s.make("Stranger"), true).empty());

  auto gone = s.nav->popToRootViewController(false);
  EXPECT_EQ(gone, (std::vector<std::shared_ptr<ViewController>>{b}));
  EXPECT_EQ(s.take(), (Journal{"B.viewWillDisappear", "Root.viewWillAppear", "B.viewDidDisappear",
                               "Root.viewDidAppear"}));
  EXPECT_EQ(s.nav->viewControllers().size(), 1u);
}

TEST(NavigationControllerTest, ChangesAskedForDuringATransitionWaitForIt) {
  NavStage s;
  auto b = s.make("B");
  auto c = s.make("C");
  s.nav->pushViewController(b, true);
  s.nav->pushViewController(c, true);  // waits
  // The second push does not count yet: the list holds the root and B until B's transition has
  // ended.
  EXPECT_EQ(s.nav->viewControllers().size(), 2u);
  s.advance(NavigationController::kSlideDuration + 0.01);
  EXPECT_EQ(s.nav->viewControllers().size(), 3u);
  // The waiting push started by itself when the first one ended, and with its own animation, so a
  // second full slide has to pass.
  EXPECT_TRUE(s.nav->isTransitioning());
  s.advance(NavigationController::kSlideDuration + 0.01);
  EXPECT_EQ(s.nav->topViewController(), c);
  EXPECT_EQ(c->appearanceState(), AppearanceState::appeared);
  EXPECT_EQ(b->appearanceState(), AppearanceState::disappeared);
  // The same controller twice is refused.
  s.nav->pushViewController(c, false);
  EXPECT_EQ(s.nav->viewControllers().size(), 3u);
}

TEST(NavigationControllerTest, AStackFilledBeforeItIsShownShowsItsTop) {
  Stage stage;
  auto a = stage.make("A");
  auto b = stage.make("B");
  auto nav = NavigationController::make(a);
  nav->setViewControllers({a, b}, false);  // as a route does before showing it
  // With no window yet, filling the stack loads no view and sends no appearance call.
  EXPECT_TRUE(stage.take().empty());
  stage.window->setRootViewController(nav);
  // A is covered from the start, so it neither loads nor gets a disappearance call.
  EXPECT_EQ(stage.take(), (Journal{"B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear"}));
  EXPECT_FALSE(a->isViewLoaded());
}

TEST(NavigationControllerTest, EdgeSwipePopsPastHalfwayAndIsCancelledShortOfIt) {
  NavStage s;
  auto b = s.make("B");
  s.nav->pushViewController(b, false);
  s.take();
  // Swipe lengths are fractions of the width, so the halfway rule is tested the same way on any
  // screen size.
  double w = s.nav->view()->bounds().width();
  // Short of halfway, lifted slowly: cancelled.
  s.drag({5, 400}, {5 + w * 0.3, 400}, 1.0);
  s.advance(1);
  // The swipe starts a real pop, which sends the first two calls. The cancel then has to undo
  // them: the root, which was about to appear, is sent away again, and B gets a full new
  // appearance. Leaving out this second half would leave both controllers with unbalanced calls.
  EXPECT_EQ(s.take(),
            (Journal{"B.viewWillDisappear(animated)", "Root.viewWillAppear(animated)",
                     "Root.viewWillDisappear(animated)", "Root.viewDidDisappear(animated)",
                     "B.viewWillAppear(animated)", "B.viewDidAppear(animated)"}));
  EXPECT_EQ(s.nav->topViewController(), b);
  EXPECT_EQ(b->view()->frame(), s.nav->view()->bounds());
  // A swipe that does not start at the edge is not a back swipe.
  s.drag({100, 400}, {100 + w * 0.7, 400}, 0.3);
  s.advance(1);
  // The empty journal shows that no pop was even begun, as one begun and cancelled would have left
  // entries.
  EXPECT_TRUE(s.take().empty());
  // Past halfway: popped.
  s.drag({5, 400}, {5 + w * 0.7, 400}, 0.3);
  s.advance(1);
  // The calls match those of an animated pop made in code, with nothing extra for the swipe.
  EXPECT_EQ(s.take(), (Journal{"B.viewWillDisappear(animated)", "Root.viewWillAppear(animated)",
                               "B.viewDidDisappear(animated)", "Root.viewDidAppear(animated)"}));
  EXPECT_EQ(s.nav->viewControllers().size(), 1u);
  EXPECT_FALSE(b->parent());
}

// Supplies a half-second fade for each push and pop, and records which operations it was asked
// about and which screens were reported as shown.
class FadingDelegate : public NavigationControllerDelegate {
 public:
  std::shared_ptr<ViewControllerAnimatedTransitioning> animationController(
      NavigationController&, NavigationOperation operation, ViewController&,
      ViewController&) override {
    operations.push_back(operation);
    return std::make_shared<FadeTransition>(0.5);
  }
  void didShowViewController(NavigationController&, ViewController& c, bool) override {
    shown.push_back(c.title().value_or(""));
  }
  std::vector<NavigationOperation> operations;
  std::vector<std::string> shown;
};

TEST(NavigationControllerTest, ADelegateCanFadeInsteadOfSliding) {
  NavStage s;
  auto fading = std::make_shared<FadingDelegate>();
  s.nav->delegate = fading;
  auto b = s.make("B");
  s.nav->pushViewController(b, true);
  // Halfway through the 0.5 s fade. The wide bounds on the opacity only ask that it is under way,
  // whatever its timing curve.
  s.advance(0.25);
  double alpha = b->view()->layer().presentation()->opacity();
  EXPECT_GT(alpha, 0.05);
  EXPECT_LT(alpha, 0.95);
  EXPECT_EQ(b->view()->layer().presentation()->frame().x(), 0);  // no slide
  s.advance(0.3);
  EXPECT_FALSE(s.nav->isTransitioning());
  s.nav->popViewController(true);
  s.advance(0.6);
  EXPECT_EQ(fading->operations, (std::vector<NavigationOperation>{NavigationOperation::push,
                                                                  NavigationOperation::pop}));
  EXPECT_EQ(fading->shown, (std::vector<std::string>{"B", "Root"}));
  // The root must be fully opaque after the pop, so no opacity from a fade may be left on it.
  EXPECT_EQ(s.root->view()->alpha(), 1);
}

// An application that ends in the middle of a push (a quit while a save opens its result) lets
// the stack and both screens go: the animation that was to end the push keeps none of them.
TEST(NavigationControllerTest, AStackLetGoInTheMiddleOfAPushLeavesNothingBehind) {
  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade ? "fading" : "sliding");
    std::weak_ptr<NavigationController> stack;
    std::weak_ptr<ViewController> root;
    std::weak_ptr<ViewController> pushed;
    std::weak_ptr<View> pushedView;
    // The delegate lives outside the inner block and so outlasts the stack; it records only
    // operations and titles, and so keeps no controller alive.
    auto fading = std::make_shared<FadingDelegate>();
    {
      // The stage and b hold the test's own strong references, and both go at the end of this
      // block. Outside it only weak pointers remain, which do not keep anything alive.
      NavStage s;
      if (fade) s.nav->delegate = fading;
      auto b = s.make("B");
      s.nav->pushViewController(b, true);
      s.advance(NavigationController::kSlideDuration / 2);
      // Without this check the test could pass on a push that had already ended, where no
      // animation is left to hold on to the screens.
      ASSERT_TRUE(s.nav->isTransitioning());
      stack = s.nav;
      root = s.root;
      pushed = b;
      pushedView = b->view();
    }
    // The clock is not advanced again after the block, so the objects must go at once and not when
    // the animation would have finished.
    EXPECT_TRUE(stack.expired());
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(pushed.expired());
    EXPECT_TRUE(pushedView.expired());
  }
}

TEST(NavigationControllerTest, BarShowsTheTitlesAndItsBackButtonPops) {
  NavStage s;
  auto bar = s.nav->navigationBar();
  EXPECT_EQ(bar->titleLabel()->text(), "Root");
  EXPECT_TRUE(bar->backButton()->isHidden());
  // The bar adds its 44 points to the screen's own top inset: with an inset of 62, content starts
  // at 106.
  EXPECT_EQ(s.root->view()->safeAreaInsets().top, Screen::main().safeAreaInsets().top + 44);
  auto b = s.make("B");
  s.nav->pushViewController(b, false);
  s.advance(0);
  EXPECT_EQ(bar->titleLabel()->text(), "B");
  // The back button carries the title of the controller below the top one, after an arrow.
  EXPECT_EQ(bar->backButton()->currentTitle(), std::optional<std::string>("\u2039 Root"));
  s.tap(*bar->backButton());
  s.advance(1);
  EXPECT_EQ(s.nav->topViewController(), s.root);

  s.nav->setNavigationBarHidden(true);
  s.advance(0);
  EXPECT_TRUE(bar->isHidden());
  // With the bar hidden its 44 points are given back and only the screen's inset remains.
  EXPECT_EQ(s.root->view()->safeAreaInsets().top, Screen::main().safeAreaInsets().top);
}

TEST(NavigationControllerTest, TheTabBarHidesWhileAControllerThatAsksForItIsOnTheStack) {
  Stage stage;
  auto root = stage.make("Root");
  auto nav = NavigationController::make(root);
  auto other = stage.make("Other");
  auto tabs = TabBarController::make();
  tabs->setViewControllers({nav, other});
  stage.window->setRootViewController(tabs);
  stage.advance(0);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  auto detail = stage.make("Detail");
  // Set before the push, so that the flag is there when the stack decides about the tab bar.
  detail->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(detail, true);
  stage.advance(1);
  EXPECT_TRUE(tabs->tabBar()->isHidden());
  // The tab bar controller is found through the navigation controller, even while its bar is
  // hidden.
  EXPECT_EQ(detail->tabBarController(), tabs);
  nav->popViewController(true);
  stage.advance(1);
  EXPECT_FALSE(tabs->tabBar()->isHidden());
  // A bar hidden by the application stays hidden.
  tabs->tabBar()->setHidden(true);
  // If a pop simply showed the bar, this push and pop would bring it back against the
  // application's wish.
  nav->pushViewController(detail, false);
  nav->popViewController(false);
  EXPECT_TRUE(tabs->tabBar()->isHidden());
}

}  // namespace
}  // namespace views
