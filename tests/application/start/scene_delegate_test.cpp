/*
 * Checks what a scene connection does to the application's windows, its stored cold-start count
 * and the events it logs. Most tests call the delegate directly through connect(), then drain() so
 * that queued work has run before they look; the last goes through the whole launch() of the
 * fixture. The fixture begins each test with a fresh installation, and newProcess() clears the
 * in-memory state while the data directory stays, which is how one test plays several starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/application/start/start_fixture.h"

namespace start_testing {
namespace {

class SceneDelegateTest : public StartFixture {
 protected:
  // A scene and its session as the platform makes them for a connection.
  template <class SceneKind>
  std::shared_ptr<views::Scene> connect(SceneDelegate& delegate) {
    auto session =
        std::make_shared<views::SceneSession>("s", views::SceneSessionRole::windowApplication);
    auto scene = std::make_shared<SceneKind>(session);
    delegate.sceneWillConnect(*scene, *session, {});
    return scene;
  }

  // The ", params:" straight after the name keeps a longer event name that begins the same way
  // from being counted.
  std::size_t tracked(const std::string& event) const {
    return countLines("[Point] firebase: " + event + ", params:");
  }
};

TEST_F(SceneDelegateTest, AWindowSceneGetsAKeyMainWindowWithoutARootAndAHiddenOverlay) {
  SceneDelegate delegate;
  auto scene = connect<views::WindowScene>(delegate);
  drain();

  auto main = delegate.window();
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->isKeyWindow());
  EXPECT_FALSE(main->isHidden());
  EXPECT_EQ(main->rootViewController(), nullptr) << "the launch routing gives it its root";
  EXPECT_EQ(main->frame(), views::Screen::main().bounds());

  const auto& windows = Tavrillon_All_QX::shared()->qxs_windows;
  // The size is asserted first because front() and back() need a filled list; the main window
  // comes first and the hidden overlay last.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows.front(), main);
  EXPECT_TRUE(windows.back()->isHidden());
  EXPECT_EQ(windows.back()->frame(), main->frame());
  EXPECT_EQ(windows.back()->windowScene(), scene);

  EXPECT_EQ(Tavrillon_Key_QX::coldCount(), 1);
  EXPECT_TRUE(Tavrillon_Key_QX::firstInstallDate());
  EXPECT_EQ(tracked("first_open"), 1u);
  EXPECT_EQ(tracked("ta_app_start"), 1u);
}

TEST_F(SceneDelegateTest, EveryConnectionCountsAndOnlyTheFirstEverIsAFirstOpen) {
  for (int start = 1; start <= 3; ++start) {
    // Without a new process the shared objects of the previous round would still be in memory. The
    // count of the data directory carries over, so the rounds see 1, 2 and 3.
    newProcess();
    SceneDelegate delegate;
    connect<views::WindowScene>(delegate);
    drain();
    EXPECT_EQ(Tavrillon_Key_QX::coldCount(), start);
  }
  EXPECT_EQ(tracked("first_open"), 1u);
  EXPECT_EQ(tracked("ta_app_start"), 3u);
}

TEST_F(SceneDelegateTest, ASceneThatShowsNoWindowsIsLeftAlone) {
  SceneDelegate delegate;
  // A plain Scene is not a WindowScene, so the delegate makes no window and the connection leaves
  // the cold-start count at 0.
  connect<views::Scene>(delegate);
  drain();
  EXPECT_EQ(delegate.window(), nullptr);
  EXPECT_TRUE(Tavrillon_All_QX::shared()->qxs_windows.empty());
  EXPECT_EQ(Tavrillon_Key_QX::coldCount(), 0);
  EXPECT_EQ(tracked("ta_app_start"), 0u);
}

TEST_F(SceneDelegateTest, AColdStartShowsTheLaunchScreenOnTheMainWindow) {
  // launch() settles the queues itself, so no drain() is needed here. The routing has run by then,
  // so the main window has a root, unlike after a bare connect().
  launch();
  auto windows = Tavrillon_All_QX::shared()->qxs_windows;
  ASSERT_EQ(windows.size(), 2u);
  ASSERT_TRUE(windows.front()->rootViewController());
  EXPECT_STREQ(windows.front()->rootViewController()->className(),
               "Tavrillon_LaunchViewController");
  EXPECT_TRUE(windows.back()->isHidden());
}

}  // namespace
}  // namespace start_testing
