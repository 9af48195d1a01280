// A process that exits while frames are in flight ends at once and cleanly: capture_exit_child,
// run as its own process (under the sanitizers in the test build), must exit with status 0
// within seconds, several times over.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Built next to this test program.
std::filesystem::path childProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "capture_exit_child";
}

struct Outcome {
  bool hung = false;
  int status = 0;  // as waitpid gives it
};

Outcome runChild(const std::filesystem::path& program, int rounds, double limitSeconds) {
  std::string path = program.string();
  std::string count = std::to_string(rounds);
  std::vector<char*> argv{path.data(), count.data(), nullptr};
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << path;
    return outcome;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  for (;;) {
    const pid_t done = waitpid(pid, &outcome.status, WNOHANG);
    if (done == pid) return outcome;
    if (std::chrono::steady_clock::now() >= deadline) {
      outcome.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &outcome.status, 0);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

constexpr double kLimitSeconds = 30;

TEST(CaptureExitTest, AProcessExitingWhileFramesAreInFlightEndsCleanlyWithinSeconds) {
  const std::filesystem::path program = childProgram();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // A clean run takes about 1 s alone and up to 10 s on a heavily loaded machine; a hang
    // never ends.
    const Outcome outcome = runChild(program, 20, kLimitSeconds);
    EXPECT_FALSE(outcome.hung) << "still running after " << kLimitSeconds << " s";
    ASSERT_TRUE(WIFEXITED(outcome.status)) << "ended by signal " << WTERMSIG(outcome.status);
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
  }
}

}  // namespace
