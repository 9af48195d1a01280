// A daily user's short session (the launch, one reading entered, home, a history list, quit) as
// the tavrillon program runs it headless, on day N of daily use: a watch and a phone have written
// N days of samples to the health store, the local sample store was synced to it the day before,
// and the sources have written one more day since. Timed as a whole process, with the bytes it
// had written to files and its peak memory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/program_run.h"
#include "bench/support/scratch_directory.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "health/health_sync_coordinator.h"
#include "platform/core/user_defaults.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/testing.h"
#include "platform/system/bundle_info.h"

namespace {

namespace fs = std::filesystem;
using Manager = Tavrillon_HealthKitManager_QX;

// The data directory of day N, made once per process: the seeded days, the application
// connected and allowed to read them since their first day, a sync of them all, then the next
// day's samples.
class DayDirectory {
 public:
  // Under TAV_SESSION_DAYS_DIR when it names a folder: made there once and kept, so that two
  // builds' sessions (and later runs) start from the very same day.
  explicit DayDirectory(int days) {
    if (const char* kept = std::getenv("TAV_SESSION_DAYS_DIR"); kept && *kept) {
      root_ = fs::path(kept) / ("day-" + std::to_string(days));
      if (fs::exists(root_ / "ready")) return;
      fs::remove_all(root_);
    } else {
      scratch_.emplace();
      root_ = scratch_->path();
    }
    const fs::path home = root_ / "home";
    fs::create_directories(home);
    setenv("TAVRILLON_HOME", home.c_str(), 1);
    core::UserDefaults::resetStandard();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::holdReplies(healthstore::Operation::observer);
    const healthstore::CommandSettings settings{home,
                                                sys::BundleInfo::bundleIdentifier().value_or("")};
    const std::string n = std::to_string(days);
    healthstore::runCommand(
        {"seed", "--days", n, "--seed", "1", "--source", "Watch", "--bundle", "com.example.watch"},
        settings);
    healthstore::runCommand(
        {"seed", "--days", n, "--seed", "2", "--source", "Phone", "--bundle", "com.example.phone"},
        settings);
    healthstore::runCommand({"auth", "allow", "all"}, settings);
    auto defaults = core::UserDefaults::standard();
    // A later start: no first-run guide.
    defaults->set("qxs_appStartupIndex", core::Value(1));
    defaults->set("qxs_coldCount", core::Value(1));
    defaults->set("qxs_isFirstHeart", core::Value(false));
    defaults->set("vip_function_ab_115", core::Value("vip_function_b_115"));
    defaults->set(Manager::connectedKey, core::Value(true));
    auto manager = Manager::shared();
    // Connected on the first day: the import reaches back over all of them.
    defaults->set(Manager::importStartDateKey,
                  core::Date::now().addingTimeInterval(-(days + 1) * 86400.0));
    std::promise<void> done;
    manager->coordinator()->sync([&done](auto) { done.set_value(); });
    done.get_future().wait();
    manager.reset();
    Manager::resetShared();
    Tavrillon_HealthDataStore_QX::resetShared();
    healthstore::testing::reset();
    core::UserDefaults::resetStandard();
    unsetenv("TAVRILLON_HOME");
    // What the watch and the phone wrote since.
    healthstore::runCommand({"seed", "--days", "1", "--seed", "101", "--source", "Watch",
                             "--bundle", "com.example.watch"},
                            settings);
    healthstore::runCommand({"seed", "--days", "1", "--seed", "102", "--source", "Phone",
                             "--bundle", "com.example.phone"},
                            settings);
    std::ofstream(root_ / "ready") << days << "\n";
  }

  const fs::path& root() const { return root_; }
  fs::path home() const { return root_ / "home"; }

 private:
  std::optional<bench::ScratchDirectory> scratch_;
  fs::path root_;
};

DayDirectory& dayDirectory(int days) {
  static std::map<int, std::unique_ptr<DayDirectory>> made;
  auto& slot = made[days];
  if (!slot) slot = std::make_unique<DayDirectory>(days);
  return *slot;
}

struct SessionRun : bench::ProgramRun {
  int reconciles = 0;  // runs that re-read the window (one line per run for heart rate)
};

constexpr const char* kTime = "/usr/bin/time";

// The program of this build, or another build's (to compare two) named by TAV_SESSION_PROGRAM.
std::string program() {
  const char* other = std::getenv("TAV_SESSION_PROGRAM");
  return other && *other ? other : TAV_PROGRAM;
}

SessionRun runSession(const fs::path& home, const fs::path& log) {
  // Started by time(1), which forks it from its own small process: a program started straight
  // from this one (by a vfork) is charged this process's peak as its own from the start, and
  // after making a day of a year in memory that exceeds the session's. time hands on the
  // session's writes and counters when it has reaped it, and writes its peak to `peak`.
  const fs::path peak = log.string() + ".peak";
  SessionRun run;
  static_cast<bench::ProgramRun&>(run) = bench::runProgram(
      {kTime, "-f", "%M", "-o", peak.string(), program(), "--headless", "--script",
       TAV_SESSION_SCRIPT, "--data-dir", home.string(), "--lang", "en-US"},
      home.parent_path(), log);
  if (run.status < 0) return run;
  double peakKilobytes = 0;
  std::ifstream(peak) >> peakKilobytes;
  run.peakMegabytes = peakKilobytes / 1024;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    run.reconciles += line.find("[HealthKit] Reconciled ") != std::string::npos &&
                      line.find(" heartRate samples") != std::string::npos;
  }
  return run;
}

void BM_ShortSessionOnDay(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  const DayDirectory& day = dayDirectory(days);
  SessionRun last;
  for (auto _ : state) {
    // Each session starts from the same day.
    const fs::path run = day.root() / "run";
    fs::remove_all(run);
    fs::create_directories(run);
    fs::copy(day.home(), run / "home", fs::copy_options::recursive);
    // On disk before the session starts, as a phone's files are: otherwise the first flush of
    // each file the session makes writes out the whole copy, and the larger the day, the longer.
    ::sync();
    last = runSession(run / "home", run / "session.log");
    if (last.status != 0) {
      state.SkipWithError(("the session ended with status " + std::to_string(last.status) +
                           ", see " + (run / "session.log").string())
                              .c_str());
      break;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["written_MB"] = last.writtenBytes / 1e6;
  state.counters["charged_MB"] = last.chargedBytes / 1e6;
  state.counters["peak_RSS_MB"] = last.peakMegabytes;
  state.counters["cpu_ms"] = last.cpuSeconds * 1000;
  state.counters["reconciles"] = last.reconciles;
}
BENCHMARK(BM_ShortSessionOnDay)
    ->Arg(10)
    ->Arg(120)
    ->Arg(330)
    ->Arg(700)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
