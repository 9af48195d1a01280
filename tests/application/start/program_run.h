#pragma once

// The tavrillon program started headless as a separate process, the way scripts/run and a user
// start it, and what it leaves in its data directory.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/value.h"

extern char** environ;

namespace program_testing {

inline core::Value readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return core::Value::parse(text.str(), nullptr, false);
}

// The lines of a JSON-lines journal, oldest first.
inline std::vector<core::Value> journalLines(const std::filesystem::path& file) {
  std::vector<core::Value> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    core::Value v = core::Value::parse(line, nullptr, false);
    if (!v.is_discarded()) lines.push_back(v);
  }
  return lines;
}

// The lines of an outside service's journal.
inline std::vector<core::Value> journal(const std::filesystem::path& home,
                                        const std::string& service) {
  return journalLines(home / "platform" / "vendors" / (service + ".jsonl"));
}

inline std::vector<std::string> analyticsEvents(const std::filesystem::path& home) {
  std::vector<std::string> names;
  for (const auto& e : journal(home, "analytics"))
    if (e.value("call", "") == "logEvent") names.push_back(e.value("name", ""));
  return names;
}

// Runs `args` in the working directory `workDir` (empty: this process's), standard output and
// error to `output` (empty: this process's); the exit status, 128 + the signal that ended it.
inline int runProgram(std::vector<std::string> args, const std::filesystem::path& workDir,
                      const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `program` headless on the script file with `home` as its data directory, in the working
// directory `workDir` (where its screenshots land; empty: this process's), its standard output
// and error to `output` (empty: this process's), with further `options`; its exit status.
inline int runHeadless(const std::string& program, const std::filesystem::path& script,
                       const std::filesystem::path& home, const std::filesystem::path& workDir = {},
                       const std::filesystem::path& output = {},
                       const std::vector<std::string>& options = {}) {
  std::vector<std::string> args{program,      "--headless",  "--script", script.string(),
                                "--data-dir", home.string(), "--lang",   "en-US"};
  args.insert(args.end(), options.begin(), options.end());
  return runProgram(std::move(args), workDir, output);
}

// Runs `program` headless on `script` (written into `work`, where its log goes too) over
// `home`; what is wrong with its end, empty when it ended with status 0 and printed nothing of a
// sanitizer.
inline std::string endOf(const std::string& program, const std::filesystem::path& home,
                         const std::filesystem::path& work, const std::string& script) {
  const std::filesystem::path file = work / "run.script";
  const std::filesystem::path log = work / "run.log";
  std::ofstream(file) << script;
  const int status = runHeadless(program, file, home, {}, log);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string output = text.str();
  const std::size_t report = std::min(output.find("Sanitizer"), output.find("runtime error:"));
  if (status == 0 && report == std::string::npos) return {};
  // The message shows the report, or else the end of the output.
  const std::size_t tail = output.size() - std::min<std::size_t>(output.size(), 2000);
  return "status " + std::to_string(status) + " after\n" + script + "output:\n" +
         output.substr(report != std::string::npos ? report : tail, 3000);
}

// Runs the health tool `tool` on the data directory `home` with `words`, its standard output and
// error to `output`; its exit status.
inline int runHealthTool(const std::string& tool, const std::filesystem::path& home,
                         const std::vector<std::string>& words,
                         const std::filesystem::path& output) {
  std::vector<std::string> args{tool, "--data-dir", home.string()};
  args.insert(args.end(), words.begin(), words.end());
  return runProgram(std::move(args), {}, output);
}

// Gives `home` a month of health data from the health tool `tool` (its output to `output`), with
// every access granted and health connected; what went wrong, empty when it worked.
inline std::string seedConnectedHome(const std::string& tool, const std::filesystem::path& home,
                                     const std::filesystem::path& output) {
  std::filesystem::create_directories(home);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"seed", "--days", "30", "--seed", "1"},
        std::vector<std::string>{"auth", "allow", "all"}}) {
    if (runHealthTool(tool, home, words, output) != 0) {
      std::ifstream in(output);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    }
  }
  std::ofstream(home / "defaults.json") << R"({"Tavrillon.HealthKit.connected": true})";
  return {};
}

}  // namespace program_testing
