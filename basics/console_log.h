#pragma once

#include <string_view>

// The notification the in-app log console observes; its object is the line as a std::string.
inline constexpr std::string_view kConsoleLogNotificationName = "zv_log_noti";

// Prints `message` as one line to standard output, then posts it on the default notification
// centre, synchronously on the calling thread. Callable from any thread; observers that touch
// screens hop to the main thread themselves.
void consoleLog(std::string_view message);
