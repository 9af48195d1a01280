// tavrillon-health: stands in for the other applications and the watch that write to the phone's
// health store, and for the system's health-access settings.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/healthstore/command.h"
#include "platform/system/bundle_info.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrillon-health [--data-dir DIR] COMMAND\n"
    "  add KIND VALUE [UNIT] (at TIME | from TIME to TIME) [--source NAME] [--bundle ID]\n"
    "      [--source-version V] [--product-type T] [--device NAME] [--manufacturer M]\n"
    "      [--model M] [--uuid UUID] [--sync-id TEXT --sync-version N] [--meta KEY=VALUE]...\n"
    "  list [KIND...] [--from TIME] [--to TIME] [--source NAME] [--bundle ID] [--deleted]\n"
    "  delete (--uuid UUID... | --all | KIND... [--from TIME] [--to TIME] [--source NAME]\n"
    "      [--bundle ID] [--sync-id TEXT])\n"
    "  query samples KIND [--app ID] [--from TIME] [--to TIME] [--strict-start | --strict-end]\n"
    "      [--sort start|-start|end|-end] [--limit N]\n"
    "  query anchored KIND [--app ID] [--anchor TEXT] [--from TIME] [--limit N]\n"
    "  auth list [--app ID]\n"
    "  auth (allow | deny | reset) [--app ID] (all | NAME...)\n"
    "  fault add OPERATION [--type KIND] [--app ID] [--times N] [--code CODE]\n"
    "      (the fault answers the next N replies; without --times, or with 0, until cleared)\n"
    "  fault list | fault clear [ID]\n"
    "  device (available | unavailable)\n"
    "  seed [--days N] [--end TIME] [--seed S] [--source NAME] [--bundle ID]\n"
    "  status\n"
    "KIND: heart-rate, hrv, blood-glucose, steps, active-energy, blood-pressure (S/D), sleep\n"
    "TIME: now, -90m, -1d2h, @07:00, -1d@23:00, 2026-01-10T08:00[:SS[.fff]][Z|+HH:MM]\n"
    "Exit status: 0 done, 1 the store failed, 2 bad input (nothing changed).\n";

}  // namespace

// Works out the data directory and where the command begins, then leaves the command itself to
// runCommand.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  healthstore::CommandSettings settings;
  std::size_t first = 0;
  // Help is recognised only as the very first argument; after --data-dir it is passed on as part
  // of the command.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The option counts only in first place. With "--data-dir DIR status", args has three entries
  // and first becomes 2, so the command is just "status".
  if (!args.empty() && args[0] == "--data-dir") {
    // The size is tested first, so args[1] is not read when the directory is left out.
    if (args.size() < 2 || args[1].empty()) {
      std::fputs("tavrillon-health: --data-dir wants a directory\n", stderr);
      return 2;
    }
    settings.dataDirectory = args[1];
    first = 2;
  } else {
    settings.dataDirectory = core::Paths::dataDirectory();
  }
  // Also reached by "--data-dir DIR" with nothing after it, where first and the size are both 2.
  // Usage goes to stderr here because this is bad input, while --help prints it to stdout.
  if (first == args.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  settings.defaultApplication = sys::BundleInfo::bundleIdentifier().value_or("");
  const healthstore::CommandResult result = healthstore::runCommand(
      std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(first), args.end()),
      settings);
  // Output is printed even when the command fails, and exactly as given, as fputs adds no newline.
  // The error goes to stderr, which keeps piped output apart from it.
  std::fputs(result.output.c_str(), stdout);
  if (result.status != 0) std::fprintf(stderr, "tavrillon-health: %s\n", result.error.c_str());
  return result.status;
}
