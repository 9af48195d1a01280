/*
 * Writes the line to the log before notifying observers, so it is already logged when they run.
 */
#include "basics/console_log.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/notification_center.h"

void consoleLog(std::string_view message) {
  core::log(message);
  core::NotificationCenter::defaultCenter().post(std::string(kConsoleLogNotificationName),
                                                 std::string(message), core::Value());
}
