#pragma once

#include <filesystem>
#include <string>

#include "platform/core/dispatch_queue.h"
#include "platform/vendors/analytics.h"
#include "platform/vendors/app_events.h"
#include "platform/vendors/attribution.h"
#include "platform/vendors/installations.h"
#include "platform/vendors/journal.h"
#include "platform/vendors/remote_config.h"
#include "tests/platform/core/temp_dir.h"

namespace vendors::testing {

// A fresh data directory with no stand-in alive: what a new installation's first process sees.
class VendorsHome {
 public:
  VendorsHome() { restartProcess(); }
  ~VendorsHome() { restartProcess(); }
  VendorsHome(const VendorsHome&) = delete;
  VendorsHome& operator=(const VendorsHome&) = delete;

  // The stand-ins' memory is gone; their files stay.
  static void restartProcess() {
    for (auto& q : {RemoteConfig::queue(), Installations::queue(), Attribution::queue()}) {
      q->sync([] {});
    }
    RemoteConfig::resetSharedForTesting();
    Installations::resetSharedForTesting();
    Attribution::resetSharedForTesting();
    Analytics::resetForTesting();
    AppEvents::resetForTesting();
  }

  // A file in the stand-ins' directory, as a user would place it.
  void put(const std::string& name, const std::string& text) const {
    core::testing::writeFile(Journal::directory() / name, text);
  }
  void remove(const std::string& name) const {
    std::filesystem::remove(Journal::directory() / name);
  }

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  core::testing::TempDir dir_;
  core::testing::ScopedEnv env_{"TAVRILLON_HOME", dir_.path().c_str()};
};

}  // namespace vendors::testing
