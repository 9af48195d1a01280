#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// A program run to its end as a whole process, with what the operating system counted for it.
struct ProgramRun {
  double seconds = 0;     // from the spawn to the exit
  double cpuSeconds = 0;  // user and system
  // What it handed to write calls (wchar), its log (`log`) aside: the bytes of its files.
  double writtenBytes = 0;
  // What the kernel charged it for writing ("File system outputs" of time -v): whole page-cache
  // folios for every page a write touched first.
  double chargedBytes = 0;
  double peakMegabytes = 0;
  int status = -1;  // the exit status, 128 + the signal when one ended it, -1 when it never ran
};

// Runs `args` (the program first) in `directory`, its output and errors into `log`.
ProgramRun runProgram(const std::vector<std::string>& args, const std::filesystem::path& directory,
                      const std::filesystem::path& log);

}  // namespace bench
