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

// The steps of a file's replacement, for tests that make one of them fail: the temporary file's
// creation, its write, its fsync, its rename over the file, and, where the replaced file is kept
// as a previous generation, the link that keeps it and its rename to the previous name.
enum class WriteStep { kCreate, kWrite, kSync, kRename, kLinkPrevious, kRotatePrevious };
// Answers the errno a step fails with (ENOSPC, EIO, ...), or 0 to let it run.
using WriteFaultHook = std::function<int(WriteStep)>;

// Replaces `file` with `contents` so that a reader (or a crash at any point) sees either the old
// file whole or the new one whole: a temporary file "<name>.tmp-<pid>-<n>" in the same directory,
// written with `mode`, fsync, rename over `file`, fsync of the directory. On failure the
// temporary file is removed, `file` is untouched, errno is the failed step's and `error` (if
// given) says why.
// `beforeRename` is a test hook run just before the rename; returning false stops there, leaving
// the temporary file as a crash would. `fault` (tests) makes a step fail as the system would.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         unsigned mode = 0600, std::string* error = nullptr,
                         const std::function<bool()>& beforeRename = {},
                         const WriteFaultHook& fault = {});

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
