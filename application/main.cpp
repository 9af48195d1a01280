// Tavrillon: the application, in a desktop window at phone size, or headless driven by a
// script (shell options: --help).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/all_state.h"
#include "application/app_delegate.h"
#include "application/console_commands.h"
#include "application/defaults_script_line.h"
#include "application/history_script_line.h"
#include "application/open_result_script_line.h"
#include "application/ruler_script_line.h"
#include "application/scene_delegate.h"
#include "health/health_data_store.h"
#include "health/health_kit_manager.h"
#include "platform/core/directory_lock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/paths.h"
#include "platform/core/user_defaults.h"
#include "platform/net/url_session.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "ui/console_board.h"

namespace {

// The application's own script lines, each as --help shows it: its word, then what follows (the
// console's line is added with its key).
struct ApplicationLine {
  std::string usage;
  shell::Host::ScriptCommand command;
};

std::vector<ApplicationLine> applicationLines() {
  return {
      {"defaults KEY JSON", runDefaultsScriptLine},
      {"ruler ID VALUE", runRulerScriptLine},
      {"open-result TYPE [SOURCE]", runOpenResultScriptLine},
      {"open-history TYPE", runOpenHistoryScriptLine},
  };
}

// Two instances on one data directory would each write their own view of the records over the
// other's; the second leaves before it reads anything. Once the directory is held, what an
// interrupted write of an earlier process left goes.
std::optional<core::DirectoryLock> holdDataDirectory() {
  const auto directory = core::Paths::dataDirectory();
  core::DirectoryLock::Failure failure;
  auto lock = core::DirectoryLock::acquire(directory, &failure);
  if (!lock) {
    if (failure.inUse) {
      std::fprintf(stderr, "%s is in use by another Tavrillon\n", directory.c_str());
    } else {
      std::fprintf(stderr, "The data directory %s cannot be used: %s\n", directory.c_str(),
                   failure.reason.c_str());
    }
    std::fflush(stderr);
    std::_Exit(1);
  }
  core::removeStaleTemporariesUnder(directory);
  return lock;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> usage{"console"};
  for (const ApplicationLine& line : applicationLines()) usage.push_back(line.usage);
  std::optional<core::DirectoryLock> dataDirectory;
  int status = shell::run(
      argc, argv,
      [&dataDirectory](shell::Host& host) -> std::shared_ptr<views::ApplicationDelegate> {
        dataDirectory = holdDataDirectory();
        views::Application::shared().setSceneManifest(applicationSceneManifest());
        for (ApplicationLine& line : applicationLines())
          host.addScriptCommand(line.usage.substr(0, line.usage.find(' ')),
                                std::move(line.command));
        addConsoleCommands(host);
        return std::make_shared<AppDelegate>();
      },
      usage);
  // The console's panel and the application's windows are made of views, and the measuring
  // screen holds a camera: they go while the platform is still there, not among the static
  // objects at exit.
  ZVConsoleBoard::resetShared();
  Tavrillon_All_QX::resetShared();
  // The sync ends while the health store is there to take the answers to its open updates, and
  // the network's transfers end while the TLS library is there (it goes at exit before the
  // static objects that hold the sessions).
  Tavrillon_HealthKitManager_QX::resetShared();
  Tavrillon_HealthDataStore_QX::resetShared();
  net::URLSession::finishAllBeforeExit();
  // No queue's thread may still run while the static objects are destroyed.
  if (!core::DispatchQueue::finishAllBeforeExit()) std::_Exit(status != 0 ? status : 1);
  // The settings that wait to be written are on disk before the directory is let go.
  core::UserDefaults::resetStandard();
  return status;
}
