// Kills a headless `tavrillon` at points of its writes under the data directory (a preloaded
// shim counts writes, syncs, renames, links and unlinks there and dies before the Nth), starts it
// again on what is left, and checks that nothing the user saw saved is lost, nothing deleted is
// back, nothing is half there, and every file parses.
//
// A sample of points runs by default; TAV_KILL_SWEEP=all runs every point (scripts/kill-sweep).

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/directory_lock.h"
#include "platform/core/user_defaults.h"
#include "platform/core/value.h"
#include "tests/durability/child.h"

namespace {

namespace fs = std::filesystem;

using durability_testing::runChild;
using durability_testing::slurp;

struct Record {
  const char* name;
  std::string list;
  // The screenshots the session takes once the record is saved, and just before and once its
  // deletion is done; empty where the session does not do it.
  const char* savedShot;
  const char* deletingShot;
  const char* deletedShot;
  // How the record is found in its list.
  std::function<bool(const core::Value&)> matches;
  bool inHealthStore;
};

class KillTest : public ::testing::Test {
 protected:
  KillTest() {
    root_ = fs::temp_directory_path() / ("tav-kill-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~KillTest() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  std::vector<std::string> baseEnv() const {
    std::vector<std::string> env = {"LSAN_OPTIONS=suppressions=" TAV_SOURCE_DIR
                                    "/cmake/lsan.supp:print_suppressions=0",
                                    // A killed child leaves no leak report to read, and one that
                                    // lives reports nothing of interest here.
                                    "ASAN_OPTIONS=detect_leaks=0"};
    return env;
  }

  // A fresh data directory with the planted history; answers it and its screenshot folder.
  fs::path freshRun(const std::string& name) const {
    const fs::path run = root_ / name;
    fs::remove_all(run);
    fs::create_directories(run / "home");
    fs::create_directories(run / "shots");
    fs::copy_file(TAV_SOURCE_DIR "/tests/results/history_defaults.json",
                  run / "home" / "defaults.json");
    return run;
  }

  // The readings of a year before the planted history, each a pressure record of its own.
  static core::Value yearBefore() {
    core::Value list = core::Value::array();
    for (int day = 0; day < 120; ++day) {
      char id[64];
      std::snprintf(id, sizeof id, "0D1C0C11-7F3B-4D5E-9C2A-%012d", day);
      list.push_back({{"qxs_record_id", id},
                      {"qxs_sysValue", 110 + day % 30},
                      {"qxs_diaValue", 70 + day % 15},
                      {"qxs_pulValue", 66},
                      {"qxs_age", 41},
                      {"qxs_time", 1711000000 + day * 86400},
                      {"qxs_tags", core::Value::array()}});
    }
    return list;
  }

  // The planted history with a year of readings before it, as a version that kept every setting
  // and record in the one file wrote it: the record list is large enough for a file of its own.
  fs::path oneFileRun(const std::string& name) const {
    const fs::path run = freshRun(name);
    auto planted = core::parseJson(slurp(run / "home" / "defaults.json"));
    auto& list = (*planted)["qxs_myCache_pressure_json"];
    core::Value all = yearBefore();
    for (auto& r : list) all.push_back(r);
    list = all;
    std::ofstream(run / "home" / "defaults.json") << core::dumpJson(*planted, 2) << "\n";
    return run;
  }

  // What the store of `home` holds, as the application reads it.
  static std::optional<core::Value> stored(const fs::path& home) {
    return core::UserDefaults::readFile(home / "defaults.json");
  }

  // The application's environment on the data directory of `run`: with links refused there, under
  // the shim, whose `shimEnv` settings come first.
  std::vector<std::string> applicationEnv(const fs::path& run,
                                          std::vector<std::string> shimEnv = {}) const {
    if (linksRefused_) shimEnv.push_back("TAV_LINK_ERRNO=" + std::to_string(EPERM));
    auto env = shimEnv;
    if (!shimEnv.empty()) {
      std::string preload = TAV_KILL_SHIM;
      if (std::string(TAV_ASAN_RUNTIME).size() > 0) preload = TAV_ASAN_RUNTIME ":" + preload;
      env.push_back("LD_PRELOAD=" + preload);
      env.push_back("TAV_KILL_DIR=" + fs::absolute(run / "home").string());
    }
    for (auto& e : baseEnv()) env.push_back(std::move(e));
    return env;
  }

  // The session (or another script), killed before operation `killAt` (0: never, and each
  // operation is traced); answers the wait status.
  int session(const fs::path& run, long killAt,
              const std::string& script = TAV_SOURCE_DIR "/tests/durability/session.script") const {
    std::vector<std::string> shim = {"TAV_KILL_AT=" + std::to_string(killAt),
                                     "TAV_KILL_COUNT=" + (run / "count").string()};
    if (killAt == 0) shim.push_back("TAV_KILL_TRACE=" + (run / "trace").string());
    return runChild(application(run, script), applicationEnv(run, shim), run / "shots",
                    run / "session.log");
  }

  std::vector<std::string> application(const fs::path& run, const std::string& script) const {
    return {TAV_TAVRILLON, "--headless",    "--script", script,
            "--data-dir",  (run / "home"),  "--lang",   "en-US",
            "--time-zone", "Europe/Berlin", "--date",   "2025-03-26T15:00"};
  }

  // The start after the kill; answers its log, or a failure.
  void restart(const fs::path& run) const {
    const int status = runChild(application(run, TAV_SOURCE_DIR "/tests/durability/restart.script"),
                                applicationEnv(run), run / "shots", run / "restart.log");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the start after the kill failed:\n"
        << slurp(run / "restart.log");
  }

  static std::vector<Record> records() {
    const auto values = [](int sys, int dia) {
      return [sys, dia](const core::Value& r) {
        return r.value("qxs_sysValue", 0) == sys && r.value("qxs_diaValue", 0) == dia;
      };
    };
    return {
        {"the saved pressure reading", "qxs_myCache_pressure_json", "saved-pressure.png",
         "before-delete-pressure.png", "deleted-pressure.png", values(150, 95), true},
        {"the planted reading of 24 March", "qxs_myCache_pressure_json", nullptr,
         "before-delete-planted.png", "deleted-planted.png",
         [](const core::Value& r) { return r.value("qxs_time", 0) == 1742798700; }, false},
        {"the saved sugar reading", "qxs_myCache_sugar_json", "saved-sugar.png", nullptr, nullptr,
         [](const core::Value&) { return true; }, true},
    };
  }

  // What is wrong with the data directory after the restart; empty when nothing.
  std::vector<std::string> problems(const fs::path& run) const {
    std::vector<std::string> found;
    const fs::path home = run / "home";
    for (const auto& e : fs::recursive_directory_iterator(home)) {
      const std::string name = e.path().filename().string();
      if (name.find(".corrupt-") != std::string::npos) found.push_back(name + " was set aside");
      if (name.find(".tmp-") != std::string::npos) found.push_back(name + " was left");
      if (e.path().extension() == ".json" && !core::parseJson(slurp(e.path())))
        found.push_back(name + " does not parse");
    }
    const auto defaults = stored(home);
    if (!defaults) {
      found.push_back("defaults.json does not parse");
      return found;
    }
    // The health store's objects, as the health tool lists them.
    const fs::path listed = run / "health.txt";
    std::string health;
    for (const char* kind : {"blood-pressure", "blood-glucose"}) {
      runChild({TAV_HEALTH_TOOL, "--data-dir", home.string(), "list", kind}, baseEnv(), run,
               listed);
      health += slurp(listed);
    }
    std::string queue;
    if (auto it = defaults->find("Tavrillon.HealthKit.pendingWrites"); it != defaults->end()) {
      if (auto data = core::asData(*it)) queue.assign(data->begin(), data->end());
    }
    const auto shot = [&](const char* name) { return name && fs::exists(run / "shots" / name); };
    for (const auto& r : records()) {
      std::optional<std::string> id;
      if (auto list = defaults->find(r.list); list != defaults->end() && list->is_array()) {
        for (const auto& element : *list) {
          if (element.is_object() && r.matches(element))
            id = element.value("qxs_record_id", std::string("?"));
        }
      }
      const bool inList = id.has_value();
      const bool deleting = shot(r.deletingShot);
      if (!r.savedShot || shot(r.savedShot)) {
        if (!deleting && !inList) found.push_back(std::string(r.name) + " is lost");
      }
      if (shot(r.deletedShot) && inList) found.push_back(std::string(r.name) + " is back");
      if (inList && r.inHealthStore && (!r.savedShot || shot(r.savedShot))) {
        const std::string sync = "Tavrillon." + *id;
        if (health.find(sync) == std::string::npos && queue.find(*id) == std::string::npos)
          found.push_back(std::string(r.name) + " is neither in the health store nor queued");
      }
    }
    // Nothing the application wrote to the health store outlives its record.
    std::vector<std::string> listedIds;
    for (const auto& name : {"qxs_myCache_pressure_json", "qxs_myCache_sugar_json"}) {
      if (auto list = defaults->find(name); list != defaults->end() && list->is_array())
        for (const auto& e : *list)
          if (e.is_object()) listedIds.push_back(e.value("qxs_record_id", std::string()));
    }
    std::istringstream lines(health);
    for (std::string line; std::getline(lines, line);) {
      const auto at = line.find("Tavrillon.");
      if (at == std::string::npos) continue;
      const std::string rest = line.substr(at + 10, 36);
      bool known = false;
      for (const auto& id : listedIds) known = known || (!id.empty() && rest == id);
      if (!known) found.push_back("the health store keeps " + rest + " of no record");
    }
    return found;
  }

  // From the count run's trace, a point inside each save that reaches the health store and each
  // deletion asked of it: the store's first write after the settings' write that starts it (the
  // record and its queued write, or the deletion's journal), where the local copy's write follows
  // before the settings are written again. A kill there leaves what the next start has to carry
  // on. Other writes of the store (its set-up, the sync's notes) are no such window.
  static std::vector<long> saveAndDeletionWindows(const fs::path& trace) {
    std::vector<long> points;
    std::ifstream in(trace);
    bool afterSettings = false;
    std::optional<long> candidate;
    long n = 0;
    for (std::string path; in >> n && std::getline(in >> std::ws, path);) {
      if (path.find("/defaults.json") != std::string::npos) {
        afterSettings = true;
        candidate.reset();
      } else if (path.find("/platform/health.sqlite") != std::string::npos) {
        if (afterSettings && !candidate) candidate = n;
        afterSettings = false;
      } else if (path.find("/TavrillonHealth.sqlite") != std::string::npos && candidate) {
        points.push_back(*candidate);
        candidate.reset();
      }
    }
    return points;
  }

  // Runs `script` in a directory `prepare` makes, killed before each of `chosen` (every point up
  // to `points` with TAV_KILL_SWEEP=all), several at a time, then the start after it; answers the
  // points where that start failed or `check` found something wrong, and counts those tried.
  std::vector<std::pair<long, std::vector<std::string>>> killEach(
      long points, std::vector<long> chosen,
      const std::function<fs::path(const std::string&)>& prepare, const std::string& script,
      const std::function<std::vector<std::string>(const fs::path&)>& check, long& tried) const {
    const char* sweep = std::getenv("TAV_KILL_SWEEP");
    if (sweep && std::string(sweep) == "all") {
      chosen.clear();
      for (long k = 1; k <= points; ++k) chosen.push_back(k);
    }
    const char* jobsText = std::getenv("TAV_KILL_JOBS");
    const long jobs = std::max(1L, jobsText ? std::atol(jobsText) : 4L);
    std::mutex mutex;
    std::size_t next = 0;
    tried = 0;
    std::vector<std::pair<long, std::vector<std::string>>> failures;
    const auto worker = [&] {
      for (;;) {
        long k = 0;
        {
          std::lock_guard lock(mutex);
          if (next == chosen.size()) return;
          k = chosen[next++];
        }
        const fs::path run = prepare("kill-" + std::to_string(k));
        const int killed = session(run, k, script);
        // Timing moves a few writes between runs; a point past the end is a whole run.
        std::vector<std::string> wrong;
        if (!(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) &&
            !(WIFEXITED(killed) && WEXITSTATUS(killed) == 0))
          wrong.push_back("the session failed: " + slurp(run / "session.log"));
        const int again =
            runChild(application(run, TAV_SOURCE_DIR "/tests/durability/restart.script"),
                     applicationEnv(run), run / "shots", run / "restart.log");
        if (!(WIFEXITED(again) && WEXITSTATUS(again) == 0))
          wrong.push_back("the start after the kill failed: " + slurp(run / "restart.log"));
        if (wrong.empty()) wrong = check(run);
        if (wrong.empty()) fs::remove_all(run);
        std::lock_guard lock(mutex);
        ++tried;
        if (!wrong.empty()) failures.emplace_back(k, std::move(wrong));
      }
    };
    std::vector<std::thread> threads;
    for (long j = 0; j < jobs; ++j) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    for (const auto& [k, wrong] : failures)
      ADD_FAILURE() << "killed before operation " << k << ":\n  "
                    << ::testing::PrintToString(wrong);
    return failures;
  }

  fs::path root_;
  // As on FAT, exFAT and some network mounts: link(2) fails with EPERM in the data directory.
  bool linksRefused_ = false;
};

// The tests of the generations the settings store keeps, once as they are and once on a data
// directory that takes no hard links.
class GenerationKillTest : public KillTest, public ::testing::WithParamInterface<bool> {
 protected:
  GenerationKillTest() { linksRefused_ = GetParam(); }
};

TEST_F(KillTest, ASecondApplicationOnAHeldDirectoryLeavesAtOnceAndTheHealthToolWorks) {
  const fs::path run = freshRun("held");
  const fs::path home = fs::absolute(run / "home");
  const std::string before = slurp(home / "defaults.json");
  // Held as a running application holds it.
  auto held = core::DirectoryLock::acquire(home);
  ASSERT_TRUE(held);
  const int status = runChild(application(run, TAV_SOURCE_DIR "/tests/durability/restart.script"),
                              baseEnv(), run / "shots", run / "second.log");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp(run / "second.log"), home.string() + " is in use by another Tavrillon\n");
  EXPECT_EQ(slurp(home / "defaults.json"), before) << "the second one changed nothing";
  const int tool = runChild({TAV_HEALTH_TOOL, "--data-dir", home.string(), "status"}, baseEnv(),
                            run, run / "tool.log");
  EXPECT_TRUE(WIFEXITED(tool) && WEXITSTATUS(tool) == 0) << slurp(run / "tool.log");
}

TEST_P(GenerationKillTest, NoKillPointLosesOrRevivesARecord) {
  // Counted once without a kill: every operation of the session is a point to die before.
  const fs::path counted = freshRun("count");
  const int status = session(counted, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(counted / "session.log");
  const long points = std::stol(slurp(counted / "count"));
  ASSERT_GT(points, 10);
  for (const char* shot : {"saved-pressure.png", "deleted-planted.png", "saved-sugar.png"})
    ASSERT_TRUE(fs::exists(counted / "shots" / shot)) << shot;
  ASSERT_NO_FATAL_FAILURE(restart(counted));
  EXPECT_EQ(problems(counted), std::vector<std::string>{});

  std::vector<long> chosen;
  const char* sweep = std::getenv("TAV_KILL_SWEEP");
  if (sweep && std::string(sweep) == "all") {
    for (long k = 1; k <= points; ++k) chosen.push_back(k);
  } else {
    // Points spread evenly over the session fall between those windows.
    chosen = saveAndDeletionWindows(counted / "trace");
    EXPECT_GE(chosen.size(), 3u) << "two saves and a deletion of a record in the health store";
  }
  long tried = 0;
  const auto failures = killEach(
      points, chosen, [&](const std::string& name) { return freshRun(name); },
      TAV_SOURCE_DIR "/tests/durability/session.script",
      [&](const fs::path& run) { return problems(run); }, tried);
  std::printf("[kill] %ld operations in the session, %ld points tried, %zu lost something\n",
              points, tried, failures.size());
}

// The first start over a directory of the version that kept everything in defaults.json moves the
// record list into a file of its own; killed before any write, sync, rename, link or unlink of
// that start and the session after it, the start after the kill holds every record of the year
// before, besides what the session check asks.
TEST_P(GenerationKillTest, NoKillPointOfTheFirstStartOverTheOneFileLayoutLosesARecord) {
  const auto planted = yearBefore();
  const auto lost = [&](const fs::path& run) {
    auto found = problems(run);
    const auto defaults = stored(run / "home");
    if (!defaults) return found;
    const auto list = defaults->find("qxs_myCache_pressure_json");
    for (const auto& r : planted) {
      if (list == defaults->end() || !list->is_array() ||
          std::find(list->begin(), list->end(), r) == list->end())
        found.push_back("the reading " + r.value("qxs_record_id", std::string()) + " is lost");
    }
    return found;
  };
  const fs::path counted = oneFileRun("one-file-count");
  const int status = session(counted, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(counted / "session.log");
  const long points = std::stol(slurp(counted / "count"));
  ASSERT_NO_FATAL_FAILURE(restart(counted));
  EXPECT_EQ(lost(counted), std::vector<std::string>{});
  // The list is in a file of its own, and defaults.json holds the settings alone.
  bool moved = false;
  for (const auto& e : fs::directory_iterator(counted / "home"))
    moved = moved || e.path().filename().string().starts_with("defaults.json.value-");
  EXPECT_TRUE(moved);
  EXPECT_LT(fs::file_size(counted / "home" / "defaults.json"), 4096u);

  // By default the points of the start's first writes, where the list moves out, and those
  // inside the saves and the deletion.
  std::vector<long> chosen;
  {
    std::ifstream in(counted / "trace");
    long n = 0;
    int settings = 0;
    for (std::string path; in >> n && std::getline(in >> std::ws, path) && settings < 12;)
      if (path.find("/defaults.json") != std::string::npos) {
        chosen.push_back(n);
        ++settings;
      }
  }
  for (long k : saveAndDeletionWindows(counted / "trace")) chosen.push_back(k);
  long tried = 0;
  const auto failures = killEach(
      points, chosen, [&](const std::string& name) { return oneFileRun(name); },
      TAV_SOURCE_DIR "/tests/durability/session.script", lost, tried);
  std::printf(
      "[kill] %ld operations in the first start over one file, %ld points tried, %zu lost "
      "something\n",
      points, tried, failures.size());
}

// A start that finds defaults.json damaged (cut by 3 bytes) beside a whole previous generation
// restores that generation; killed before any of its writes, the start after it still holds
// every key and record the generation held, and nothing is left half written.
TEST_P(GenerationKillTest, NoKillPointOfARecoveryStartLosesARecord) {
  const std::string start = TAV_SOURCE_DIR "/tests/durability/restart.script";
  const auto planted =
      core::parseJson(slurp(TAV_SOURCE_DIR "/tests/results/history_defaults.json"));
  ASSERT_TRUE(planted && planted->is_object());
  const auto damagedRun = [&](const std::string& name) {
    const fs::path run = freshRun(name);
    const fs::path defaults = run / "home" / "defaults.json";
    fs::copy_file(defaults, run / "home" / "defaults.json.prev");
    fs::resize_file(defaults, fs::file_size(defaults) - 3);
    return run;
  };
  const auto lost = [&](const fs::path& run) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(run / "home")) {
      const std::string name = e.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) found.push_back(name + " was left");
    }
    const auto defaults = stored(run / "home");
    if (!defaults || !defaults->is_object()) return std::vector<std::string>{"no defaults.json"};
    for (const auto& item : planted->items())
      if (!defaults->contains(item.key())) found.push_back(item.key() + " is lost");
    const auto ids = [](const core::Value& all) {
      std::vector<std::string> listed;
      if (auto list = all.find("qxs_myCache_pressure_json"); list != all.end() && list->is_array())
        for (const auto& e : *list)
          if (e.is_object()) listed.push_back(e.value("qxs_record_id", std::string()));
      return listed;
    };
    const auto kept = ids(*defaults);
    for (const auto& id : ids(*planted))
      if (std::find(kept.begin(), kept.end(), id) == kept.end())
        found.push_back("the record " + id + " is lost");
    return found;
  };

  const fs::path counted = damagedRun("recovery-count");
  const int status = session(counted, 0, start);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(counted / "session.log");
  ASSERT_NE(slurp(counted / "session.log").find("restored the previous generation"),
            std::string::npos)
      << slurp(counted / "session.log");
  const long points = std::stol(slurp(counted / "count"));
  ASSERT_NO_FATAL_FAILURE(restart(counted));
  EXPECT_EQ(lost(counted), std::vector<std::string>{});

  // By default the first points, where the damaged file is kept and the restored one written,
  // and a few of the start's later writes.
  std::vector<long> chosen;
  for (long k = 1; k <= std::min(points, 8L); ++k) chosen.push_back(k);
  if (points > 8) chosen.push_back(points / 2);
  long tried = 0;
  const auto failures = killEach(points, chosen, damagedRun, start, lost, tried);
  std::printf("[kill] %ld operations in the recovery start, %ld points tried, %zu lost something\n",
              points, tried, failures.size());
}

// A session leaves the generation before its last write beside defaults.json; cut by 3 bytes,
// the file gives way to it at the next start, with every key and record that generation held.
TEST_P(GenerationKillTest, ADamagedFileAfterASessionGivesWayToThePreviousGeneration) {
  const fs::path run = freshRun("damaged-after-session");
  const fs::path home = run / "home";
  const int status = session(run, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(run / "session.log");
  EXPECT_EQ(slurp(run / "session.log").find("cannot keep"), std::string::npos)
      << slurp(run / "session.log");
  const auto previous =
      core::UserDefaults::readFile(home / "defaults.json", home / "defaults.json.prev");
  ASSERT_TRUE(previous && previous->is_object()) << "no previous generation";
  fs::resize_file(home / "defaults.json", fs::file_size(home / "defaults.json") - 3);

  ASSERT_NO_FATAL_FAILURE(restart(run));
  EXPECT_NE(slurp(run / "restart.log").find("restored the previous generation"), std::string::npos)
      << slurp(run / "restart.log");
  const auto defaults = stored(home);
  ASSERT_TRUE(defaults && defaults->is_object());
  std::size_t records = 0;
  for (const auto& item : previous->items()) {
    const auto kept = defaults->find(item.key());
    if (kept == defaults->end()) {
      ADD_FAILURE() << item.key() << " is lost";
    } else if (item.key().rfind("qxs_myCache_", 0) == 0 && item.value().is_array()) {
      for (const auto& record : item.value()) {
        ++records;
        EXPECT_NE(std::find(kept->begin(), kept->end(), record), kept->end())
            << "a record of " << item.key() << " is lost: " << record.dump();
      }
    }
  }
  EXPECT_GE(records, 4u) << "three of the planted readings and the session's sugar reading";
}

INSTANTIATE_TEST_SUITE_P(Links, GenerationKillTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "Refused" : "Made");
                         });

// A signal that comes in the middle of a save (SIGTERM, SIGINT or SIGHUP at a write of the
// settings' temporary file) ends the session as its quit does: status 0, nothing left half
// written, and every record the user saw saved is there at the next start.
TEST_F(KillTest, ASignalInTheMiddleOfASaveEndsTheSessionAsAQuitDoes) {
  const fs::path counted = freshRun("signal-count");
  const int status = session(counted, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(counted / "session.log");
  std::vector<long> saving;
  {
    std::ifstream in(counted / "trace");
    long n = 0;
    for (std::string path; in >> n && std::getline(in >> std::ws, path);)
      if (path.find("/defaults.json.tmp-") != std::string::npos) saving.push_back(n);
  }
  ASSERT_GE(saving.size(), 4u);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    const long at = saving[(i + 1) * saving.size() / 4];
    SCOPED_TRACE(std::string(::strsignal(signals[i])) + " at operation " + std::to_string(at));
    const fs::path run = freshRun("signal-" + std::to_string(i));
    // A child that lives is checked for leaks too.
    const int ended = runChild(
        application(run, TAV_SOURCE_DIR "/tests/durability/session.script"),
        applicationEnv(run, {"ASAN_OPTIONS=detect_leaks=1", "TAV_SIGNAL_AT=" + std::to_string(at),
                             "TAV_SIGNAL=" + std::to_string(signals[i])}),
        run / "shots", run / "session.log");
    const std::string log = slurp(run / "session.log");
    ASSERT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << log;
    EXPECT_EQ(durability_testing::sanitizerReport(log), "");
    EXPECT_NE(log.find(std::string("[Shell] SIG") + ::sigabbrev_np(signals[i])), std::string::npos)
        << log;
    for (const auto& e : fs::recursive_directory_iterator(run / "home"))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    ASSERT_NO_FATAL_FAILURE(restart(run));
    EXPECT_EQ(problems(run), std::vector<std::string>{});
  }
}

// A quit that hangs (its disk holds every write from the signal on) ends at once at a second
// signal, as a user who presses Ctrl-C again expects.
TEST_F(KillTest, ASecondSignalEndsAQuitThatHangsAtOnce) {
  const fs::path counted = freshRun("hang-count");
  const int status = session(counted, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(counted / "session.log");
  const long points = std::stol(slurp(counted / "count"));
  const long at = points / 2;
  const fs::path run = freshRun("hang");
  durability_testing::Child child(
      application(run, TAV_SOURCE_DIR "/tests/durability/session.script"),
      applicationEnv(
          run, {"TAV_SIGNAL_AT=" + std::to_string(at), "TAV_SIGNAL=" + std::to_string(SIGTERM),
                "TAV_HOLD_FROM=" + std::to_string(at + 1)}),
      run / "shots");
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitFor("kill shim: holding operation")) << child.output();
  child.signal(SIGTERM);
  const int ended = child.finish();
  EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGTERM) << ended << "\n" << child.output();
}

// The second start on a directory says whether it is in use or why it cannot be used at all.
TEST_F(KillTest, ADataDirectoryThatCannotBeUsedIsNamedWithTheSystemsReason) {
  const fs::path run = freshRun("unusable");
  fs::create_directories(run / "home" / core::DirectoryLock::kFileName);
  const fs::path home = fs::absolute(run / "home");
  const int status = runChild(application(run, TAV_SOURCE_DIR "/tests/durability/restart.script"),
                              baseEnv(), run / "shots", run / "unusable.log");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(slurp(run / "unusable.log"),
            "The data directory " + home.string() + " cannot be used: cannot open " +
                (home / core::DirectoryLock::kFileName).string() + ": Is a directory\n");
}

}  // namespace
