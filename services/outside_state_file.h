#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/file_io.h"
#include "platform/core/value.h"

namespace services {

// State of the outside services kept in a file of its own in the data directory, beside
// defaults.json, so that it neither swells the record file nor is rewritten with every save
// there: one JSON value, written whole (a temporary file, fsync, rename) whenever it changes.
//
// A value still kept under its old key in the standard defaults (from before this file existed)
// is moved into the file at the first read or write: written first, then the key removed, so a
// kill between the two leaves both, and then the file wins.
//
// Only a regular file within the size limit that parses as a value of the file's shape is used.
// Anything else there (a directory, a FIFO, a link, a file too large, cut short or of another
// shape) is set aside as "<name>.corrupt-<unix seconds>", bytes and all, with a log line naming
// both; the file then reads as absent and the next write goes through. Only when it cannot be
// set aside is it left where it is, not used, and nothing is written over it. A file unchanged
// since it was last read or written is not read again. Safe to use from any thread.
class OutsideStateFile {
 public:
  // What the file's value must be.
  enum class Shape { list, dictionary };

  // The failed-request store ("outbox.json").
  static OutsideStateFile& outbox();
  // The last configuration server reply ("configuration-reply.json").
  static OutsideStateFile& configurationReply();

  OutsideStateFile(std::string fileName, std::string_view legacyKey, std::size_t limit,
                   Shape shape);

  struct Reading {
    // The value, none when there is no file (or it cannot be used).
    std::optional<core::Value> value;
    // False when a file is there that cannot be used nor set aside.
    bool usable = true;
  };
  Reading read();
  // Writes `value` as the whole file; false when it could not be written (it is kept in memory
  // and the next write tries again) or the file there cannot be used.
  bool write(const core::Value& value);

  std::filesystem::path path() const;

  // Tests: makes a step of this file's writes fail as a full or failing disk would (none: the
  // writes run).
  void setWriteFailureHookForTesting(core::WriteFaultHook hook);

 private:
  // The file's identity when it was last read or written, to tell an unchanged file.
  struct Stamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, mtimeNanos = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const std::filesystem::path& file);
  void migrateLocked(const std::filesystem::path& file);
  void refreshLocked(const std::filesystem::path& file);
  void setAsideLocked(const std::filesystem::path& file, const std::string& why);
  bool writeLocked(const std::filesystem::path& file, const core::Value& value);

  const std::string fileName_;
  const std::string legacyKey_;
  const std::size_t limit_;
  const Shape shape_;

  std::mutex mutex_;
  std::filesystem::path loadedFrom_;
  std::optional<Stamp> stamp_;
  Reading current_;
  core::WriteFaultHook writeFault_;
};

}  // namespace services
