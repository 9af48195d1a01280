#include "platform/vendors/journal.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/vendors/state_file.h"

namespace vendors {

std::filesystem::path Journal::directory() {
  auto dir = core::Paths::platformDirectory() / "vendors";
  core::Paths::ensurePrivateDirectory(dir);
  return dir;
}

std::filesystem::path Journal::file(std::string_view service) {
  return directory() / (std::string(service) + ".jsonl");
}

void Journal::record(std::string_view service, std::string_view call, const core::Value& fields) {
  core::Journal::record(file(service), service, call, fields);
}

std::vector<core::Value> Journal::read(std::string_view service) {
  return core::Journal::read(file(service));
}

namespace detail {

LoadedFile loadObject(std::string_view name, std::string_view tag) {
  LoadedFile loaded;
  const auto path = Journal::directory() / std::string(name);
  std::string text;
  std::string why;
  switch (core::readRegularFile(path, text, core::kSmallFileLimit, &why)) {
    case core::ReadStatus::kMissing:
      return loaded;
    case core::ReadStatus::kFailed:
      core::log(std::string(tag) + " " + path.string() + " " + why);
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

void keepUnusable(std::string_view name, std::string_view tag) {
  const auto path = Journal::directory() / std::string(name);
  const auto aside = core::moveAside(path, "corrupt");
  if (aside.empty()) {
    core::log(std::string(tag) + " " + path.string() + " cannot be kept aside (" +
              std::strerror(errno) + ")");
  } else {
    core::log(std::string(tag) + " " + path.string() + " kept as " + aside.string());
  }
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
