#include "platform/vendors/remote_config.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "tests/platform/vendors/vendors_home.h"

namespace vendors {
namespace {

using testing::VendorsHome;

struct FetchAnswer {
  RemoteConfigFetchStatus status = RemoteConfigFetchStatus::noFetchYet;
  std::optional<RemoteConfigError> error;
};

FetchAnswer fetchNow(RemoteConfig& config) {
  FetchAnswer answer;
  config.fetch([&](RemoteConfigFetchStatus status, std::optional<RemoteConfigError> error) {
    answer = {status, error};
  });
  RemoteConfig::queue()->sync([] {});
  return answer;
}

bool activateNow(RemoteConfig& config) {
  bool changed = false;
  config.activate([&](bool c, std::optional<RemoteConfigError>) { changed = c; });
  RemoteConfig::queue()->sync([] {});
  return changed;
}

class RemoteConfigTest : public ::testing::Test {
 protected:
  VendorsHome home;
  std::shared_ptr<RemoteConfig> config = RemoteConfig::shared();
};

TEST_F(RemoteConfigTest, ValuesComeFromActiveRemoteThenDefaultsThenEmpty) {
  ASSERT_TRUE(config->setDefaultsFromResource("RemoteConfigDefaults"));
  home.put(RemoteConfig::kRemoteFile, R"({"open_guide_ab_111": "open_guide_b_111", "rows": 5})");

  auto guide = config->configValue("open_guide_ab_111");
  EXPECT_EQ(guide.stringValue, "open_guide_original_111");
  EXPECT_EQ(guide.source, RemoteConfigSource::defaultValue);

  EXPECT_EQ(fetchNow(*config).status, RemoteConfigFetchStatus::success);
  // Fetched is not active yet.
  EXPECT_EQ(config->configValue("open_guide_ab_111").stringValue, "open_guide_original_111");
  EXPECT_TRUE(config->allKeys(RemoteConfigSource::remote).empty());

  EXPECT_TRUE(activateNow(*config));
  guide = config->configValue("open_guide_ab_111");
  EXPECT_EQ(guide.stringValue, "open_guide_b_111");
  EXPECT_EQ(guide.source, RemoteConfigSource::remote);
  EXPECT_EQ(config->configValue("rows").stringValue, "5");
  EXPECT_EQ(config->configValue("heart_measure_ab_109").stringValue, "heart_measure_a_109");
  auto missing = config->configValue("no_such_key");
  EXPECT_EQ(missing.stringValue, "");
  EXPECT_EQ(missing.source, RemoteConfigSource::staticValue);
  EXPECT_EQ(config->allKeys(RemoteConfigSource::remote),
            (std::vector<std::string>{"open_guide_ab_111", "rows"}));

  // Nothing new fetched: activating again changes nothing.
  EXPECT_FALSE(activateNow(*config));
}

TEST_F(RemoteConfigTest, EachFetchStatusIsReported) {
  EXPECT_EQ(config->lastFetchStatus(), RemoteConfigFetchStatus::noFetchYet);
  config->setConfigSettings({0});

  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    std::optional<RemoteConfigFetchStatus> forced;
    RemoteConfigFetchStatus status;
    bool error;
  };
  const Case cases[] = {
      {"no file is a server without values", std::nullopt, std::nullopt,
       RemoteConfigFetchStatus::success, false},
      {"an object", R"({"k": "v"})", std::nullopt, RemoteConfigFetchStatus::success, false},
      {"not an object", "[1, 2]", std::nullopt, RemoteConfigFetchStatus::failure, true},
      {"not JSON", "{", std::nullopt, RemoteConfigFetchStatus::failure, true},
      {"throttled", R"({"k": "v"})", RemoteConfigFetchStatus::throttled,
       RemoteConfigFetchStatus::throttled, false},
      {"failure", R"({"k": "v"})", RemoteConfigFetchStatus::failure,
       RemoteConfigFetchStatus::failure, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file) {
      home.put(RemoteConfig::kRemoteFile, *c.file);
    } else {
      home.remove(RemoteConfig::kRemoteFile);
    }
    config->setFetchOutcomeForTesting(c.forced);
    const FetchAnswer answer = fetchNow(*config);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.error.has_value(), c.error);
    EXPECT_EQ(config->lastFetchStatus(), c.status);
  }
}

TEST_F(RemoteConfigTest, FailedFetchKeepsTheActiveValues) {
  config->setConfigSettings({0});
  home.put(RemoteConfig::kRemoteFile, R"({"k": "one"})");
  fetchNow(*config);
  activateNow(*config);
  home.put(RemoteConfig::kRemoteFile, "not json");
  EXPECT_EQ(fetchNow(*config).status, RemoteConfigFetchStatus::failure);
  EXPECT_FALSE(activateNow(*config));
  EXPECT_EQ(config->configValue("k").stringValue, "one");
}

TEST_F(RemoteConfigTest, WithinTheMinimumIntervalAFetchAnswersFromTheLastOne) {
  core::VirtualClockScope clock;
  config->setConfigSettings({3600});
  home.put(RemoteConfig::kRemoteFile, R"({"k": "one"})");
  fetchNow(*config);
  home.put(RemoteConfig::kRemoteFile, R"({"k": "two"})");

  clock.advance(3599);
  EXPECT_EQ(fetchNow(*config).status, RemoteConfigFetchStatus::success);
  activateNow(*config);
  EXPECT_EQ(config->configValue("k").stringValue, "one");

  clock.advance(1);
  fetchNow(*config);
  EXPECT_TRUE(activateNow(*config));
  EXPECT_EQ(config->configValue("k").stringValue, "two");
}

TEST_F(RemoteConfigTest, ActivatedValuesSurviveARestart) {
  home.put(RemoteConfig::kRemoteFile, R"({"vip_function_ab_115": "vip_function_a_115"})");
  fetchNow(*config);
  activateNow(*config);

  VendorsHome::restartProcess();
  auto next = RemoteConfig::shared();
  EXPECT_EQ(next->allKeys(RemoteConfigSource::remote),
            std::vector<std::string>{"vip_function_ab_115"});
  EXPECT_EQ(next->configValue("vip_function_ab_115").stringValue, "vip_function_a_115");
  EXPECT_EQ(next->lastFetchStatus(), RemoteConfigFetchStatus::noFetchYet);
}

// A state file that holds no activated values is kept, bytes and all, before the next
// activation writes its own in its place.
TEST_F(RemoteConfigTest, AnUnusableStateFileIsKeptAsideBeforeTheNextActivationReplacesIt) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"cut short", [](const auto& f) { core::testing::writeFile(f, R"({"active": {"a")"); }},
      {"a list", [](const auto& f) { core::testing::writeFile(f, "[1, 2]"); }},
      {"a directory", [](const auto& f) { std::filesystem::create_directory(f); }},
  };
  const auto file = Journal::directory() / RemoteConfig::kStateFile;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : std::filesystem::directory_iterator(Journal::directory()))
      if (entry.path().filename().string().starts_with("remote-config-state.json"))
        std::filesystem::remove_all(entry.path());
    c.damage(file);
    const bool directory = std::filesystem::is_directory(file);
    const std::string damaged = directory ? "" : core::testing::readFile(file);
    core::LogCapture log;
    VendorsHome::restartProcess();
    auto next = RemoteConfig::shared();
    home.put(RemoteConfig::kRemoteFile, R"({"vip_function_ab_115": "vip_function_a_115"})");
    fetchNow(*next);
    activateNow(*next);

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(Journal::directory()))
      if (entry.path().filename().string().starts_with("remote-config-state.json.corrupt-"))
        aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::is_directory(aside[0]), directory);
    if (!directory) {
      EXPECT_EQ(core::testing::readFile(aside[0]), damaged);
    }
    EXPECT_TRUE(log.contains("kept as " + aside[0].string()));
    EXPECT_NE(core::testing::readFile(file).find("vip_function_a_115"), std::string::npos)
        << "written anew";
  }
}

TEST_F(RemoteConfigTest, DefaultsResourceThatIsMissingLeavesTheDefaults) {
  config->setDefaults(core::Value{{"k", "default"}});
  EXPECT_FALSE(config->setDefaultsFromResource("NoSuchResource"));
  EXPECT_EQ(config->configValue("k").stringValue, "default");
}

struct Heard {
  std::mutex mutex;
  std::vector<std::vector<std::string>> updates;
  int errors = 0;

  RemoteConfigUpdateListener listener() {
    return
        [this](std::optional<RemoteConfigUpdate> update, std::optional<RemoteConfigError> error) {
          std::lock_guard lock(mutex);
          if (error) ++errors;
          if (update) updates.push_back(update->updatedKeys);
        };
  }
};

TEST_F(RemoteConfigTest, ListenersHearOfChangedServerValuesWithoutActivation) {
  home.put(RemoteConfig::kRemoteFile, R"({"a": "1", "b": "2"})");
  fetchNow(*config);
  activateNow(*config);

  Heard first, second;
  auto r1 = config->addOnConfigUpdateListener(first.listener());
  auto r2 = config->addOnConfigUpdateListener(second.listener());
  RemoteConfig::queue()->sync([] {});
  // The server holds what the client knows: connecting reports nothing.
  EXPECT_TRUE(first.updates.empty());

  home.put(RemoteConfig::kRemoteFile, R"({"a": "1", "b": "3", "c": "4"})");
  config->checkForUpdate();
  RemoteConfig::queue()->sync([] {});
  const std::vector<std::vector<std::string>> expected{{"b", "c"}};
  EXPECT_EQ(first.updates, expected);
  EXPECT_EQ(second.updates, expected);
  EXPECT_EQ(config->configValue("b").stringValue, "2");
  EXPECT_TRUE(activateNow(*config));
  EXPECT_EQ(config->configValue("b").stringValue, "3");

  r2->remove();
  home.put(RemoteConfig::kRemoteFile, "[]");
  config->checkForUpdate();
  RemoteConfig::queue()->sync([] {});
  EXPECT_EQ(first.errors, 1);
  EXPECT_EQ(second.errors, 0);
  EXPECT_EQ(config->listenerCountForTesting(), 1u);
}

TEST_F(RemoteConfigTest, ConnectingReportsServerValuesTheClientHasNotSeen) {
  home.put(RemoteConfig::kRemoteFile, R"({"open_guide_ab_111": "open_guide_c_111"})");
  Heard heard;
  auto registration = config->addOnConfigUpdateListener(heard.listener());
  RemoteConfig::queue()->sync([] {});
  EXPECT_EQ(heard.updates, std::vector<std::vector<std::string>>{{"open_guide_ab_111"}});
  EXPECT_TRUE(activateNow(*config));
}

TEST_F(RemoteConfigTest, EveryServiceCallIsJournaled) {
  JournalCapture capture;
  config->setConfigSettings({0});
  fetchNow(*config);
  activateNow(*config);
  std::vector<std::string> calls;
  for (const auto& e : Journal::read(RemoteConfig::kJournal)) calls.push_back(e["call"]);
  EXPECT_EQ(calls, (std::vector<std::string>{"setConfigSettings", "fetch", "fetchCompleted",
                                             "activate", "activateCompleted"}));
  EXPECT_EQ(capture.entries(RemoteConfig::kJournal).size(), calls.size());
}

}  // namespace
}  // namespace vendors
