// Tavrillon: the application, in a desktop window at phone size, or headless driven by a
// script (shell options: --help).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_delegate.h"
#include "app/scene_delegate.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "ui/console_board.h"

namespace {

// The developer's way to the log console: the "console" script line and F12 in the window.
template <class Board>
void showConsole(Board& board) {
  if constexpr (requires { board.show(); }) {
    board.show();
  }
}

}  // namespace

int main(int argc, char** argv) {
  return shell::run(
      argc, argv, [](shell::Host& host) -> std::shared_ptr<views::ApplicationDelegate> {
        views::Application::shared().setSceneManifest(applicationSceneManifest());
        host.addScriptCommand("console", [](std::string_view) -> std::optional<std::string> {
          showConsole(*ZVConsoleBoard::borad());
          return std::nullopt;
        });
        host.addKeyCommand("F12", [] { showConsole(*ZVConsoleBoard::borad()); });
        return std::make_shared<AppDelegate>();
      });
}
