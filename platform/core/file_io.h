#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace core {

enum class ReadStatus { kOk, kMissing, kFailed };

// Reads the whole file into `out`. kMissing when it does not exist, kFailed on any other error.
ReadStatus readWholeFile(const std::filesystem::path& file, std::string& out);

// How much of a file of the data directory is read: a file larger is treated as damaged. The
// record file and its generations hold years of records; the others a few values.
inline constexpr std::uintmax_t kRecordFileLimit = std::uintmax_t{256} << 20;
inline constexpr std::uintmax_t kSmallFileLimit = std::uintmax_t{1} << 20;

// Reads `file` into `out` only if it is a regular file, not a symbolic link, and no larger than
// `limit` bytes: a FIFO would block the read for good, a link to a device would be read without
// end. kMissing when it does not exist; kFailed otherwise, with `why` ("is a FIFO", "is larger
// than N bytes", "cannot be read: ...") for a log line.
ReadStatus readRegularFile(const std::filesystem::path& file, std::string& out,
                           std::uintmax_t limit, std::string* why = nullptr);

// Writes every byte, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes);

// The steps of a file's replacement, for tests that make one of them fail: the temporary file's
// creation, its write, its fsync, its rename over the file, and, where the replaced file is kept
// as a previous generation, the link that keeps it (or, where the file system takes no hard
// links, the copy), and its rename to the previous name; for a store that keeps large values in
// files of their own (see writeNewFile), such a file's creation, write and fsync, the fsync of the
// directory that makes their names durable, and the removal of one no generation names any more.
enum class WriteStep {
  kCreate,
  kWrite,
  kSync,
  kRename,
  kLinkPrevious,
  kRotatePrevious,
  kCopyPrevious,
  kCreateValue,
  kWriteValue,
  kSyncValue,
  kSyncDirectory,
  kRemoveValue,
};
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

// Writes `contents` as the new file `file`, never replacing one (EEXIST), synced, with `mode`; the
// steps are kCreateValue, kWriteValue and kSyncValue. The name itself is durable only once the
// directory is synced. On failure nothing is left under the name and errno says why.
bool writeNewFile(const std::filesystem::path& file, std::string_view contents, unsigned mode,
                  std::string* error, const WriteFaultHook& fault);

// fsync of the directory `dir`, which makes the names created and removed in it durable.
bool syncDirectory(const std::filesystem::path& dir);

// Deletes temporary files of writeFileAtomically left by other (dead) processes.
void removeStaleTemporaries(const std::filesystem::path& file);

// Deletes, anywhere under `directory`, the temporary files "<name>.tmp-<suffix>" of interrupted
// writes (writeFileAtomically's and any made the same way), except those of another process
// still running: for a program that holds the directory, at its start. Answers how many went.
std::size_t removeStaleTemporariesUnder(const std::filesystem::path& directory);

// Whether `file` is a symbolic link that cannot be followed to a file (it loops back on itself):
// every open of it fails, whatever it was meant to hold.
bool isLinkLoop(const std::filesystem::path& file);

// Renames `file` to "<file>.<tag>-<unix seconds>[-n]", never replacing an existing file.
// Returns the new path, or empty on failure (errno says why).
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view tag);

// Gives `file` the second name moveAside would give it and leaves it under its own name too (a
// hard link). On a file system without hard links a regular file is copied there (written, synced
// and renamed into place), anything else renamed. Returns the new path, or empty on failure
// (errno says why).
std::filesystem::path keepAside(const std::filesystem::path& file, std::string_view tag);

// link(2), through which the tree makes its hard links. False with errno set on failure.
bool hardLink(const std::filesystem::path& from, const std::filesystem::path& to);
// Whether a link failed with `error` because the file system takes no hard links (FAT, exFAT,
// some network mounts), where a copy or a rename does instead.
bool linksUnsupported(int error);
// While `error` is not 0, every hardLink fails with it, as on such a file system (tests).
void refuseHardLinksForTesting(int error);

// Renames `from` to `to` unless `to` exists (false, errno EEXIST), where the file system can tell
// in the rename itself, else by a look just before it.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the regular file `from` into `to` (replacing what is there) with `mode` and syncs it; the
// caller renames it into place. On failure `to` is removed and errno says why.
bool copyFileSynced(const std::filesystem::path& from, const std::filesystem::path& to,
                    unsigned mode = 0600);

}  // namespace core
