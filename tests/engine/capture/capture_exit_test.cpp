// A process that exits while frames are in flight ends at once and cleanly: capture_exit_child,
// run as its own process (under the sanitizers in the test build), must exit with status 0,
// several times over; one that hangs is ended by the test's time limit, and goes with it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Built next to this test program.
std::filesystem::path childProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "capture_exit_child";
}

// The child's status as waitpid gives it. The child is killed when this process ends first (its
// watchdog ending a hang), so that a child that hangs never outlives the test.
int runChild(const std::filesystem::path& program, int rounds) {
  std::string path = program.string();
  std::string count = std::to_string(rounds);
  std::vector<char*> argv{path.data(), count.data(), nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << path;
    return -1;
  }
  if (pid == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CaptureExitTest, AProcessExitingWhileFramesAreInFlightEndsCleanlyWithinSeconds) {
  const std::filesystem::path program = childProgram();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // A clean run takes about 1 s alone and up to 10 s on a heavily loaded machine.
    const int status = runChild(program, 20);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
