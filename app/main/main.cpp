// Tavrillon: the application, in a desktop window at phone size, or headless driven by a
// script (shell options: --help).

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/all_state.h"
#include "app/app_delegate.h"
#include "app/defaults_script_line.h"
#include "app/history_script_line.h"
#include "app/open_result_script_line.h"
#include "app/ruler_script_line.h"
#include "app/scene_delegate.h"
#include "platform/core/dispatch_queue.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "ui/console_board.h"

namespace {

// The developer's way to the log console: the "console" script line and F12 in the window.
void showConsole() {
  ZVConsoleBoard::borad()->show();
}

}  // namespace

int main(int argc, char** argv) {
  int status =
      shell::run(argc, argv, [](shell::Host& host) -> std::shared_ptr<views::ApplicationDelegate> {
        views::Application::shared().setSceneManifest(applicationSceneManifest());
        host.addScriptCommand("console", [](std::string_view) -> std::optional<std::string> {
          showConsole();
          return std::nullopt;
        });
        host.addScriptCommand("defaults", runDefaultsScriptLine);
        host.addScriptCommand("ruler", runRulerScriptLine);
        host.addScriptCommand("open-result", runOpenResultScriptLine);
        host.addScriptCommand("open-history", runOpenHistoryScriptLine);
        host.addKeyCommand("F12", [] { showConsole(); });
        return std::make_shared<AppDelegate>();
      });
  // The console's panel and the application's windows are made of views, and the measuring
  // screen holds a camera: they go while the platform is still there, not among the static
  // objects at exit.
  ZVConsoleBoard::resetShared();
  Tavrillon_All_QX::resetShared();
  // No queue's thread may still run while the static objects are destroyed.
  if (!core::DispatchQueue::finishAllBeforeExit()) std::_Exit(status != 0 ? status : 1);
  return status;
}
