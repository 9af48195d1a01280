#pragma once

// A program under test run as a child process: to its end, or watched through its output and
// signalled from outside as a desktop logout, a Ctrl-C or a closed terminal would.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace durability_testing {

inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Strings as exec wants them: a list of pointers ending in a null one.
class CStrings {
 public:
  explicit CStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
    for (auto& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  CStrings(const CStrings&) = delete;
  CStrings& operator=(const CStrings&) = delete;
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// This process's environment with `extra` in front (an entry there wins over the same name
// later on).
inline CStrings environmentWith(std::vector<std::string> extra) {
  for (char** e = environ; *e; ++e) extra.emplace_back(*e);
  return CStrings(std::move(extra));
}

// The child starts with the default action for the signals a test sends, whatever this process
// was started with (a shell's background job ignores SIGINT).
inline void defaultSignals(posix_spawnattr_t& attributes) {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Runs `argv` with `env` added, in `cwd`, standard output and error to `out`; answers the wait
// status. Spawned, not forked: tests run children from several threads at once.
inline int runChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::filesystem::path& cwd, const std::filesystem::path& out) {
  CStrings environment = environmentWith(env);
  CStrings args(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  defaultSignals(attributes);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, args.get()[0], &actions, &attributes, args.get(), environment.get());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A child whose standard output and error come through a pipe, read as it runs.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::filesystem::path& cwd) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    CStrings environment = environmentWith(env);
    CStrings args(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    defaultSignals(attributes);
    if (posix_spawn(&pid_, args.get()[0], &actions, &attributes, args.get(), environment.get()) !=
        0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    output_ = ends[0];
  }
  ~Child() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
    if (output_ >= 0) ::close(output_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads the output until `text` shows in what came after the last text waited for; false when
  // the output ends first.
  bool waitFor(std::string_view text) {
    for (;;) {
      const auto at = seen_.find(text, searched_);
      if (at != std::string::npos) {
        searched_ = at + text.size();
        return true;
      }
      if (!readSome()) return false;
    }
  }

  void signal(int number) const { ::kill(pid_, number); }

  // Reads the output to its end and waits for the child; its wait status.
  int finish() {
    while (readSome()) {
    }
    if (!reaped_) {
      ::waitpid(pid_, &status_, 0);
      reaped_ = true;
    }
    return status_;
  }

  const std::string& output() const { return seen_; }

 private:
  bool readSome() {
    if (output_ < 0) return false;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
  }

  pid_t pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string seen_;
  std::size_t searched_ = 0;
};

// What a sanitizer printed in `output`, or empty.
inline std::string sanitizerReport(const std::string& output) {
  std::size_t at = output.find("Sanitizer");
  at = std::min(at, output.find("runtime error:"));
  return at == std::string::npos ? std::string() : output.substr(at, 3000);
}

}  // namespace durability_testing
