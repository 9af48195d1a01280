#include "platform/views/view_controller.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/views/controller_harness.h"

namespace views {
namespace {

using testing::Journal;
using testing::Stage;

TEST(ViewControllerTest, LoadsItsViewOnceOnFirstAccessAndFramesItsLayout) {
  Stage stage;
  auto a = stage.make("A");
  EXPECT_FALSE(a->isViewLoaded());
  EXPECT_TRUE(stage.take().empty());
  auto v = a->view();
  EXPECT_EQ(a->view(), v);
  EXPECT_EQ(stage.take(), (Journal{"A.viewDidLoad"}));
  EXPECT_EQ(v->frame(), Screen::main().bounds());
  // The view passes what it does not handle to its controller.
  EXPECT_EQ(v->nextResponder(), a.get());

  stage.window->setRootViewController(a);
  stage.advance(0);
  int before = a->layouts;
  v->setNeedsLayout();
  v->layoutIfNeeded();
  EXPECT_EQ(a->layouts, before + 1);
  EXPECT_EQ(a->viewWindow(), stage.window);
}

TEST(ViewControllerTest, RootOfAVisibleWindowAppearsAndTheOldRootDisappears) {
  Stage stage;
  auto a = stage.make("A");
  auto b = stage.make("B");
  stage.window->setRootViewController(a);
  EXPECT_EQ(stage.take(), (Journal{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));
  stage.window->setRootViewController(b);
  EXPECT_EQ(stage.take(), (Journal{"A.viewWillDisappear", "A.viewDidDisappear", "B.viewDidLoad",
                                   "B.viewWillAppear", "B.viewDidAppear"}));
  EXPECT_FALSE(a->view()->superview());
  stage.window->setHidden(true);
  EXPECT_EQ(stage.take(), (Journal{"B.viewWillDisappear", "B.viewDidDisappear"}));
  stage.window->makeKeyAndVisible();
  EXPECT_EQ(stage.take(), (Journal{"B.viewWillAppear", "B.viewDidAppear"}));
}

TEST(ViewControllerTest, FullScreenPresentAndDismissInThePhonesOrder) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "immediate");
    Stage stage;
    auto a = stage.make("A");
    auto b = stage.make("B");
    stage.window->setRootViewController(a);
    stage.take();
    int presented = 0;
    a->present(b, animated, [&] { ++presented; });
    const char* tag = animated ? "(animated)" : "";
    Journal started{"B.viewDidLoad", std::string("A.viewWillDisappear") + tag,
                    std::string("B.viewWillAppear") + tag};
    if (animated) {
      EXPECT_EQ(stage.take(), started);
      EXPECT_EQ(presented, 0);
      EXPECT_TRUE(b->isBeingPresented());
      stage.advance(ViewController::kPresentationDuration / 2);
      EXPECT_GT(b->view()->layer().presentation()->frame().y(), 0);  // on its way up
      stage.advance(ViewController::kPresentationDuration);
      started.clear();
    }
    Journal ended{std::string("B.viewDidAppear") + tag, std::string("A.viewDidDisappear") + tag};
    started.insert(started.end(), ended.begin(), ended.end());
    EXPECT_EQ(stage.take(), started);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    // Full screen: the presenter's views leave the window.
    EXPECT_FALSE(a->view()->superview());
    EXPECT_EQ(b->view()->superview(), stage.window);
    EXPECT_EQ(b->view()->frame(), stage.window->bounds());

    int dismissed = 0;
    b->dismiss(animated, [&] { ++dismissed; });
    stage.advance(ViewController::kPresentationDuration + 0.1);
    EXPECT_EQ(
        stage.take(),
        (Journal{std::string("B.viewWillDisappear") + tag, std::string("A.viewWillAppear") + tag,
                 std::string("A.viewDidAppear") + tag, std::string("B.viewDidDisappear") + tag}));
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(a->presentedViewController());
    EXPECT_FALSE(b->presentingViewController());
    EXPECT_EQ(a->view()->superview(), stage.window);
    EXPECT_FALSE(b->view()->superview());
  }
}

TEST(ViewControllerTest, OverFullScreenLeavesThePresenterOnScreen) {
  Stage stage;
  auto a = stage.make("A");
  auto b = stage.make("B");
  b->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  stage.window->setRootViewController(a);
  stage.take();
  a->present(b, true);
  stage.advance(1);
  EXPECT_EQ(stage.take(),
            (Journal{"B.viewDidLoad", "B.viewWillAppear(animated)", "B.viewDidAppear(animated)"}));
  EXPECT_EQ(a->view()->superview(), stage.window);
  a->dismiss(true);  // the presenter dismisses what it presents
  stage.advance(1);
  EXPECT_EQ(stage.take(),
            (Journal{"B.viewWillDisappear(animated)", "B.viewDidDisappear(animated)"}));
  EXPECT_EQ(a->appearanceState(), AppearanceState::appeared);
}

TEST(ViewControllerTest, RefusesASecondPresentationAndOneOutsideAWindow) {
  Stage stage;
  core::LogCapture log;
  auto a = stage.make("A");
  auto b = stage.make("B");
  auto c = stage.make("C");
  auto loose = stage.make("Loose");
  bool called = false;
  loose->present(c, false, [&] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_FALSE(loose->presentedViewController());

  stage.window->setRootViewController(a);
  a->present(b, false);
  a->present(c, false, [&] { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_FALSE(c->presentingViewController());
  EXPECT_TRUE(log.contains("already presents"));
  // What is presented presents in turn.
  b->present(c, false);
  EXPECT_EQ(b->presentedViewController(), c);
}

TEST(ViewControllerTest, DismissingTakesAwayEverythingPresentedAbove) {
  Stage stage;
  auto a = stage.make("A");
  auto b = stage.make("B");
  auto c = stage.make("C");
  stage.window->setRootViewController(a);
  a->present(b, false);
  b->present(c, false);
  stage.take();
  bool done = false;
  a->dismiss(true, [&] { done = true; });
  stage.advance(1);
  EXPECT_TRUE(done);
  // The top one is seen leaving; the one between goes without a word.
  EXPECT_EQ(stage.take(), (Journal{"C.viewWillDisappear(animated)", "A.viewWillAppear(animated)",
                                   "A.viewDidAppear(animated)", "C.viewDidDisappear(animated)"}));
  EXPECT_FALSE(b->presentedViewController());
  EXPECT_FALSE(c->view()->superview());
  EXPECT_FALSE(b->view()->superview());
  // Nothing left to dismiss: the completion still runs.
  bool again = false;
  a->dismiss(false, [&] { again = true; });
  EXPECT_TRUE(again);
}

TEST(ViewControllerTest, ChildrenInTheViewTreeHearTheirParentsAppearance) {
  Stage stage;
  auto parent = stage.make("P");
  auto inside = stage.make("In");
  auto outside = stage.make("Out");
  inside->recordMoves = true;
  parent->addChild(inside);
  parent->view()->addSubview(inside->view());
  inside->didMoveToParent(parent.get());
  parent->addChild(outside);  // its view is never added
  stage.take();
  stage.window->setRootViewController(parent);
  EXPECT_EQ(stage.take(), (Journal{"P.viewWillAppear", "In.viewWillAppear", "P.viewDidAppear",
                                   "In.viewDidAppear"}));
  EXPECT_FALSE(outside->isViewLoaded());
  EXPECT_EQ(inside->parent(), parent);
  inside->willMoveToParent(nullptr);
  inside->removeFromParent();
  EXPECT_EQ(stage.take(), (Journal{"In.willMoveToParent(null)", "In.didMoveToParent(null)"}));
  EXPECT_EQ(parent->children().size(), 1u);
}

TEST(ViewControllerTest, DescriptionNamesTheClass) {
  auto c = std::make_shared<ViewController>();
  EXPECT_EQ(c->description().rfind("<ViewController: 0x", 0), 0u);
  c->setTitle("Home");
  EXPECT_NE(c->description().find("title = 'Home'"), std::string::npos);
  EXPECT_EQ(c->tabBarItem().title, std::optional<std::string>("Home"));
}

TEST(ViewControllerTest, AViewOutlivingItsControllerStillLaysOutAndDraws) {
  Stage stage;
  std::shared_ptr<View> kept;
  {
    auto c = stage.make("C");
    kept = c->view();
  }
  auto child = View::make({0, 0, 10, 10});
  kept->addSubview(child);
  kept->setNeedsLayout();
  kept->layoutIfNeeded();  // would reach a destroyed controller through its layer
  EXPECT_EQ(kept->layer().delegate().get(), static_cast<LayerDelegate*>(kept.get()));
}

}  // namespace
}  // namespace views
