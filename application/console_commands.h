#pragma once

#include "platform/shell/host.h"

// The developer's ways to the log console: the "console" script line shows it; F12 in the desktop
// window shows it, and hides it again.
void addConsoleCommands(shell::Host& host);
