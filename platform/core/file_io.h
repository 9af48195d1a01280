#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace core {

enum class ReadStatus { kOk, kMissing, kFailed };

// Reads the whole file into `out`. kMissing when it does not exist, kFailed on any other error.
ReadStatus readWholeFile(const std::filesystem::path& file, std::string& out);

// Writes every byte, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes);

// Replaces `file` with `contents` so that a reader (or a crash at any point) sees either the old
// file whole or the new one whole: a temporary file "<name>.tmp-<pid>-<n>" in the same directory,
// written with `mode`, fsync, rename over `file`, fsync of the directory. On failure the
// temporary file is removed, `file` is untouched and `error` (if given) says why.
// `beforeRename` is a test hook run just before the rename; returning false stops there, leaving
// the temporary file as a crash would.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         unsigned mode = 0600, std::string* error = nullptr,
                         const std::function<bool()>& beforeRename = {});

// Deletes temporary files of writeFileAtomically left by other (dead) processes.
void removeStaleTemporaries(const std::filesystem::path& file);

// Deletes, anywhere under `directory`, the temporary files "<name>.tmp-<suffix>" of interrupted
// writes (writeFileAtomically's and any made the same way), except those of another process
// still running: for a program that holds the directory, at its start. Answers how many went.
std::size_t removeStaleTemporariesUnder(const std::filesystem::path& directory);

// Renames `file` to "<file>.<tag>-<unix seconds>[-n]", never replacing an existing file.
// Returns the new path, or empty on failure.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view tag);

}  // namespace core
