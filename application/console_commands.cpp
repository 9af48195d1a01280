/*
 * Registers two handlers on the host; each fetches the shared log console when it runs, not when
 * it is registered.
 */
#include "application/console_commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "ui/console_board.h"

void addConsoleCommands(shell::Host& host) {
  host.addScriptCommand("console", [](std::string_view) -> std::optional<std::string> {
    ZVConsoleBoard::borad()->show();
    // No value means the line was accepted.
    return std::nullopt;
  });
  host.addKeyCommand("F12", [] {
    auto board = ZVConsoleBoard::borad();
    if (board->isShown()) {
      board->close();
    } else {
      board->show();
    }
  });
}
