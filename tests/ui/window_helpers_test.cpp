/*
 * Checks currentKeyWindow and topViewController on a staged application. For the first, a table of
 * launch, key window and background states runs through one test body, which builds the stage from
 * a row and compares the window found with the one the row names. For the second, a fixture puts a
 * tab bar controller at the root of the scene's window, and the tests arrange tabs, navigation
 * stacks and a sheet beneath it.
 */
#include "ui/window_helpers.h"

#include <gtest/gtest.h>

#include "platform/views/navigation_controller.h"
#include "platform/views/tab_bar_controller.h"
#include "tests/ui/app_stage.h"

namespace {

using views::ViewController;
using views::Window;

// A row names its window by role because the table is built before any stage, and so before the
// windows it refers to.
enum class Expect { sceneWindow, overlayWindow, delegateWindow, none };

struct KeyWindowCase {
  // Becomes the last part of the generated test's name, so it must be unique in the table and a
  // valid name for GoogleTest.
  const char* name;
  bool launch;
  bool sceneMakesKeyWindow;
  // A second window of the scene, made key after the scene's own.
  bool keyOverlayInScene;
  // The delegate keeps a window outside the scene (key when the scene's is not).
  bool delegateWindow;
  bool background;
  Expect expect;
};

class CurrentKeyWindowTest : public ::testing::TestWithParam<KeyWindowCase> {};

TEST_P(CurrentKeyWindowTest, FindsTheWindowTheUserLooksAt) {
  const auto& c = GetParam();
  uitest::AppStage stage;
  // Set before launching so that the launch already runs with this choice.
  stage.windows->sceneMakesKeyWindow = c.sceneMakesKeyWindow;
  if (c.delegateWindow) stage.windows->delegateWindow = Window::make();
  if (c.launch) stage.launch();
  std::shared_ptr<Window> overlay;
  if (c.keyOverlayInScene) {
    // Needs a launched stage: at(0) throws when no scene is connected. The static cast relies on
    // the first scene being a WindowScene.
    auto scene = std::static_pointer_cast<views::WindowScene>(stage.app().connectedScenes().at(0));
    overlay = Window::make(scene);
    overlay->makeKeyAndVisible();
  } else if (c.delegateWindow && !c.sceneMakesKeyWindow) {
    // Skipped when the scene's window is meant to be key, as this call would take that role from
    // it. In the background case the delegate's window is therefore expected without having been
    // made key.
    stage.windows->delegateWindow->makeKeyAndVisible();
  }
  if (c.background) stage.app().enterBackground();

  std::shared_ptr<Window> expected;
  switch (c.expect) {
    case Expect::sceneWindow:
      expected = stage.windows->sceneWindow;
      break;
    case Expect::overlayWindow:
      expected = overlay;
      break;
    case Expect::delegateWindow:
      expected = stage.windows->delegateWindow;
      break;
    case Expect::none:
      break;
  }
  if (c.expect != Expect::none) {
    // Without this, a window that was never created would compare equal to a null result and the
    // case would pass for nothing.
    ASSERT_TRUE(expected);
  }
  EXPECT_EQ(currentKeyWindow(stage.app()), expected);
}

// The flags are positional: launch, sceneMakesKeyWindow, keyOverlayInScene, delegateWindow,
// background. The first row, true, true, false, true, false, has a delegate window as well, yet
// expects the scene's key window to win.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentKeyWindowTest,
    ::testing::Values(KeyWindowCase{"KeyWindowOfTheActiveScene", true, true, false, true, false,
                                    Expect::sceneWindow},
                      KeyWindowCase{"KeyWindowThatIsNotTheScenesFirst", true, true, true, false,
                                    false, Expect::overlayWindow},
                      KeyWindowCase{"NoKeyWindowInTheSceneFallsBackToTheDelegate", true, false,
                                    false, true, false, Expect::delegateWindow},
                      KeyWindowCase{"SceneInTheBackgroundFallsBackToTheDelegate", true, true, false,
                                    true, true, Expect::delegateWindow},
                      KeyWindowCase{"NoKeyWindowAndNoDelegateWindow", true, false, false, false,
                                    false, Expect::none},
                      KeyWindowCase{"NotLaunched", false, true, false, false, false, Expect::none}),
    [](const auto& info) { return std::string(info.param.name); });

class TopViewControllerTest : public ::testing::Test {
 protected:
  TopViewControllerTest() {
    stage.launch();
    // tabs is already made here, since default member initialisers run before the constructor's
    // body.
    stage.windows->sceneWindow->setRootViewController(tabs);
    stage.advance(0);
  }
  static std::shared_ptr<ViewController> screen(const char* title) {
    auto c = std::make_shared<ViewController>();
    c->setTitle(title);
    return c;
  }

  uitest::AppStage stage;
  std::shared_ptr<views::TabBarController> tabs = views::TabBarController::make();
};

TEST_F(TopViewControllerTest, NoControllerAndAPlainOne) {
  EXPECT_EQ(topViewController(nullptr), nullptr);
  auto plain = screen("plain");
  EXPECT_EQ(topViewController(plain), plain);
}

TEST_F(TopViewControllerTest, GoesThroughTheSelectedTabAndItsNavigationStack) {
  auto first = views::NavigationController::make(screen("home"));
  auto second = views::NavigationController::make(screen("tests"));
  auto pushed = screen("result");
  tabs->setViewControllers({first, second});
  tabs->setSelectedIndex(1);
  second->pushViewController(pushed, false);
  stage.advance(1);
  EXPECT_EQ(topViewController(tabs), pushed);
  tabs->setSelectedIndex(0);
  // Nothing was pushed on the first stack, so its front controller is also its top one.
  EXPECT_EQ(topViewController(tabs), first->viewControllers().front());
}

TEST_F(TopViewControllerTest, ASheetPresentedInTheSelectedTabIsOnTop) {
  auto root = screen("home");
  auto navigation = views::NavigationController::make(root);
  tabs->setViewControllers({navigation});
  stage.advance(1);
  // The sheet is itself a navigation stack: its own top screen is the answer.
  auto sheetTop = screen("sheet top");
  auto sheet = views::NavigationController::make(screen("sheet root"));
  sheet->pushViewController(sheetTop, false);
  root->present(sheet, false);
  stage.advance(1);
  // The sheet was presented from root, inside the tab, yet the tab bar controller reports it too,
  // so a search starting at tabs can meet it there.
  ASSERT_EQ(tabs->presentedViewController(), sheet);
  EXPECT_EQ(topViewController(tabs), sheetTop);
  EXPECT_EQ(topViewController(stage.windows->sceneWindow->rootViewController()), sheetTop);
}

}  // namespace
