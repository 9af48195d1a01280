#include "platform/shell/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/run_loop.h"

namespace shell::detail {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// [0] is read by the watcher, [1] written by the handler.
int gHandOver[2] = {-1, -1};

std::function<void()>& quitAction() {
  static core::NeverDestroyed<std::function<void()>> action;
  return *action;
}

// Only what is safe in a signal handler: one write, which never blocks, and errno as it was.
extern "C" void handOver(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(gHandOver[1], &byte, 1);
  errno = saved;
}

bool startedIgnored(int number) {
  struct sigaction current {};
  return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void setAction(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Calls of other threads that the signal interrupts go on as if it had not come.
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}

std::string nameOf(int number) {
  const char* abbreviation = ::sigabbrev_np(number);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(number);
}

void watch(bool handled[]) {
  bool quitting = false;
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(gHandOver[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const int number = byte;
    if (quitting) {
      // A second signal that came before the default actions were back.
      setAction(number, SIG_DFL);
      ::kill(::getpid(), number);
      continue;
    }
    quitting = true;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
      if (handled[i]) setAction(kQuitSignals[i], SIG_DFL);
    core::RunLoop::main().perform([number] {
      core::log("[Shell] " + nameOf(number) + ": ending the run as a quit does");
      if (const auto& action = quitAction()) action();
    });
  }
}

}  // namespace

void handleQuitSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gHandOver, O_CLOEXEC) != 0) {
      core::log(std::string("[Shell] signals end the process at once: no pipe (") +
                ::strerror(errno) + ")");
      return;
    }
    ::fcntl(gHandOver[1], F_SETFL, ::fcntl(gHandOver[1], F_GETFL) | O_NONBLOCK);
    static bool handled[std::size(kQuitSignals)] = {};
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
      handled[i] = !startedIgnored(kQuitSignals[i]);
    // The watcher lives as long as the process; it holds nothing that exit would wait for.
    std::thread(watch, handled).detach();
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
      if (handled[i]) setAction(kQuitSignals[i], handOver);
  });
}

void setQuitAction(std::function<void()> action) {
  quitAction() = std::move(action);
}

}  // namespace shell::detail
