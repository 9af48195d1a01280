#include <cstdio>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/net/path_monitor.h"
#include "platform/shell/runner.h"
#include "platform/shell/script.h"
#include "platform/views/application.h"
#include "platform/views/window.h"

namespace shell::detail {
namespace {

// The application on the virtual clock: time moves only as the script says.
class HeadlessSession final : public Session {
 public:
  HeadlessSession(core::VirtualClock& clock, Host& host, net::PathMonitor::TestingScope& network)
      : Session(host), clock_(clock), network_(network) {}

  void advance(double seconds) override {
    clock_.advance(seconds);
    core::RunLoop::main().runPending();
    for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
  }
  void setNetworkAvailable(bool available) override {
    network_.playSatisfied(available);
    advance(0);
  }

 private:
  core::VirtualClock& clock_;
  net::PathMonitor::TestingScope& network_;
};

}  // namespace

int runHeadless(const Options& options, Host& host, const ApplicationFactory& factory) {
  // Time starts at today's date and moves only with the script; the network is what the
  // machine has now until the script says otherwise.
  core::VirtualClockScope clock(core::Clock::real().date());
  net::PathMonitor::TestingScope network(net::PathMonitor::systemPath());
  std::shared_ptr<views::ApplicationDelegate> delegate = factory ? factory(host) : nullptr;

  int status = 0;
  std::optional<std::vector<ScriptLine>> script = loadScript(options.script, host, status);
  if (!script) return status;
  const auto& lines = *script;

  HeadlessSession session(clock.clock(), host, network);
  views::Application::shared().launch(delegate);
  session.advance(0);
  for (const ScriptLine& line : lines) {
    if (line.command == "quit" || host.quitRequested()) break;
    if (std::optional<ScriptFailure> failure = runScript({line}, session)) {
      std::fprintf(stderr, "%s:%d: %s\n", options.script.c_str(), failure->line,
                   failure->message.c_str());
      endApplication([&](double s) { session.advance(s); }, kEndGrace);
      return 1;
    }
  }
  endApplication([&](double s) { session.advance(s); }, kEndGrace);
  return 0;
}

}  // namespace shell::detail
