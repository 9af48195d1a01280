#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/net/path_monitor.h"
#include "platform/shell/compositor.h"
#include "platform/shell/driver.h"
#include "platform/shell/runner.h"
#include "platform/shell/script.h"
#include "platform/views/application.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace shell::detail {
namespace {

// The application on the virtual clock: time moves only as the script says.
class HeadlessSession final : public ScriptContext {
 public:
  HeadlessSession(core::VirtualClock& clock, Host& host, net::PathMonitor::TestingScope& network)
      : clock_(clock), host_(host), network_(network), driver_([this](double s) { advance(s); }) {}

  void advance(double seconds) override {
    clock_.advance(seconds);
    core::RunLoop::main().runPending();
    for (const auto& w : views::Application::shared().visibleWindows()) w->layoutIfNeeded();
  }
  Driver& driver() override { return driver_; }
  Host& host() override { return host_; }
  void enterBackground() override {
    views::Application::shared().enterBackground();
    advance(0);
  }
  void enterForeground() override {
    views::Application::shared().enterForeground();
    advance(0);
  }
  void setNetworkAvailable(bool available) override {
    network_.playSatisfied(available);
    advance(0);
  }
  bool screenshot(const std::string& path, std::string& error) override {
    std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const gfx::Bitmap& shot = compositor_.render(views::Screen::main().scale());
    if (writeScreenshot(shot, path)) return true;
    error = "cannot write " + path;
    return false;
  }

 private:
  core::VirtualClock& clock_;
  Host& host_;
  net::PathMonitor::TestingScope& network_;
  Driver driver_;
  Compositor compositor_;
};

}  // namespace

int runHeadless(const Options& options, Host& host, const ApplicationFactory& factory) {
  std::ifstream in(options.script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the script\n", options.script.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();

  // Time starts at today's date and moves only with the script; the network is what the
  // machine has now until the script says otherwise.
  core::VirtualClockScope clock(core::Clock::real().date());
  net::PathMonitor::TestingScope network(net::PathMonitor::systemPath());
  std::shared_ptr<views::ApplicationDelegate> delegate = factory ? factory(host) : nullptr;

  auto parsed = parseScript(text.str(), host);
  if (auto* failure = std::get_if<ScriptFailure>(&parsed)) {
    std::fprintf(stderr, "%s:%d: %s\n", options.script.c_str(), failure->line,
                 failure->message.c_str());
    return 1;
  }
  const auto& lines = std::get<std::vector<ScriptLine>>(parsed);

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
