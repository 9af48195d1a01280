#pragma once

// Internal to the shell: the two ways of running an application, and what they share.

#include <functional>

#include "platform/shell/host.h"
#include "platform/shell/options.h"
#include "platform/shell/shell.h"

namespace shell::detail {

// Sets the run up from the options: data directory, device profile, languages, camera, and the
// system-wide brightness and idle timer behind the view kit's. False, with `error` set, for a
// bad device or camera.
bool prepareRun(const Options& options, std::string& error);
// Gives the finger hook the camera stand-in's control.
void connectFinger(Host& host);

int runHeadless(const Options& options, Host& host, const ApplicationFactory& factory);
int runDesktop(const Options& options, Host& host, const ApplicationFactory& factory);

// The application leaves as it does on the phone when the user closes it: it goes to the
// background, its background tasks get up to `grace` seconds (moved through `wait`, which
// runs the main loop), those still running then expire, and it terminates.
void endApplication(const std::function<void(double)>& wait, double grace);
inline constexpr double kEndGrace = 2.0;

}  // namespace shell::detail
