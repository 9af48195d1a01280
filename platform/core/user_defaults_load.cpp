// The start of the user-defaults store: the generation it reads, and what it does with one that
// is damaged or missing.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/core/user_defaults_files.h"

namespace core {

namespace {

constexpr const char* kTag = "[UserDefaults]";

}  // namespace

void UserDefaults::adopt(Value object,
                         const std::map<std::string, defaults_files::ValueFile>& files) {
  store_.clear();
  nextOrder_ = 0;
  for (auto& [key, value] : object.items()) {
    Entry entry{nextOrder_++, nullptr, nextChangeMark(), std::nullopt};
    // A value in a file of its own is read once it is asked for.
    if (auto it = files.find(key); it != files.end()) {
      entry.file = it->second;
    } else {
      entry.value = std::make_shared<Value>(std::move(value));
    }
    store_[key] = std::move(entry);
  }
}

bool UserDefaults::loadLocked(const std::string& key) {
  const auto it = store_.find(key);
  if (it == store_.end()) return false;
  Entry& entry = it->second;
  if (entry.value) return true;
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  Value value;
  const std::string why = defaults_files::readValueFile(dir, *entry.file, value);
  if (why.empty()) {
    entry.value = std::make_shared<Value>(std::move(value));
    return true;
  }
  // Damaged since the start looked at it (of its size, but no longer what was written).
  std::string line = std::string(kTag) + " " + file_.string() + " names " + entry.file->name +
                     " for " + key + ", which " + why;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(dir / entry.file->name, ec))) {
    const auto aside = keepAside(dir / entry.file->name, "corrupt");
    line += aside.empty() ? " and cannot be kept aside" : "; kept as " + aside.string();
  }
  const auto earlier = defaults_files::namedFor(previousGenerationPath(), key);
  if (earlier && earlier->name != entry.file->name &&
      defaults_files::readValueFile(dir, *earlier, value).empty()) {
    log(line + "; read the previous generation's value from " + earlier->name);
    entry.value = std::make_shared<Value>(std::move(value));
    entry.file = earlier;
    entry.mark = nextChangeMark();
    changedLocked();
    return true;
  }
  log(line + "; no earlier generation holds " + key + ", which is dropped");
  store_.erase(it);
  changedLocked();
  return false;
}

namespace {

std::set<std::string> namesOf(const std::map<std::string, defaults_files::ValueFile>& files) {
  std::set<std::string> names;
  for (const auto& [key, file] : files) names.insert(file.name);
  return names;
}

}  // namespace

std::optional<Value> UserDefaults::readFile(const std::filesystem::path& file,
                                            const std::filesystem::path& generation) {
  return defaults_files::readGeneration(generation.empty() ? file : generation, file).value;
}

std::filesystem::path UserDefaults::keepGenerationAside(const std::filesystem::path& file,
                                                        bool move) {
  // The value files first: the file kept aside names them, and each keeps its name too until
  // no generation names it.
  const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  for (const auto& name : defaults_files::namedFiles(file)) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) continue;
    if (keepAside(dir / name, "corrupt").empty()) return {};
  }
  return move ? moveAside(file, "corrupt") : keepAside(file, "corrupt");
}

void UserDefaults::load() {
  const auto previous = previousGenerationPath();
  removeStaleTemporaries(file_);
  removeStaleTemporaries(previous);
  defaults_files::Generation current = defaults_files::readGeneration(file_, file_, true);
  if (current.value) {
    adopt(std::move(*current.value), current.files);
    fileIsSound_ = true;
    currentFiles_ = namesOf(current.files);
    previousFiles_ = defaults_files::namedFiles(previous);
    sweepValueFiles();
    return;
  }
  std::string line = std::string(kTag) + " " + file_.string();
  const auto unwritable = [&](const std::string& why) {
    writable_ = false;
    lastWriteOk_ = false;
    lastWriteError_ = errno != 0 ? errno : EIO;
    log(line + why + "; changes stay in memory only");
  };
  if (current.read == ReadStatus::kMissing) {
    line += " is missing";
  } else {
    // The damaged file keeps its name until the restored generation replaces it, so that a kill
    // at any point of this start leaves it, the restored file or the previous generation there.
    const auto aside = keepGenerationAside(file_, false);
    if (aside.empty()) return unwritable(" " + current.why + " and cannot be kept aside");
    line += " " + current.why + "; kept as " + aside.string();
  }
  defaults_files::Generation earlier = defaults_files::readGeneration(previous, file_, true);
  if (earlier.value) {
    adopt(std::move(*earlier.value), earlier.files);
    previousFiles_ = namesOf(earlier.files);
    restore(earlier.text, line + "; restored the previous generation " + previous.string() + " (" +
                              std::to_string(store_.size()) + " keys)");
    if (fileIsSound_) currentFiles_ = previousFiles_;
    sweepValueFiles();
    return;
  }
  // Nothing to restore: the damaged file needs its own name no longer, and keeping it would let a
  // change made to it in place reach the copy kept aside.
  if (current.read != ReadStatus::kMissing) ::unlink(file_.c_str());
  if (earlier.read == ReadStatus::kMissing) {
    // A new installation, or a damaged file with nothing before it.
    if (current.read != ReadStatus::kMissing)
      log(line + "; no earlier generation parses, starting with empty settings");
    sweepValueFiles();
    return;
  }
  // A fresh start never replaces a previous generation that may still hold the records.
  const auto earlierAside = keepGenerationAside(previous, true);
  if (earlierAside.empty())
    return unwritable("; " + previous.string() + " " + earlier.why + " and cannot be moved aside");
  log(line + "; " + previous.string() + " " + earlier.why + ", kept as " + earlierAside.string() +
      "; no earlier generation parses, starting with empty settings");
  sweepValueFiles();
}

void UserDefaults::restore(const std::string& text, const std::string& line) {
  std::string error;
  errno = 0;
  if (writeFileAtomically(file_, text, 0600, &error, {}, fault_)) {
    fileIsSound_ = true;
    log(line);
    return;
  }
  // A full disk: the restored generation stays in memory and is written with the next write;
  // the damaged file is never rotated into the previous generation's place meanwhile.
  lastWriteOk_ = false;
  lastWriteError_ = errno != 0 ? errno : EIO;
  log(line + "; " + error + ", kept in memory until a write succeeds");
  changedLocked();
}

}  // namespace core
