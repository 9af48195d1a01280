#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

// The stand-ins' own small stores in the journal directory ("<name>.json"), and the local files
// through which a user plays the outside side (remote values, an attribution).
namespace vendors::detail {

enum class FileState { kMissing, kObject, kUnusable };

struct LoadedFile {
  FileState state = FileState::kMissing;
  core::Value object = core::Value::object();
};

// A JSON object from Journal::directory() / name; an unreadable file or one that holds anything
// else is kUnusable and reported through the log under `tag`.
LoadedFile loadObject(std::string_view name, std::string_view tag);
// Moves an unusable file of Journal::directory() aside as "<name>.corrupt-<unix time>[-n]",
// bytes and all, before it is written over, with a log line under `tag`.
void keepUnusable(std::string_view name, std::string_view tag);
// Written atomically with mode 0600; false (and reported) on failure.
bool saveObject(std::string_view name, const core::Value& object, std::string_view tag);

// Random bytes from the kernel's source.
std::string randomBytes(std::size_t count);

}  // namespace vendors::detail
