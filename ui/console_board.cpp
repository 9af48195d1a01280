#include "ui/console_board.h"

#include <mutex>
#include <string_view>

#include "app/console_log.h"
#include "platform/core/calendar.h"
#include "platform/core/dispatch_queue.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<ZVConsoleBoard>& sharedBoard() {
  static std::shared_ptr<ZVConsoleBoard> board;
  return board;
}

}  // namespace

std::shared_ptr<ZVConsoleBoard> ZVConsoleBoard::borad() {
  std::lock_guard lock(sharedMutex());
  auto& board = sharedBoard();
  if (!board) {
    board = std::make_shared<ZVConsoleBoard>(PassKey{});
    board->addNoti();
  }
  return board;
}

void ZVConsoleBoard::resetShared() {
  std::shared_ptr<ZVConsoleBoard> old;
  {
    std::lock_guard lock(sharedMutex());
    old.swap(sharedBoard());
  }
  if (old) old->logObserver_.reset();
}

void ZVConsoleBoard::addNoti() {
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  logObserver_ = core::NotificationCenter::defaultCenter().addObserver(
      std::string(kConsoleLogNotificationName), nullptr, [weak](const core::Notification& n) {
        if (auto self = weak.lock()) self->addLog(n);
      });
}

void ZVConsoleBoard::addLog(const core::Notification& notification) {
  std::string_view text;
  if (const auto* s = std::any_cast<std::string>(&notification.object)) {
    text = *s;
  } else if (const auto* c = std::any_cast<const char*>(&notification.object); c && *c) {
    text = *c;
  }
  std::string entry = consoleEntry(core::Calendar::current().components(core::Date::now()), text);
  std::weak_ptr<ZVConsoleBoard> weak = weak_from_this();
  core::DispatchQueue::main()->async([weak, entry = std::move(entry)] {
    if (auto self = weak.lock()) self->historyLogs_.append(entry);
  });
}

void ZVConsoleBoard::clean() {
  historyLogs_.clear();
}
