#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace core {

// A JSON-lines journal: what a platform stand-in was asked instead of doing it (a sound it does
// not play, a page it does not open, a request it does not send), one object a line,
// {"time": "<UTC, ISO 8601>", "call": call, ...fields}, appended in call order from any thread to
// a file of mode 0600. Callers write ids, URLs and call names into it, never a user's text or a
// secret.
class Journal {
 public:
  // Appends a line to `file` (its folder is made when missing); `name` is the journal's name for
  // captures. A line that cannot be written is reported through the log; the caller is never
  // told.
  static void record(const std::filesystem::path& file, std::string_view name,
                     std::string_view call, const Value& fields = Value::object());
  // Every line of the file that parses, oldest first.
  static std::vector<Value> read(const std::filesystem::path& file);

  // The system's own journal (sounds, haptics, audio players, the Settings page):
  // Paths::platformDirectory() / "system.jsonl".
  static constexpr std::string_view kSystem = "system";
  static std::filesystem::path systemFile();
  static void recordSystem(std::string_view call, const Value& fields = Value::object());
};

// While alive, keeps a copy of every journal line recorded in this process, in call order, so
// a test can check what was asked and in which order. Captures nest.
class JournalCapture {
 public:
  struct Entry {
    std::string journal;
    std::string call;
    Value fields;
  };

  JournalCapture();
  ~JournalCapture();
  JournalCapture(const JournalCapture&) = delete;
  JournalCapture& operator=(const JournalCapture&) = delete;

  std::vector<Entry> entries() const;
  // The entries of one journal.
  std::vector<Entry> entries(std::string_view journal) const;

 private:
  friend class Journal;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace core
