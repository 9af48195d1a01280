// The shape checks of the user-defaults store: a value of a kind its key never holds is damage.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"

namespace core {

void UserDefaults::conform(const std::string& key, const ShapeCheck& check) {
  std::lock_guard lock(mutex_);
  if (!conformed_.insert(key).second) return;
  findLocked(key);
  const auto it = store_.find(key);
  if (it == store_.end()) return;
  const auto problem = check.problem(*it->second.value);
  if (!problem) return;
  std::string line =
      std::string("[UserDefaults]") + " " + file_.string() + " holds " + key + " as " + *problem;
  // Kept before anything is written over it: the file on disk still holds the value as loaded.
  // A value set since the load and never written has no file to keep, and with no copy kept the
  // value is used as it is.
  // A large value is in a file of its own, which is kept in its place.
  const auto held = it->second.file && file_.has_parent_path()
                        ? file_.parent_path() / it->second.file->name
                    : it->second.file ? std::filesystem::path(it->second.file->name)
                                      : file_;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(held, ec))) {
    log(line + "; used as it is");
    return;
  }
  const auto aside = keepAside(held, "corrupt");
  if (aside.empty()) {
    log(line + " and cannot be kept aside (" + std::strerror(errno) + "); used as it is");
    return;
  }
  log(line + "; kept as " + aside.string());
  check.mend(mutableValue(it->second));
  changedLocked();
}

}  // namespace core
