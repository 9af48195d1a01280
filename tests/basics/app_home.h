#pragma once

#include "platform/core/user_defaults.h"
#include "platform/keychain/keychain.h"
#include "tests/platform/core/temp_dir.h"

namespace app_testing {

// A fresh data directory for one test: the standard defaults and keychain are rebound to it and
// released again at the end, so no test sees another's settings.
class AppHome {
 public:
  AppHome() { reset(); }
  ~AppHome() { reset(); }
  AppHome(const AppHome&) = delete;
  AppHome& operator=(const AppHome&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }

  // What a new process start sees: nothing in memory, the same files.
  static void restartProcess() { reset(); }

  // Removes the application's own data, everything of the data directory except the platform's
  // "platform" folder.
  void removeAppData() const {
    reset();
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename() != "platform") std::filesystem::remove_all(entry.path());
    }
  }

 private:
  static void reset() {
    core::UserDefaults::resetStandard();
    keychain::Keychain::resetStandard();
  }

  core::testing::TempDir dir_;
  core::testing::ScopedEnv env_{"TAVRILLON_HOME", dir_.path().c_str()};
};

}  // namespace app_testing
