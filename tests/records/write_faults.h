#pragma once

#include <atomic>
#include <cerrno>
#include <memory>

#include "platform/core/file_io.h"
#include "platform/core/user_defaults.h"

namespace records_testing {

// Makes every write of the standard store fail, as a full disk (ENOSPC) or a failing one (EIO)
// does, while `fail(error)` is in force: the data written up to the failing step is lost and the
// file on disk stays as it was. fail(0) lets writes through again; the store is let go of at the
// end.
class WriteFaults {
 public:
  WriteFaults() {
    core::UserDefaults::standard()->setWriteFailureHookForTesting(
        [error = error_](core::WriteStep step) {
          return step == core::WriteStep::kWrite ? error->load() : 0;
        });
  }
  ~WriteFaults() { core::UserDefaults::standard()->setWriteFailureHookForTesting(nullptr); }
  WriteFaults(const WriteFaults&) = delete;
  WriteFaults& operator=(const WriteFaults&) = delete;

  void fail(int error) { error_->store(error); }

 private:
  std::shared_ptr<std::atomic<int>> error_ = std::make_shared<std::atomic<int>>(0);
};

// The records of the list under `key` in the file on disk, once everything in memory is written.
inline std::size_t recordsOnDisk(const std::string& key) {
  auto defaults = core::UserDefaults::standard();
  defaults->flush();
  std::string text;
  if (core::readWholeFile(defaults->path(), text) != core::ReadStatus::kOk) return 0;
  const auto all = core::parseJson(text);
  if (!all || !all->is_object() || !all->contains(key) || !(*all)[key].is_array()) return 0;
  return (*all)[key].size();
}

}  // namespace records_testing
