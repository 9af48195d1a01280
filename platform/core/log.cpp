#include "platform/core/log.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "platform/core/file_io.h"

namespace core {

namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> c;
  return c;
}

}  // namespace

void log(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out.push_back('\n');
  std::lock_guard lock(logMutex());
  for (LogCapture* c : captures()) c->lines_.emplace_back(line);
  writeAll(STDOUT_FILENO, out);
}

LogCapture::LogCapture() {
  std::lock_guard lock(logMutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(logMutex());
  auto& c = captures();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(logMutex());
  return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
  std::lock_guard lock(logMutex());
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace core
