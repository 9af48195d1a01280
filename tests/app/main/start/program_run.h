#pragma once

// The tavrillon program started headless as a separate process, the way scripts/run and a user
// start it, and what it leaves in its data directory.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// Runs `program` headless on the script file with `home` as its data directory, in the working
// directory `workDir` (where its screenshots land; empty: this process's); its exit status.
inline int runHeadless(const std::string& program, const std::filesystem::path& script,
                       const std::filesystem::path& home,
                       const std::filesystem::path& workDir = {}) {
  std::vector<std::string> args{program,      "--headless",  "--script", script.string(),
                                "--data-dir", home.string(), "--lang",   "en-US"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace program_testing
