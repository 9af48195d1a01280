/*
 * Takes the application delegate through launch, background entry and termination, and reads the
 * effects from the journal of service calls, the stored settings and the delegate's list of
 * background tasks. Work put on queues runs when settle is called, so a check before settle sees
 * the state in between and a check after it sees the outcome. Tests that loop over cases call
 * newProcess first, so that each case launches afresh.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "services/network_upload.h"
#include "tests/application/start/start_fixture.h"

namespace start_testing {
namespace {

class AppDelegateTest : public StartFixture {};

TEST_F(AppDelegateTest, LaunchHandsOverToTheServicesInItsOrder) {
  core::LogCapture log;
  // The delegate takes the preferred languages as a function, so a test can choose the list.
  auto delegate = std::make_shared<AppDelegate>([] {
    return std::vector<std::string>{"fr-CA", "en-US"};
  });
  views::Application& app = views::Application::shared();
  EXPECT_TRUE(delegate->didFinishLaunching(app, core::Value::object()));

  // The calls made during the launch itself; the services' answers arrive on their own queues
  // and are left out.
  const std::vector<std::pair<std::string, std::string>> launchCalls = {
      {"app-events", "applicationDidFinishLaunching"},
      {"app-events", "setAdvertiserTrackingEnabled"},
      {"app-events", "setAdvertiserIDCollectionEnabled"},
      {"app-events", "setAutoLogAppEventsEnabled"},
      {"analytics", "configure"},
      {"attribution", "initSdk"},
      {"remote-config", "setConfigSettings"},
      {"remote-config", "setDefaults"},
      {"remote-config", "addOnConfigUpdateListener"},
      {"remote-config", "fetch"},
      {"installations", "authToken"},
  };
  // Picks the listed calls out of the journal in the order they were made. A call that is missing,
  // repeated or out of order makes the comparison fail, while calls that are not listed are
  // ignored.
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& e : journal.entries()) {
    std::pair<std::string, std::string> call{e.journal, e.call};
    if (std::find(launchCalls.begin(), launchCalls.end(), call) != launchCalls.end())
      seen.push_back(call);
    // Each of the app-events setters must switch its feature on; a matching order alone would not
    // show that.
    if (e.journal == "app-events" && e.call.rfind("set", 0) == 0) {
      EXPECT_EQ(e.fields["enabled"], true);
    }
    if (e.call == "authToken") {
      EXPECT_EQ(e.fields["forcingRefresh"], true);
    }
  }
  EXPECT_EQ(seen, launchCalls);

  EXPECT_EQ(Tavrillon_Key_QX::currentLanguage(), "fr-CA");
  EXPECT_TRUE(log.contains("fr-CA")) << "the language and the whole list are printed";
  EXPECT_TRUE(log.contains("en-US"));
  settle();
  // The console was there before remote configuration started logging.
  EXPECT_NE(ZVConsoleBoard::borad()->historyLogs().text().find("Remote Config"), std::string::npos);
  // No window: the scene makes them.
  EXPECT_TRUE(app.windows().empty());
}

TEST_F(AppDelegateTest, TheCurrentLanguageIsTheFirstPreferredOneOrEnglish) {
  // The language tag is stored whole, region and script included. An empty list falls back to
  // "en".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"de-AT", "en"}, "de-AT"},
      {{"zh-Hans-CN"}, "zh-Hans-CN"},
      {{}, "en"},
  };
  for (const auto& [languages, stored] : cases) {
    newProcess();
    AppDelegate delegate([list = languages] { return list; });
    delegate.didFinishLaunching(views::Application::shared(), core::Value::object());
    EXPECT_EQ(Tavrillon_Key_QX::currentLanguage(), stored) << stored;
    settle();
  }
}

TEST_F(AppDelegateTest, TheSceneConfigurationIsTheDefaultOneAndLeadsToTheSceneDelegate) {
  launch();
  auto scenes = views::Application::shared().connectedScenes();
  // The fixture's launch connects one scene, whose delegate has to be a SceneDelegate.
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes.front()->session()->configuration().name, "Default Configuration");
  EXPECT_NE(std::dynamic_pointer_cast<SceneDelegate>(scenes.front()->delegate()), nullptr);
}

TEST_F(AppDelegateTest, TerminationReportsTheRoundedUsageTime) {
  auto delegate = launch();
  // The usage time runs from launch to termination; 2.5 seconds are reported as 3 because halves
  // round up.
  clock.advance(2.5);
  views::Application::shared().terminate();
  // Lets the queued work run before the journal is searched for the event.
  settle();
  auto ends = analyticsEventsNamed("ta_app_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends.front()["parameters"], (core::Value{{"#duration", 3}}));
}

TEST_F(AppDelegateTest, UsageTimeIsWholeSecondsWithHalvesUpAndNeverNegative) {
  const core::Date start{1'700'000'000.0};
  // An end before the start counts by its distance, so -2.5 gives 3 just as 2.5 does. 2.49 stays
  // below the half and gives 2.
  const std::pair<double, long long> cases[] = {{0, 0},   {2.5, 3},  {2.49, 2},
                                                {0.5, 1}, {-2.5, 3}, {86'400.4, 86'400}};
  for (const auto& [elapsed, seconds] : cases) {
    EXPECT_EQ(AppDelegate::usageSeconds(start, start.addingTimeInterval(elapsed)), seconds)
        << elapsed;
  }
}

TEST_F(AppDelegateTest, EachBackgroundEntryHoldsItsOwnTaskUntilItsOwnExpiration) {
  core::LogCapture log;
  auto delegate = launch();
  views::Application& app = views::Application::shared();
  // There is no settle between these entries, since it would let the first task end before the
  // second one begins.
  app.enterBackground();
  app.enterForeground();
  app.enterBackground();
  // Both still held: the main queue has not turned, so neither has seen its work settle.
  ASSERT_EQ(delegate->backgroundTasks().size(), 2u);
  // Taken before the expiration. The application's count may include tasks besides the delegate's
  // two, so it is compared with "at least 2" below.
  std::size_t appTasks = app.runningBackgroundTaskCount();

  app.expireBackgroundTasks();
  EXPECT_TRUE(delegate->backgroundTasks().empty());
  EXPECT_EQ(app.runningBackgroundTaskCount(), 0u);
  EXPECT_GE(appTasks, 2u);
  // A handler that ended another task than its own would leave its own to run out.
  EXPECT_FALSE(log.contains("'KillReportTask' was still running")) << "a task outlived its handler";
}

TEST_F(AppDelegateTest, ABackgroundTaskEndsOnceTheBatchOfItsEntryHasItsAnswer) {
  core::LogCapture log;
  auto delegate = launch();
  views::Application& app = views::Application::shared();
  auto upload = Tavrillon_Network_Upload_QX::shared();

  // Nothing to send: the task ends on the next turn of the main queue.
  app.enterBackground();
  // A task is held even when there is nothing to send; it is gone once the queue has run.
  EXPECT_EQ(delegate->backgroundTasks().size(), 1u);
  settle();
  EXPECT_TRUE(delegate->backgroundTasks().empty());
  EXPECT_EQ(app.runningBackgroundTaskCount(), 0u);

  // A batch on its way keeps the task until its answer is in.
  app.enterForeground();
  settle();
  // Queued before the background entry, so that the entry has something to send. The batch is then
  // asserted to be in flight, because without one the rest of the test would prove nothing.
  upload->qxs_events.push_back(core::Value{{"event", "probe"}});
  app.enterBackground();
  ASSERT_TRUE(upload->batchInFlight());
  // Holds the number of tasks at the moment the answer arrives, which a check after settle could
  // no longer tell. It starts empty, so a callback that never ran fails the comparison too.
  std::optional<std::size_t> heldWhenAnswered;
  upload->whenBatchSettled([&] { heldWhenAnswered = delegate->backgroundTasks().size(); });
  settle();
  EXPECT_EQ(heldWhenAnswered, 1u) << "the task ended before the batch had its answer";
  EXPECT_FALSE(upload->batchInFlight());
  EXPECT_TRUE(delegate->backgroundTasks().empty());
  EXPECT_EQ(app.runningBackgroundTaskCount(), 0u);
  EXPECT_FALSE(log.contains("'KillReportTask' was still running"));
}

TEST_F(AppDelegateTest, HealthSyncRunsOnlyWhileHealthAccessIsConnected) {
  // A flag that was never set counts as not connected.
  const std::pair<std::optional<bool>, bool> cases[] = {
      {std::nullopt, false}, {false, false}, {true, true}};
  for (const auto& [flag, syncs] : cases) {
    newProcess();
    // Set before the launch, because the launch itself already decides whether to sync.
    setHealthConnected(flag);
    // The observers' first updates would each ask for a run of their own.
    healthstore::testing::holdReplies(healthstore::Operation::observer);
    // The fixture's launch would connect a scene as well. Calling the delegates by hand keeps
    // launch, foreground entry and activation apart, so that each one's run can be counted.
    auto delegate = std::make_shared<AppDelegate>();
    views::Application& app = views::Application::shared();
    delegate->didFinishLaunching(app, core::Value::object());
    settle();
    // The count is a running total: a connected case goes 1, 2, 3 over the three steps, and the
    // others stay at 0.
    EXPECT_EQ(healthSyncRuns(), syncs ? 1u : 0u) << "launch";

    // Foreground entry and activation each ask again.
    SceneDelegate scene;
    auto session =
        std::make_shared<views::SceneSession>("s", views::SceneSessionRole::windowApplication);
    auto windowScene = std::make_shared<views::WindowScene>(session);
    scene.sceneWillEnterForeground(*windowScene);
    settle();
    EXPECT_EQ(healthSyncRuns(), syncs ? 2u : 0u) << "foreground";
    scene.sceneDidBecomeActive(*windowScene);
    settle();
    EXPECT_EQ(healthSyncRuns(), syncs ? 3u : 0u) << "activation";
    if (syncs) {
      // A finished sync must also leave its date behind.
      EXPECT_TRUE(Tavrillon_HealthKitManager_QX::shared()->lastSyncDate());
    }
  }
}

}  // namespace
}  // namespace start_testing
