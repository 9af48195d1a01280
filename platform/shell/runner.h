#pragma once

// Internal to the shell: the two ways of running an application, and what they share.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/camera_prompt.h"
#include "platform/shell/compositor.h"
#include "platform/shell/driver.h"
#include "platform/shell/health_sheet.h"
#include "platform/shell/host.h"
#include "platform/shell/options.h"
#include "platform/shell/script.h"
#include "platform/shell/shell.h"

namespace shell::detail {

// Sets the run up from the options: time zone, data directory, device profile, languages,
// camera, and the system-wide brightness and idle timer behind the view kit's. False, with
// `error` set, for an unknown zone, an unreadable date, a bad device or camera.
bool prepareRun(const Options& options, std::string& error);
// Gives the finger hook the camera stand-in's control.
void connectFinger(Host& host);
// The health store stand-in's script line (`health COMMAND...` runs the health tool's commands on
// the application's data directory; `health allow ...` and `health dismiss` answer the access
// sheet), Escape for the sheet in the window, and the sheet itself, installed while it lives.
std::shared_ptr<HealthSheet> connectHealth(Host& host);

// The lines of the script file, every one checked. nullopt, reported on stderr, when the file
// cannot be read (`status` 2) or a line is wrong (`status` 1).
std::optional<std::vector<ScriptLine>> loadScript(const std::string& path, const Host& host,
                                                  int& status);

// What the headless and the desktop runs share as a script's context: the driver over the
// application's touch routing, background and foreground, and screenshots of every visible
// window. Time and the network are theirs.
class Session : public ScriptContext {
 public:
  explicit Session(Host& host) : host_(host), driver_([this](double s) { advance(s); }) {}
  Driver& driver() override { return driver_; }
  Host& host() override { return host_; }
  void enterBackground() override;
  void enterForeground() override;
  bool screenshot(const std::string& path, std::string& error) override;
  bool answerCameraPrompt(bool allow) override { return cameraPrompt_.answer(allow); }
  bool settle(double limitSeconds) override;
  bool waitNetwork(double limitSeconds) override;

 private:
  Host& host_;
  Driver driver_;
  Compositor shots_;
  CameraPrompt cameraPrompt_;
};

// Headless on the virtual clock; in the desktop window on the real clock, where a script (if
// given) runs in the window and closes it at its end.
int runHeadless(const Options& options, Host& host, const ApplicationFactory& factory);
int runDesktop(const Options& options, Host& host, const ApplicationFactory& factory);

// The application leaves as it does on the phone when the user closes it: it goes to the
// background, its background tasks get up to `grace` seconds (moved through `wait`, which
// runs the main loop), those still running then expire, and it terminates.
void endApplication(const std::function<void(double)>& wait, double grace);
inline constexpr double kEndGrace = 2.0;
// The grace in force: kEndGrace unless shell::setEndGraceForTesting said otherwise.
double endGrace();

// A headless script's time is virtual, but transfers take real time: at its end the answers still
// on their way get up to this many real seconds to arrive and be taken in.
inline constexpr double kTransferGrace = 5.0;

}  // namespace shell::detail
