#pragma once

#include <functional>

namespace shell::detail {

// SIGTERM (a desktop logout, kill), SIGINT (Ctrl-C) and SIGHUP (a closed terminal) end the run as
// its quit does. The handler does nothing but hand the signal's number, through a pipe, to a
// thread of the shell's own; that thread posts it to the main run loop, where the quit action
// runs, so the application's end (background, terminate, the stores' last writes) is the same as
// for a quit line or the window's close. From the first signal on, the three have their default
// action again: a second one, while the quit runs, ends the process at once.
//
// Installed for the rest of the process at the first call (a signal while the application's
// objects go after the run is no kill either). A signal the process was started with ignored
// (nohup's SIGHUP, a background job's SIGINT) stays ignored.
void handleQuitSignals();

// What a signal does on the main run loop, after a log line that names it: the run's quit (the
// host's requestQuit). Empty (between runs) does nothing but the log line. Main thread.
void setQuitAction(std::function<void()> action);

}  // namespace shell::detail
