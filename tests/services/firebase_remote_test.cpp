/*
 * Drives the Remote Config wrapper against a test service and checks four outcomes: the stored
 * experiment assignments, the user properties posted, the analytics and attribution events
 * journaled, and the log lines. A typical test sets the remote values with putRemote, starts setUp
 * or fetch, and calls drain so that the asynchronous answers are handled before the expectations
 * run. Stored assignments outlive restartProcess, and so do the journal and the posts, which is
 * why later steps compare against counts taken earlier.
 */
#include "services/firebase_remote.h"

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basics/key.h"
#include "tests/services/analytics_fixture.h"

namespace {

using analytics_testing::AnalyticsFixture;

// The arms are mixed on purpose: here the last experiment is in arm a. kArmsC differs from this
// set in all three values, so an assignment overwritten by a later fetch shows whichever
// experiment is looked at.
const char* kArmsB =
    R"({"open_guide_ab_111": "open_guide_b_111", "heart_measure_ab_109": "heart_measure_b_109",
        "vip_function_ab_115": "vip_function_a_115"})";
const char* kArmsC =
    R"({"open_guide_ab_111": "open_guide_c_111", "heart_measure_ab_109": "heart_measure_a_109",
        "vip_function_ab_115": "vip_function_c_115"})";

class FirebaseRemoteTest : public AnalyticsFixture {
 protected:
  // Launch: set up, then fetch, then whatever the service answers.
  void launch() {
    // The listener is registered before the fetch starts, so both the listener's first update and
    // the fetch's answer can apply values. Nothing is decided until drain has handled them.
    auto remote = Tavrillon_FirebaseRemote::shared();
    remote->setUp();
    remote->fetch();
    drain();
  }

  // Keeps the order of posting, so comparing the whole vector checks the sequence and the number
  // of properties as well as their contents.
  std::vector<core::Value> setOnceProperties() const {
    std::vector<core::Value> out;
    for (const auto& p : userPosts()) {
      if (p.body["type"] == "user_setOnce") out.push_back(p.body["properties"]);
    }
    return out;
  }

  std::size_t reportsSent() const {
    // The comparison adds 1 for a match and 0 otherwise.
    std::size_t n = 0;
    for (const auto& name : analyticsEvents()) n += name == "qxs_firebase_data";
    return n;
  }
};

TEST_F(FirebaseRemoteTest, AFirstStartWithoutRemoteDataStoresNothingUntilTheRoutingAsks) {
  launch();
  EXPECT_EQ(countLines("[QXS_RemoteConfit] 开始获取 Remote Config 数据..."), 1u);
  EXPECT_EQ(countLines("[QXS_RemoteConfit] 没有获取到 Remote Config 数据，使用默认值"), 1u);
  // An empty text means that no assignment is stored yet. The bundled default must not appear
  // here, or a real arm arriving later would find the place taken.
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "");
  EXPECT_EQ(Tavrillon_FirebaseRemote::layoutVariant(), "");
  EXPECT_TRUE(analyticsEvents().empty());
  EXPECT_TRUE(posts().empty());

  // The routing stores the default of the bundled resource.
  Tavrillon_FirebaseRemote::shared()->saveOpenGuideAssignment();
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_original_111");
  const std::vector<core::Value> expected{{{"first_open_guide_ab_111", "open_guide_original_111"}}};
  EXPECT_EQ(setOnceProperties(), expected);
}

TEST_F(FirebaseRemoteTest, AssignmentsAreSavedOnceAndKeptAgainstLaterValues) {
  // The tokens are written before the launch, as the report is sent while the first values are
  // applied.
  writeTokens();
  putRemote(kArmsB);
  launch();

  // The values of the first fetch are applied once they are active.
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_b_111");
  EXPECT_EQ(Tavrillon_FirebaseRemote::heartMeasureVariant(), "heart_measure_b_109");
  EXPECT_EQ(Tavrillon_FirebaseRemote::layoutVariant(), "vip_function_a_115");
  EXPECT_EQ(setOnceProperties(),
            (std::vector<core::Value>{{{"heart_measure_a_109", "heart_measure_b_109"}},
                                      {{"first_open_guide_ab_111", "open_guide_b_111"}},
                                      {{"vip_function_ab_115", "vip_function_a_115"}}}));
  // One event for each of the three experiments, then a single report after them.
  EXPECT_EQ(analyticsEvents(),
            (std::vector<std::string>{"firebase_ab_fetch", "firebase_ab_fetch", "firebase_ab_fetch",
                                      "qxs_firebase_data"}));
  // A baseline for the second fetch: with the assignments already stored, the number of posts must
  // not move at all.
  const std::size_t afterFirst = posts().size();

  // A later fetch with other arms, in this process and the next.
  putRemote(kArmsC);
  Tavrillon_FirebaseRemote::shared()->fetch();
  drain();
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_b_111");
  EXPECT_EQ(posts().size(), afterFirst);  // no property, no report, no experiment points again

  restartProcess();
  // The journal carries on over the restart, so the events of the new process are those from this
  // index on.
  const std::size_t eventsBefore = analyticsEvents().size();
  launch();  // applies once, after the activation
  auto remote = Tavrillon_FirebaseRemote::shared();
  remote->apply();
  drain();
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_b_111");
  EXPECT_EQ(Tavrillon_FirebaseRemote::layoutVariant(), "vip_function_a_115");
  // Still the three properties of the first launch: the restart and two further applies added
  // none.
  EXPECT_EQ(setOnceProperties().size(), 3u);
  EXPECT_EQ(reportsSent(), 1u);
  // A new process reports the experiments once more, with the arms the service has now, and
  // says once that the assignment is already there.
  const auto events = analyticsEvents();
  EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore),
                                     events.end()),
            std::vector<std::string>(3, "firebase_ab_fetch"));
  EXPECT_EQ(countLines("[QXS_RemoteConfit] 本地配置-Have qxs_heart_measure_ab_109 = "
                       "heart_measure_b_109"),
            1u);
  // The counter belongs to the new instance: one apply came from the launch and one from the
  // direct call. The log line above still appears once, so it is not tied to each apply.
  EXPECT_EQ(remote->printCount, 2);
}

TEST_F(FirebaseRemoteTest, AFetchAppliesItsOwnValuesOnceTheyAreActive) {
  putRemote(kArmsB);
  Tavrillon_FirebaseRemote::shared()->fetch();  // no listener to apply them instead
  // Waits behind the work the fetch has put on the service's queue, so the answer is already on
  // its way to the main loop before the queue gets blocked.
  vendors::RemoteConfig::queue()->sync([] {});
  // The service is slow to activate: the fetch's answer is handled while activation waits.
  std::promise<void> gate;
  // Occupies the queue until the gate opens. An activation requested while the answer is handled
  // has to line up behind this block. The gate is captured by reference, so it must be opened and
  // the queue drained before the test returns.
  vendors::RemoteConfig::queue()->async([&gate] { gate.get_future().wait(); });
  // Handles the answer while activation is still held back. Values applied at this point would be
  // the old, empty ones, and the line about using defaults would be logged.
  core::RunLoop::main().runPending();
  gate.set_value();
  drain();
  EXPECT_EQ(countLines("[QXS_RemoteConfit] 没有获取到 Remote Config 数据，使用默认值"), 0u);
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_b_111");
  const auto lines = this->lines();
  const auto fetched =
      std::find(lines.begin(), lines.end(), "[QXS_RemoteConfit] Remote Config 获取成功，即将激活");
  const auto applied = std::find(lines.begin(), lines.end(),
                                 "[QXS_RemoteConfit] ===== Firebase Remote Config 数据 =====");
  // If the first line is missing, its iterator is the end and this comparison fails. A missing
  // second line would pass it, which is why the end is checked separately below.
  EXPECT_LT(fetched, applied);
  EXPECT_NE(applied, lines.end());
}

TEST_F(FirebaseRemoteTest, EmptyOrMissingExperimentValuesAreReportedAndFallBack) {
  // Covers three situations at once: an empty value, a normal value and an experiment that is
  // absent.
  putRemote(R"({"open_guide_ab_111": "", "heart_measure_ab_109": "heart_measure_b_109"})");
  launch();
  const auto entries = journal.entries(vendors::Analytics::kJournal);
  std::vector<core::Value> points;
  for (const auto& e : entries) {
    // The report event is left out, so the remaining entries are one point for each experiment, in
    // order.
    if (e.call == "logEvent" && e.fields["name"] != "qxs_firebase_data") points.push_back(e.fields);
  }
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0]["name"], "firebase_ab_fetch_fail");
  // The failure point names the experiment but carries no variant, since there is no usable value
  // to report.
  EXPECT_EQ(points[0]["parameters"], (core::Value{{"experiment_key", "open_guide_ab_111"}}));
  EXPECT_EQ(points[1]["parameters"], (core::Value{{"experiment_key", "heart_measure_ab_109"},
                                                  {"variant", "heart_measure_b_109"}}));
  // Missing remotely: the bundled default is the service's value.
  EXPECT_EQ(points[2]["parameters"], (core::Value{{"experiment_key", "vip_function_ab_115"},
                                                  {"variant", "vip_function_original_115"}}));
  EXPECT_EQ(Tavrillon_FirebaseRemote::openGuideVariant(), "open_guide_original_111");
}

TEST_F(FirebaseRemoteTest, SetUpRegistersOneListenerHoweverOftenItRuns) {
  putRemote(kArmsB);
  auto remote = Tavrillon_FirebaseRemote::shared();
  for (int i = 0; i < 3; ++i) remote->setUp();  // launch and two network changes
  drain();
  EXPECT_EQ(remote->qxs_remote->listenerCountForTesting(), 1u);

  // Registering the listener has already led to an activation, so the update below is measured as
  // a difference. With three listeners it would add three activations instead of one.
  const std::size_t activations = journalCalls(vendors::RemoteConfig::kJournal, "activate");
  putRemote(R"({"open_guide_ab_111": "open_guide_b_111", "extra": "1"})");
  remote->qxs_remote->checkForUpdate();
  drain();
  EXPECT_EQ(journalCalls(vendors::RemoteConfig::kJournal, "activate"), activations + 1);
  // One line from the listener's first update and one from the check just made.
  EXPECT_EQ(countLines("[QXS_RemoteConfit] Remote Config 已激活新配置"), 2u);
}

TEST_F(FirebaseRemoteTest, TheReportIsSentOnceWhenUpdatesAndFetchesMeet) {
  writeTokens();
  putRemote(kArmsB);
  auto remote = Tavrillon_FirebaseRemote::shared();
  // The listener's first update and two fetches all apply values; their answers interleave.
  remote->setUp();
  remote->fetch();
  remote->fetch();
  drain();
  EXPECT_EQ(reportsSent(), 1u);
  EXPECT_EQ(journalCalls(vendors::Attribution::kJournal, "trackEvent"), 1u);
  EXPECT_EQ(setOnceProperties().size(), 3u);
  // Posts must leave from the main thread even though the answers come from the service's queue.
  for (const auto& post : posts()) EXPECT_TRUE(post.onMainThread);

  // The attribution event carries exactly the three assignments; the token stays out of the log.
  for (const auto& e : journal.entries(vendors::Attribution::kJournal)) {
    if (e.call != "trackEvent") continue;
    // The report travels as JSON text inside the callback parameters, so it is parsed before it is
    // compared with the structured report.
    const auto report =
        core::parseJson(e.fields["callbackParameters"]["custom_type"].get<std::string>());
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, Tavrillon_FirebaseRemote::experimentReport());
    EXPECT_EQ(report->size(), 3u);
  }
  EXPECT_EQ(countLines("[Point] adjust token: , custom_type:{"), 1u);
  EXPECT_EQ(countLines("ev1234"), 0u);
}

TEST_F(FirebaseRemoteTest, FetchesThatDoNotSucceedAreLoggedAndStillApply) {
  struct Case {
    vendors::RemoteConfigFetchStatus status;
    const char* line;
  };
  const Case cases[] = {
      {vendors::RemoteConfigFetchStatus::failure,
       "[QXS_RemoteConfit] Remote Config 获取失败: The fetch failed."},
      {vendors::RemoteConfigFetchStatus::throttled,
       "[QXS_RemoteConfit] Remote Config 获取失败: nil"},
  };
  for (const auto& c : cases) {
    // A new process gives each case its own instance, so the outcome set for one does not reach
    // the next.
    restartProcess();
    auto remote = Tavrillon_FirebaseRemote::shared();
    remote->qxs_remote->setFetchOutcomeForTesting(c.status);
    // The log spans both cases and each apply prints one heading with this marker. The difference
    // shows that the failed fetch led to exactly one apply.
    const std::size_t applied = countLines("=====");
    remote->fetch();
    drain();
    EXPECT_EQ(countLines(c.line), 1u) << c.line;
    EXPECT_EQ(countLines("=====") - applied, 1u);
  }
}

TEST_F(FirebaseRemoteTest, AnUpdateWithAnErrorOnlyLogs) {
  auto remote = Tavrillon_FirebaseRemote::shared();
  remote->setUp();
  drain();
  // Text that cannot be parsed makes the update itself fail. The count of headings below stays at
  // zero, so no values were applied after the error.
  putRemote("not json");
  remote->qxs_remote->checkForUpdate();
  drain();
  EXPECT_EQ(countLines("[QXS_RemoteConfit] Remote Config 更新失败: "), 1u);
  EXPECT_EQ(countLines("====="), 0u);
}

TEST_F(FirebaseRemoteTest, TheInstallationTokenGoesNowhereAndAFailureIsLogged) {
  Tavrillon_FirebaseRemote::refreshInstallationToken();
  drain();
  // The successful request must leave no error line. That also lets the count after the forced
  // failure start from zero.
  EXPECT_EQ(countLines("token Error"), 0u);

  vendors::Installations::shared()->setFailureForTesting("no connection");
  Tavrillon_FirebaseRemote::refreshInstallationToken();
  drain();
  EXPECT_EQ(countLines("[QXS_RemoteConfit] token Error: no connection"), 1u);
}

}  // namespace
