#include "platform/shell/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <variant>

#include "platform/camera/capture_session.h"
#include "platform/camera/configuration.h"
#include "platform/camera/device.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/locale.h"
#include "platform/core/paths.h"
#include "platform/core/run_loop.h"
#include "platform/core/time_zone.h"
#include "platform/graphics/pixel_heap.h"
#include "platform/healthstore/command.h"
#include "platform/net/url_session.h"
#include "platform/shell/quit_signals.h"
#include "platform/shell/runner.h"
#include "platform/system/bundle_info.h"
#include "platform/system/idle_timer.h"
#include "platform/system/screen_brightness.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/screen.h"

namespace shell {
namespace detail {

bool prepareRun(const Options& o, std::string& error) {
  if (!o.timeZone.empty() && !core::TimeZone::setCurrent(o.timeZone)) {
    error = "unknown time zone '" + o.timeZone + "'";
    return false;
  }
  // Read after the zone is set: a date without an offset is a wall time there.
  if (!o.date.empty() && !parseWallDate(o.date)) {
    error = "--date '" + o.date + "' is not a date such as 2026-12-08 or 2026-12-08T09:30:00+01:00";
    return false;
  }
  if (!o.dataDir.empty()) ::setenv("TAVRILLON_HOME", o.dataDir.c_str(), 1);

  std::string device =
      o.device.empty() ? std::string(views::DeviceProfile::kDefaultName) : o.device;
  std::optional<views::DeviceProfile> profile = views::DeviceProfile::parse(device, error);
  if (!profile) return false;
  if (!o.lang.empty()) profile->languages = {o.lang};
  views::DeviceProfile::setCurrent(*profile);
  if (!profile->languages.empty()) core::Locale::setOverride(profile->languages);

  // The profile is the one source of the hardware: its lens set and model identifier make the
  // camera layer's phone, and the identifier is what the system layer reports.
  std::optional<camera::Configuration> cameras = camera::Configuration::fromArguments(
      o.camera, profile->lensSet + ":" + profile->modelIdentifier, error);
  if (!cameras) return false;
  camera::configure(*cameras);
  camera::exportSimulatedModel(cameras->device);

  views::Screen::setBrightnessStore([] { return sys::ScreenBrightness::brightness(); },
                                    [](double v) { sys::ScreenBrightness::setBrightness(v); });
  views::Application::setIdleTimerStore([] { return sys::IdleTimer::isDisabled(); },
                                        [](bool v) { sys::IdleTimer::setDisabled(v); });
  return true;
}

std::optional<std::vector<ScriptLine>> loadScript(const std::string& path, const Host& host,
                                                  int& status) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the script\n", path.c_str());
    status = 2;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = parseScript(text.str(), host);
  if (auto* failure = std::get_if<ScriptFailure>(&parsed)) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), failure->line, failure->message.c_str());
    status = 1;
    return std::nullopt;
  }
  return std::get<std::vector<ScriptLine>>(std::move(parsed));
}

void Session::enterBackground() {
  views::Application::shared().enterBackground();
  advance(0);
}

void Session::enterForeground() {
  views::Application::shared().enterForeground();
  advance(0);
}

bool Session::screenshot(const std::string& path, std::string& error) {
  std::filesystem::path file(path);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (writeScreenshot(shots_.render(views::Screen::main().scale()), path)) return true;
  error = "cannot write " + path;
  return false;
}

bool Session::settle(double limitSeconds) {
  // Twice in a row, a moment apart: work handed from one thread to the next is counted on the
  // way, but a timer may fall due between two looks.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(limitSeconds);
  int quiet = 0;
  while (Clock::now() < deadline) {
    core::RunLoop::main().runPending();
    if (core::DispatchQueue::outstandingWork() == 0 && core::RunLoop::main().pendingCount() == 0) {
      if (++quiet == 2) return true;
    } else {
      quiet = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool Session::waitNetwork(double limitSeconds) {
  // Transfers take real time whatever the clock of the run; their answers are taken in on the
  // main queue, which only the session's own turns run.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(limitSeconds);
  while (net::URLSession::tasksInProgress() > 0) {
    if (Clock::now() >= deadline) return false;
    advance(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  advance(0);
  return true;
}

namespace {

// As --camera names it.
std::string cameraSource(const camera::BackendChoice& camera) {
  switch (camera.kind) {
    case camera::BackendChoice::Kind::synthetic:
      return "synthetic";
    case camera::BackendChoice::Kind::colourMeans:
      return "csv:" + camera.path;
    case camera::BackendChoice::Kind::y4m:
      return "y4m:" + camera.path;
    case camera::BackendChoice::Kind::v4l2:
      return camera.path.empty() ? "v4l2" : "v4l2:" + camera.path;
  }
  return "?";
}

}  // namespace

void connectFinger(Host& host) {
  // Only the synthetic fingertip has a finger to put on; a recording or a real camera sees what
  // it sees, and a script that means to cover its lens is told so instead of going on unheard.
  host.setFingerControl([](bool on) -> std::optional<std::string> {
    std::shared_ptr<camera::CameraSystem> cameras = camera::CameraSystem::shared();
    if (!cameras->syntheticSource())
      return "finger lines need the synthetic camera; the camera is " +
             cameraSource(cameras->configuration().camera);
    cameras->setFingerOn(on);
    return std::nullopt;
  });
}

namespace {

// health allow all|none|NAME... and health dismiss: the sheet's answer. None for a health line
// the tool's commands take.
std::optional<std::variant<HealthSheetChoice, std::string>> sheetChoice(
    const std::vector<std::string>& words) {
  if (words.empty() || (words[0] != "allow" && words[0] != "dismiss")) return std::nullopt;
  HealthSheetChoice choice;
  if (words[0] == "dismiss") {
    if (words.size() != 1) return std::string("health dismiss takes nothing after it");
    return choice;
  }
  if (words.size() == 1) return std::string("health allow wants all, none or NAME...");
  if (words.size() == 2 && (words[1] == "all" || words[1] == "none")) {
    choice.kind = words[1] == "all" ? HealthSheetChoice::Kind::all : HealthSheetChoice::Kind::none;
    return choice;
  }
  std::string error;
  auto named =
      healthstore::accessSelection(std::vector<std::string>(words.begin() + 1, words.end()), error);
  if (!named) return error;
  choice.kind = HealthSheetChoice::Kind::named;
  choice.named = *named;
  return choice;
}

}  // namespace

std::shared_ptr<HealthSheet> connectHealth(Host& host) {
  auto sheet = std::make_shared<HealthSheet>();
  std::weak_ptr<HealthSheet> weak = sheet;
  host.addScriptCommand("health", [weak](std::string_view arguments) -> std::optional<std::string> {
    std::optional<std::vector<std::string>> words = healthstore::splitCommandWords(arguments);
    if (!words) return "a quote is not closed";
    if (auto choice = sheetChoice(*words)) {
      if (const auto* error = std::get_if<std::string>(&*choice)) return *error;
      if (auto s = weak.lock()) s->choose(std::get<HealthSheetChoice>(*choice));
      return std::nullopt;
    }
    healthstore::CommandResult result = healthstore::runCommand(
        *words, {core::Paths::dataDirectory(), sys::BundleInfo::bundleIdentifier().value_or("")});
    std::fputs(result.output.c_str(), stdout);
    std::fflush(stdout);
    if (result.status != 0) return result.error;
    return std::nullopt;
  });
  host.addKeyCommand("Escape", [weak] {
    if (auto s = weak.lock()) s->dismiss();
  });
  return sheet;
}

namespace {
double gEndGraceForTesting = -1;
}  // namespace

double endGrace() {
  return gEndGraceForTesting >= 0 ? gEndGraceForTesting : kEndGrace;
}

void endApplication(const std::function<void(double)>& wait, double grace) {
  views::Application& app = views::Application::shared();
  if (!app.isLaunched() || app.isTerminated()) return;
  app.enterBackground();
  double waited = 0;
  while (app.runningBackgroundTaskCount() > 0 && waited < grace) {
    wait(0.05);
    waited += 0.05;
  }
  app.expireBackgroundTasks();
  app.terminate();
  core::RunLoop::main().runPending();
}

}  // namespace detail

void setEndGraceForTesting(double seconds) {
  detail::gEndGraceForTesting = seconds;
}

int run(int argc, char** argv, ApplicationFactory factory,
        const std::vector<std::string>& applicationLines) {
  std::vector<std::string> args(argv, argv + argc);
  std::string error;
  std::optional<Options> options = Options::parse(args, error);
  std::string program = args.empty() ? "program" : args.front();
  if (!options) {
    std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(),
                 Options::usage(program, applicationLines).c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(Options::usage(program, applicationLines).c_str(), stdout);
    return 0;
  }
  if (!core::DispatchQueue::isMainThread()) {
    std::fprintf(stderr, "%s: the shell runs on the main thread\n", program.c_str());
    return 2;
  }
  detail::handleQuitSignals();
  if (!detail::prepareRun(*options, error)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  gfx::PixelHeap::prepare();
  Host host(options->headless ? Host::Mode::headless : Host::Mode::desktop, options->rest);
  detail::connectFinger(host);
  std::shared_ptr<detail::HealthSheet> healthSheet = detail::connectHealth(host);
  detail::setQuitAction([&host] { host.requestQuit(); });
  views::Application::resetShared();
  int status = options->headless ? detail::runHeadless(*options, host, factory)
                                 : detail::runDesktop(*options, host, factory);
  detail::setQuitAction(nullptr);
  healthSheet.reset();
  // A measurement still running when the application quits ends here, so that no frame reaches
  // it while the application's objects go.
  camera::CaptureSession::stopAllRunning();
  // The application's objects go while the layers under them are still there.
  views::Application::resetShared();
  core::RunLoop::main().runPending();
  return status;
}

}  // namespace shell
