#include "platform/core/settings.h"

#include <mutex>

#include "platform/core/bounded_json.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {

namespace {

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const Settings>& standardInstance() {
  static std::shared_ptr<const Settings> instance;
  return instance;
}

}  // namespace

Settings::Settings(const std::filesystem::path& file) {
  std::string text;
  std::string why;
  switch (readRegularFile(file, text, kSmallFileLimit, &why)) {
    case ReadStatus::kMissing:
      return;
    case ReadStatus::kFailed:
      log("[Settings] " + file.string() + " " + why + "; no settings are used");
      return;
    case ReadStatus::kOk:
      break;
  }
  JsonReading parsed = readJson(text);
  if (!parsed.value || !parsed.value->is_object()) {
    log("[Settings] " + file.string() +
        (parsed.tooDeep() ? " is " + parsed.reason()
                          : std::string(" does not hold a JSON object")) +
        "; no settings are used");
    return;
  }
  values_ = std::move(*parsed.value);
}

Settings::Settings(Value values) {
  if (values.is_object()) values_ = std::move(values);
}

std::shared_ptr<const Settings> Settings::standard() {
  std::lock_guard lock(standardMutex());
  auto& instance = standardInstance();
  if (!instance) instance = std::make_shared<Settings>(Paths::dataDirectory() / kFileName);
  return instance;
}

void Settings::resetStandard() {
  std::lock_guard lock(standardMutex());
  standardInstance().reset();
}

std::optional<std::string> Settings::stringForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<Value> Settings::objectForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

}  // namespace core
