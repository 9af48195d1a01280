// Launch and quit of the tavrillon program, headless, timed as a whole process: over an empty data
// directory (a first start each time) and over one with 500, 2,000 or 8,000 records of each kind
// (the launch benchmarks' records, no health data), with its CPU time, the bytes it wrote to files
// and its peak memory. The records are planted as a version that kept every setting and record in
// defaults.json wrote them, so that an earlier build (TAV_LAUNCH_PROGRAM) can be timed over the
// same directory; a first launch, not counted, leaves it as the program keeps it. The peak memory
// is the program's own.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "bench/launch/launch_home.h"
#include "bench/support/program_run.h"
#include "bench/support/scratch_directory.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"

namespace {

namespace fs = std::filesystem;

// The program of this build, or another build's (to compare two) named by TAV_LAUNCH_PROGRAM.
std::string program() {
  const char* other = std::getenv("TAV_LAUNCH_PROGRAM");
  return other && *other ? other : TAV_PROGRAM;
}

bench::ProgramRun launchAndQuit(const fs::path& home) {
  return bench::runProgram({program(), "--headless", "--script", TAV_LAUNCH_SCRIPT, "--data-dir",
                            home.string(), "--lang", "en-US"},
                           home.parent_path(), home.parent_path() / "launch.log");
}

// The directory with `count` records of each kind in the one-file layout, launched once. Filled
// by a child process of its own: a program spawned from this one counts this one's memory at the
// spawn in its peak, so this one stays as small as it started.
class RecordsDirectory {
 public:
  explicit RecordsDirectory(int count) {
    const pid_t filler = ::fork();
    if (filler == 0) {
      bench_launch::fillHome(count, false);
      bench_launch::endProcess();
      const fs::path filled = core::Paths::dataDirectory();
      const auto all = core::UserDefaults::readFile(filled / "defaults.json");
      fs::copy(filled, home(), fs::copy_options::recursive);
      for (const auto& e : fs::directory_iterator(home()))
        if (e.path().filename().string().starts_with("defaults.json")) fs::remove(e.path());
      if (all) std::ofstream(home() / "defaults.json") << core::dumpJson(*all, 2) << "\n";
      std::_Exit(all ? 0 : 1);
    }
    int status = 0;
    if (filler < 0 || ::waitpid(filler, &status, 0) != filler || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return;
    first_ = launchAndQuit(home());
  }
  fs::path home() const { return root_.path() / "home"; }
  const bench::ProgramRun& first() const { return first_; }

 private:
  bench::ScratchDirectory root_;
  bench::ProgramRun first_;
};

const RecordsDirectory& recordsDirectory(int count) {
  static std::map<int, std::unique_ptr<RecordsDirectory>> made;
  auto& slot = made[count];
  if (!slot) slot = std::make_unique<RecordsDirectory>(count);
  return *slot;
}

void BM_LaunchAndQuitProcess(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  bench::ScratchDirectory empty;
  const RecordsDirectory* records = count > 0 ? &recordsDirectory(count) : nullptr;
  if (records && records->first().status != 0) {
    state.SkipWithError("the first launch failed");
    return;
  }
  bench::ProgramRun last;
  for (auto _ : state) {
    fs::path home = empty.path() / "home";
    if (records) {
      home = records->home();
    } else {
      fs::remove_all(home);
    }
    last = launchAndQuit(home);
    if (last.status != 0) {
      state.SkipWithError(("the launch ended with status " + std::to_string(last.status) +
                           ", see " + (home.parent_path() / "launch.log").string())
                              .c_str());
      break;
    }
    state.SetIterationTime(last.seconds);
  }
  state.counters["cpu_ms"] = last.cpuSeconds * 1e3;
  state.counters["written_MB"] = last.writtenBytes / 1e6;
  state.counters["peak_RSS_MB"] = last.peakMegabytes;
}
BENCHMARK(BM_LaunchAndQuitProcess)
    ->Arg(0)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
