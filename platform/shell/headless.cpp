#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/core/settle.h"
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

  // One due item at a time, each followed by the camera work it started, so that the same
  // script gives the same frames and readings on a busy machine as on an idle one.
  void advance(double seconds) override {
    const double target = clock_.now() + std::max(0.0, seconds);
    settle();
    // A quit asked for from outside (a signal) ends a wait there, as it does in the window.
    for (std::optional<double> next = clock_.nextDueTime();
         next && *next <= target && !host().quitRequested(); next = clock_.nextDueTime()) {
      clock_.advance(std::max(0.0, *next - clock_.now()));
      settle();
    }
    if (!host().quitRequested()) clock_.advance(std::max(0.0, target - clock_.now()));
    settle();
    for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
  }
  void setNetworkAvailable(bool available) override {
    network_.playSatisfied(available);
    advance(0);
  }

 private:
  // The camera's queues have run what was queued, and the main queue what they posted, until
  // neither has anything left. Bounded, in case work keeps posting work.
  static void settle() {
    for (int round = 0; round < kMaxSettleRounds; ++round) {
      core::SettleHooks::runAll();
      if (core::RunLoop::main().runPending() == 0) return;
    }
  }
  static constexpr int kMaxSettleRounds = 1000;

  core::VirtualClock& clock_;
  net::PathMonitor::TestingScope& network_;
};

// Lets the answers of transfers still running arrive, on the real clock, up to kTransferGrace.
void letTransfersFinish(HeadlessSession& session) {
  session.waitNetwork(kTransferGrace);
}

}  // namespace

int runHeadless(const Options& options, Host& host, const ApplicationFactory& factory) {
  // Time starts at today's date (or --date's) and moves only with the script; the network is
  // what the machine has now until the script says otherwise.
  const std::optional<core::Date> startDate =
      options.date.empty() ? std::nullopt : parseWallDate(options.date);
  core::VirtualClockScope clock(startDate.value_or(core::Clock::real().date()));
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
      letTransfersFinish(session);
      endApplication([&](double s) { session.advance(s); }, endGrace());
      return 1;
    }
  }
  letTransfersFinish(session);
  endApplication([&](double s) { session.advance(s); }, endGrace());
  return 0;
}

}  // namespace shell::detail
