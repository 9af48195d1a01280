#pragma once

// The files of the user-defaults store: the small file with every key, and a file of its own for
// each large value, which the small file names in the value's place.
//
// A value whose text reaches kOwnFileBytes is kept in "<store>.value-<generation>-<n>.json",
// written once under a name never used before and never changed after, so that a generation
// that leaves a large value as it was names the file the generation before it wrote, and only
// what changed is written. In the small file the value stands as {"$file": NAME, "$bytes": N}.
// The small file is the commit point: a value file is named there only once it is synced and its
// name durable, and removed only once neither the file nor the previous generation names it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/file_io.h"
#include "platform/core/value.h"

namespace core::defaults_files {

// The size from which rewriting a value with every other change would cost more than a file of
// its own: a few settings together stay below it, a list of records passes it within weeks.
inline constexpr std::size_t kOwnFileBytes = 4096;

// A value kept in a file of its own: the file's name (in the store's directory) and its size.
struct ValueFile {
  std::string name;
  std::uint64_t bytes = 0;
  bool operator==(const ValueFile&) const = default;
};

// What the small file holds in a large value's place.
Value reference(const ValueFile& file);
// The file a value of the small file stands for; nullopt when it is a value as it is.
std::optional<ValueFile> asReference(const Value& value);
// Whether a value (`text` its indented dump) goes to a file of its own: a large one, and any that
// reads as a reference, which could not stand in the small file as itself.
bool ownsFile(const Value& value, const std::string& text);

// "<store>.value-<generation>-<n>.json".
std::string valueFileName(const std::filesystem::path& store, std::uint64_t generation,
                          std::size_t n);

// A generation as read: the small file's text, the object with every value in place, and the
// value files it names by key. A value file missing, cut or damaged leaves the generation
// without an object, `damaged` naming the file and `why` saying what is wrong with it. With
// `lazy`, a value file is only looked at (there, a regular file of its size) and its value left
// as the reference: for readValueFile once the value is asked for.
struct Generation {
  ReadStatus read = ReadStatus::kMissing;
  std::string text;
  std::optional<Value> value;
  std::string why;  // for a log line, when there is no object
  std::map<std::string, ValueFile> files;
  std::optional<std::filesystem::path> damaged;
};
// `file` is the store's file or its previous generation, `store` the store's file.
Generation readGeneration(const std::filesystem::path& file, const std::filesystem::path& store,
                          bool lazy = false);

// Reads the value `file` (in `dir`) holds into `out`; empty, or what is wrong with the file.
std::string readValueFile(const std::filesystem::path& dir, const ValueFile& file, Value& out);

// The value file the small file `file` names for `key`, if any.
std::optional<ValueFile> namedFor(const std::filesystem::path& file, const std::string& key);

// The value files the small file `file` names, without reading them; empty when it does not
// parse.
std::set<std::string> namedFiles(const std::filesystem::path& file);

// Removes every value file of `store` that `keep` does not name (interrupted writes, generations
// gone); answers the highest generation any value file name beside the store carries.
std::uint64_t sweep(const std::filesystem::path& store, const std::set<std::string>& keep);

}  // namespace core::defaults_files
