#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/application.h"

namespace shell {

class Host;

// Makes the application's delegate once the shell has set the run up (device, data directory,
// language, camera, virtual clock when headless). It may declare the application's scene
// manifest on views::Application::shared() and add script lines or keys to the host.
using ApplicationFactory = std::function<std::shared_ptr<views::ApplicationDelegate>(Host& host)>;

// Runs an application as the phone would: in a desktop window at phone size, or, with
// --headless --script FILE, on a virtual clock driven by the script. A --script without
// --headless runs in the desktop window on the real clock and closes it at its end (a check that
// the window works). Returns the exit status.
//
//   --device PROFILE   the phone (views::DeviceProfile::parse); "notch" by default
//   --data-dir DIR     the data directory (TAVRILLON_HOME)
//   --lang TAG         the preferred language, over the device's and the environment's
//   --camera SOURCE      what feeds the cameras (camera::parseBackend)
//   --time-zone NAME   the device's time zone (core::TimeZone::setCurrent)
//   --headless, --script FILE (--script alone: in the window)
//   --date ISO-8601    headless: the wall date the virtual clock starts at
//   --help
// Everything else (and everything after "--") is left to the application: Host::arguments.
// `applicationLines` are the script lines the factory adds to the host, as --help shows them
// ("defaults KEY JSON").
int run(int argc, char** argv, ApplicationFactory factory,
        const std::vector<std::string>& applicationLines = {});

// Background tasks get 2 seconds when the application closes; tests of the desktop window, which
// run on the real clock, shorten that. Negative restores the 2 seconds.
void setEndGraceForTesting(double seconds);

}  // namespace shell
