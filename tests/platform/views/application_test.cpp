#include "platform/views/application.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/views/window.h"
#include "tests/platform/core/temp_dir.h"

namespace views {
namespace {

using Journal = std::vector<std::string>;

class RecordingScene : public SceneDelegate {
 public:
  explicit RecordingScene(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  void sceneWillConnect(Scene& scene, SceneSession&, const SceneConnectionOptions&) override {
    j_->push_back("scene.willConnect");
    // As an application does: its main window, key and visible.
    auto ws = std::static_pointer_cast<WindowScene>(scene.shared_from_this());
    window_ = Window::make(ws);
    window_->makeKeyAndVisible();
  }
  void sceneWillEnterForeground(Scene&) override { j_->push_back("scene.willEnterForeground"); }
  void sceneDidBecomeActive(Scene&) override { j_->push_back("scene.didBecomeActive"); }
  void sceneWillResignActive(Scene&) override { j_->push_back("scene.willResignActive"); }
  void sceneDidEnterBackground(Scene&) override { j_->push_back("scene.didEnterBackground"); }
  void sceneDidDisconnect(Scene&) override { j_->push_back("scene.didDisconnect"); }
  void sceneOpenURLContexts(Scene&, const std::vector<std::string>& urls) override {
    j_->push_back("scene.open " + urls.front());
  }
  std::shared_ptr<Window> window() const override { return window_; }

 private:
  std::shared_ptr<Journal> j_;
  std::shared_ptr<Window> window_;
};

class RecordingApp : public ApplicationDelegate {
 public:
  explicit RecordingApp(std::shared_ptr<Journal> j) : j_(std::move(j)) {}
  bool didFinishLaunching(Application& app, const LaunchOptions&) override {
    j_->push_back("app.didFinishLaunching");
    // No window yet at this point.
    EXPECT_TRUE(app.connectedScenes().empty());
    return true;
  }
  SceneConfiguration configurationForConnecting(Application& app, SceneSession& session,
                                                const SceneConnectionOptions& options) override {
    j_->push_back("app.configurationForConnecting");
    return ApplicationDelegate::configurationForConnecting(app, session, options);
  }
  void willEnterForeground(Application&) override { j_->push_back("app.willEnterForeground"); }
  void didBecomeActive(Application&) override { j_->push_back("app.didBecomeActive"); }
  void willResignActive(Application&) override { j_->push_back("app.willResignActive"); }
  void didEnterBackground(Application& app) override {
    j_->push_back("app.didEnterBackground");
    // The phone's pattern: a task that its own expiration handler ends.
    auto id = std::make_shared<BackgroundTaskIdentifier>();
    *id = app.beginBackgroundTask("KillReportTask", [&app, id, this] {
      j_->push_back("expired " + std::to_string(*id));
      app.endBackgroundTask(*id);
    });
    tasks.push_back(*id);
  }
  void willTerminate(Application&) override { j_->push_back("app.willTerminate"); }

  std::vector<BackgroundTaskIdentifier> tasks;

 private:
  std::shared_ptr<Journal> j_;
};

struct AppStage {
  AppStage() {
    Application::resetShared();
    SceneManifest manifest;
    manifest.configurations.push_back(
        {kDefaultSceneConfigurationName, SceneSessionRole::windowApplication,
         [j = journal] { return std::make_shared<RecordingScene>(j); }});
    app().setSceneManifest(manifest);
    delegate = std::make_shared<RecordingApp>(journal);
    for (const char* name :
         {kApplicationDidFinishLaunchingNotification, kApplicationWillEnterForegroundNotification,
          kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
          kApplicationDidEnterBackgroundNotification, kApplicationWillTerminateNotification}) {
      tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const core::Notification&) {
            journal->push_back(std::string("note ") + name);
          }));
    }
  }
  ~AppStage() {
    tokens.clear();
    Application::resetShared();
    core::RunLoop::main().discardPending();
  }
  static Application& app() { return Application::shared(); }
  Journal take() {
    Journal out = *journal;
    journal->clear();
    return out;
  }

  core::VirtualClockScope clock;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<RecordingApp> delegate;
  std::vector<core::ObserverToken> tokens;
};

TEST(ApplicationTest, ColdStartRunsLaunchSceneConnectionForegroundAndActivationInOrder) {
  AppStage s;
  EXPECT_TRUE(s.app().launch(s.delegate));
  EXPECT_EQ(s.take(),
            (Journal{"app.didFinishLaunching", "note UIApplicationDidFinishLaunchingNotification",
                     "app.configurationForConnecting", "scene.willConnect",
                     "scene.willEnterForeground", "app.willEnterForeground",
                     "note UIApplicationWillEnterForegroundNotification", "scene.didBecomeActive",
                     "app.didBecomeActive", "note UIApplicationDidBecomeActiveNotification"}));
  EXPECT_EQ(s.app().applicationState(), ApplicationState::active);
  ASSERT_EQ(s.app().connectedScenes().size(), 1u);
  auto scene = s.app().connectedScenes().front();
  EXPECT_TRUE(scene->isWindowScene());
  EXPECT_EQ(scene->activationState(), SceneActivationState::foregroundActive);
  EXPECT_EQ(scene->session()->configuration().name, "Default Configuration");
  // The window the scene delegate made is the key window of the scene.
  auto window = scene->delegate()->window();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(std::static_pointer_cast<WindowScene>(scene)->windows().front(), window);
  EXPECT_EQ(window->frame(), Screen::main().bounds());
  EXPECT_FALSE(s.app().launch(s.delegate));  // once
}

TEST(ApplicationTest, LeavingAndComingBackFromTheBackground) {
  AppStage s;
  s.app().launch(s.delegate);
  s.take();
  s.app().enterBackground();
  EXPECT_EQ(s.app().applicationState(), ApplicationState::background);
  EXPECT_EQ(s.take(), (Journal{"scene.willResignActive", "app.willResignActive",
                               "note UIApplicationWillResignActiveNotification",
                               "scene.didEnterBackground", "app.didEnterBackground",
                               "note UIApplicationDidEnterBackgroundNotification"}));
  s.app().enterBackground();  // already there
  EXPECT_TRUE(s.take().empty());
  s.app().enterForeground();
  EXPECT_EQ(s.take(),
            (Journal{"scene.willEnterForeground", "app.willEnterForeground",
                     "note UIApplicationWillEnterForegroundNotification", "scene.didBecomeActive",
                     "app.didBecomeActive", "note UIApplicationDidBecomeActiveNotification"}));
  // Terminating from the foreground goes through the background first.
  s.app().terminate();
  Journal j = s.take();
  ASSERT_GE(j.size(), 3u);
  EXPECT_EQ(j.front(), "scene.willResignActive");
  EXPECT_EQ((Journal{j.end() - 3, j.end()}),
            (Journal{"scene.didDisconnect", "app.willTerminate",
                     "note UIApplicationWillTerminateNotification"}));
  s.app().enterForeground();
  EXPECT_TRUE(s.take().empty());
}

TEST(ApplicationTest, EachBackgroundTaskIsEndedByItsOwnExpirationHandler) {
  AppStage s;
  s.app().launch(s.delegate);
  s.app().enterBackground();
  s.clock.advance(5);
  s.app().enterForeground();
  s.app().enterBackground();
  ASSERT_EQ(s.delegate->tasks.size(), 2u);
  EXPECT_NE(s.delegate->tasks[0], s.delegate->tasks[1]);
  EXPECT_EQ(s.app().runningBackgroundTaskCount(), 2u);
  s.take();
  EXPECT_DOUBLE_EQ(s.app().backgroundTimeRemaining(), Application::kBackgroundTimeAllowance);
  s.clock.advance(Application::kBackgroundTimeAllowance - 1);
  EXPECT_TRUE(s.take().empty());
  s.clock.advance(1);
  EXPECT_EQ(s.take(), (Journal{"expired " + std::to_string(s.delegate->tasks[0]),
                               "expired " + std::to_string(s.delegate->tasks[1])}));
  EXPECT_EQ(s.app().runningBackgroundTaskCount(), 0u);
}

TEST(ApplicationTest, ATaskEndedInTimeOrLeftRunningByItsHandler) {
  AppStage s;
  s.app().launch(s.delegate);
  int expirations = 0;
  auto ended = s.app().beginBackgroundTask("upload", [&] { ++expirations; });
  s.app().beginBackgroundTask("stubborn", [&] { ++expirations; });
  s.app().enterBackground();
  s.app().endBackgroundTask(ended);
  core::LogCapture log;
  s.clock.advance(Application::kBackgroundTimeAllowance);
  EXPECT_EQ(expirations, 1);  // only the one still running is told
  EXPECT_TRUE(log.contains("'stubborn' was still running"));
  EXPECT_EQ(s.app().runningBackgroundTaskCount(), 0u);

  // Back in the foreground before the time runs out: no expiration.
  s.app().enterForeground();
  s.app().enterBackground();
  s.app().enterForeground();
  s.clock.advance(2 * Application::kBackgroundTimeAllowance);
  EXPECT_EQ(s.app().runningBackgroundTaskCount(), 1u);  // the delegate's newest, still running
}

TEST(ApplicationTest, AnUndeclaredSceneConfigurationConnectsWithoutADelegate) {
  AppStage s;
  s.app().setSceneManifest({});
  core::LogCapture log;
  s.app().launch(s.delegate);
  ASSERT_EQ(s.app().connectedScenes().size(), 1u);
  EXPECT_FALSE(s.app().connectedScenes().front()->delegate());
  EXPECT_TRUE(log.contains("no scene configuration named 'Default Configuration'"));
  EXPECT_EQ(s.app().applicationState(), ApplicationState::active);
}

TEST(ApplicationTest, OpensAndReceivesURLs) {
  AppStage s;
  s.app().launch(s.delegate);
  s.take();
  std::vector<bool> answers;
  s.app().open("https://example.org/page", [&](bool ok) { answers.push_back(ok); });
  s.app().open("not a url", [&](bool ok) { answers.push_back(ok); });
  EXPECT_TRUE(answers.empty());  // answered on a later turn
  core::RunLoop::main().runPending();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(s.app().openedURLs(), (std::vector<std::string>{"https://example.org/page"}));
  s.app().receiveURL("tavrillon://measure");
  EXPECT_EQ(s.take(), (Journal{"scene.open tavrillon://measure"}));
}

TEST(ApplicationTest, TheSettingsPageIsJournaledAndOpensNothing) {
  core::testing::TempDir home;
  core::testing::ScopedEnv env("TAVRILLON_HOME", home.path().c_str());
  AppStage s;
  bool askedOpener = false;
  s.app().setURLOpener([&](const std::string&) { return askedOpener = true; });
  core::LogCapture log;
  core::JournalCapture journal;
  ASSERT_TRUE(s.app().canOpenURL(Application::openSettingsURLString));
  std::optional<bool> answer;
  s.app().open(Application::openSettingsURLString, [&](bool ok) { answer = ok; });
  core::RunLoop::main().runPending();
  EXPECT_EQ(answer, true);
  EXPECT_FALSE(askedOpener);
  EXPECT_EQ(s.app().openedURLs(), (std::vector<std::string>{"app-settings:"}));
  EXPECT_TRUE(log.contains("page in the Settings app"));
  const auto entries = journal.entries(core::Journal::kSystem);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.front().call, "openURL");
  EXPECT_EQ(entries.front().fields, (core::Value{{"url", "app-settings:"}}));
  const auto lines = core::Journal::read(core::Journal::systemFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front()["url"], "app-settings:");
}

TEST(ApplicationTest, IdleTimerFollowsAHostStore) {
  AppStage s;
  s.app().setIdleTimerDisabled(true);
  EXPECT_TRUE(s.app().isIdleTimerDisabled());
  bool hostFlag = false;
  Application::setIdleTimerStore([&] { return hostFlag; }, [&](bool v) { hostFlag = v; });
  EXPECT_FALSE(s.app().isIdleTimerDisabled());  // the host's value now
  s.app().setIdleTimerDisabled(true);
  EXPECT_TRUE(hostFlag);
  Application::setIdleTimerStore(nullptr, nullptr);
  EXPECT_TRUE(s.app().isIdleTimerDisabled());
}

}  // namespace
}  // namespace views
