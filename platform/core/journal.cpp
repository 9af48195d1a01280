#include "platform/core/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/core/date_formatter.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {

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
  static const DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", "en_US_POSIX", "UTC");
  return formatter.stringFromDate(Date::now());
}

// Appends `line` (ending in a newline) so that the file holds whole lines only: a tail left
// without its newline (a process ended mid-line) is closed first, so that it alone does not
// parse, and an append the disk takes only part of is cut back to where the file ended.
bool appendWholeLine(int fd, const std::string& line) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const off_t end = st.st_size;
  char last = '\n';
  const bool closed = end == 0 || (::pread(fd, &last, 1, end - 1) == 1 && last == '\n');
  if (writeAll(fd, closed ? line : "\n" + line)) return true;
  const int error = errno;
  if (::ftruncate(fd, end) != 0) {
    log(std::string("[journal] a line cut short stays in the file: ").append(std::strerror(errno)));
  }
  errno = error;
  return false;
}

}  // namespace

void Journal::record(const std::filesystem::path& file, std::string_view name,
                     std::string_view call, const Value& fields) {
  Value line = Value::object();
  line["time"] = timestamp();
  line["call"] = std::string(call);
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) line[key] = value;
  }
  const std::string text = dumpJson(line) + "\n";

  std::lock_guard lock(journalMutex());
  for (JournalCapture* capture : captures()) {
    std::lock_guard captureLock(capture->mutex_);
    capture->entries_.push_back({std::string(name), std::string(call), fields});
  }
  if (file.has_parent_path()) Paths::ensurePrivateDirectory(file.parent_path());
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && appendWholeLine(fd, text);
  if (fd >= 0) ::close(fd);
  // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
  if (!written) log(std::string("[").append(name) + "] cannot append to " + file.string());
}

std::vector<Value> Journal::read(const std::filesystem::path& file) {
  std::string text;
  std::vector<Value> lines;
  if (readRegularFile(file, text, kRecordFileLimit) != ReadStatus::kOk) return lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (auto value = parseJson(line)) lines.push_back(std::move(*value));
  }
  return lines;
}

std::filesystem::path Journal::systemFile() {
  return Paths::platformDirectory() / (std::string(kSystem) + ".jsonl");
}

void Journal::recordSystem(std::string_view call, const Value& fields) {
  record(systemFile(), kSystem, call, fields);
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

std::vector<JournalCapture::Entry> JournalCapture::entries(std::string_view journal) const {
  std::vector<Entry> out;
  for (auto& entry : entries()) {
    if (entry.journal == journal) out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace core
