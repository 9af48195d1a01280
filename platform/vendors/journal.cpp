#include "platform/vendors/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "platform/core/date_formatter.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/vendors/state_file.h"

namespace vendors {

namespace {

std::mutex& journalMutex() {
  static std::mutex m;
  return m;
}

// Innermost last; guarded by journalMutex().
std::vector<JournalCapture*>& captures() {
  static std::vector<JournalCapture*> list;
  return list;
}

std::string timestamp() {
  static const core::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "en_US_POSIX", "UTC");
  return formatter.stringFromDate(core::Date::now());
}

}  // namespace

std::filesystem::path Journal::directory() {
  auto dir = core::Paths::platformDirectory() / "vendors";
  core::Paths::ensurePrivateDirectory(dir);
  return dir;
}

std::filesystem::path Journal::file(std::string_view service) {
  return directory() / (std::string(service) + ".jsonl");
}

void Journal::record(std::string_view service, std::string_view call, const core::Value& fields) {
  core::Value line = core::Value::object();
  line["time"] = timestamp();
  line["call"] = std::string(call);
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) line[key] = value;
  }
  const std::string text = core::dumpJson(line) + "\n";
  const auto path = file(service);

  std::lock_guard lock(journalMutex());
  for (JournalCapture* capture : captures()) {
    std::lock_guard captureLock(capture->mutex_);
    capture->entries_.push_back({std::string(service), std::string(call), fields});
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && core::writeAll(fd, text);
  if (fd >= 0) ::close(fd);
  if (!written) core::log("[vendors] cannot append to " + path.string());
}

std::vector<core::Value> Journal::read(std::string_view service) {
  std::string text;
  std::vector<core::Value> lines;
  if (core::readWholeFile(file(service), text) != core::ReadStatus::kOk) return lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (auto value = core::parseJson(line)) lines.push_back(std::move(*value));
  }
  return lines;
}

JournalCapture::JournalCapture() {
  std::lock_guard lock(journalMutex());
  captures().push_back(this);
}

JournalCapture::~JournalCapture() {
  std::lock_guard lock(journalMutex());
  auto& list = captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::vector<JournalCapture::Entry> JournalCapture::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<JournalCapture::Entry> JournalCapture::entries(std::string_view service) const {
  std::vector<Entry> out;
  for (auto& entry : entries()) {
    if (entry.service == service) out.push_back(std::move(entry));
  }
  return out;
}

namespace detail {

LoadedFile loadObject(std::string_view name, std::string_view tag) {
  LoadedFile loaded;
  const auto path = Journal::directory() / std::string(name);
  std::string text;
  switch (core::readWholeFile(path, text)) {
    case core::ReadStatus::kMissing:
      return loaded;
    case core::ReadStatus::kFailed:
      core::log(std::string(tag) + " cannot read " + path.string());
      loaded.state = FileState::kUnusable;
      return loaded;
    case core::ReadStatus::kOk:
      break;
  }
  auto parsed = core::parseJson(text);
  if (!parsed || !parsed->is_object()) {
    core::log(std::string(tag) + " " + path.string() + " does not hold a JSON object");
    loaded.state = FileState::kUnusable;
    return loaded;
  }
  loaded.state = FileState::kObject;
  loaded.object = std::move(*parsed);
  return loaded;
}

bool saveObject(std::string_view name, const core::Value& object, std::string_view tag) {
  const auto path = Journal::directory() / std::string(name);
  std::string error;
  if (core::writeFileAtomically(path, core::dumpJson(object, 2) + "\n", 0600, &error)) return true;
  core::log(std::string(tag) + " cannot write " + path.string() + ": " + error);
  return false;
}

std::string randomBytes(std::size_t count) {
  std::random_device device;
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; i += 4) {
    const std::uint32_t word = device();
    for (std::size_t k = 0; k < 4 && i + k < count; ++k) {
      bytes[i + k] = static_cast<char>((word >> (8 * k)) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace detail

}  // namespace vendors
