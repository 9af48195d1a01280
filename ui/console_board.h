#pragma once

#include <memory>
#include <string>

#include "platform/core/notification_center.h"
#include "ui/console_history.h"

// The in-app developer log console. Created at launch, it collects every consoleLog line for the
// life of the process, stamped with the moment it was logged.
class ZVConsoleBoard : public std::enable_shared_from_this<ZVConsoleBoard> {
  struct PassKey {};

 public:
  explicit ZVConsoleBoard(PassKey) {}

  // The one console, created and registered for log lines on the first call.
  static std::shared_ptr<ZVConsoleBoard> borad();
  // Drops the shared console (it stops collecting); the next borad() makes a new one. For tests.
  static void resetShared();

  // Observer of the log notification. Stamps the line on the posting thread and appends it on
  // the main queue, so the history is only touched on the main thread.
  void addLog(const core::Notification& notification);
  // Empties the history.
  void clean();

  const ConsoleHistory& historyLogs() const { return historyLogs_; }

 private:
  void addNoti();

  ConsoleHistory historyLogs_;
  core::ObserverToken logObserver_;
};
