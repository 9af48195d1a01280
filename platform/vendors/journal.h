#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace vendors {

// What the outside services' stand-ins were asked, one JSON object a line in
// Paths::platformDirectory() / "vendors" / "<service>.jsonl". The stand-ins send nothing
// anywhere: the journal is how a user or a test sees what the real clients would have sent.
// Lines are appended in call order, from any thread. Secrets (account tokens, auth tokens) are
// never written to it.
class Journal {
 public:
  // Paths::platformDirectory() / "vendors", created on first call.
  static std::filesystem::path directory();
  static std::filesystem::path file(std::string_view service);

  // Appends {"time": "<UTC, ISO 8601>", "call": call, ...fields}. A line that cannot be written
  // is reported through the log; the caller is never told.
  static void record(std::string_view service, std::string_view call,
                     const core::Value& fields = core::Value::object());

  // Every line of a journal that parses, oldest first.
  static std::vector<core::Value> read(std::string_view service);
};

// While alive, keeps a copy of every journal entry recorded in this process, in call order, so
// a test can check what a stand-in was asked and in which order. Captures nest.
class JournalCapture {
 public:
  struct Entry {
    std::string service;
    std::string call;
    core::Value fields;
  };

  JournalCapture();
  ~JournalCapture();
  JournalCapture(const JournalCapture&) = delete;
  JournalCapture& operator=(const JournalCapture&) = delete;

  std::vector<Entry> entries() const;
  // The entries of one service.
  std::vector<Entry> entries(std::string_view service) const;

 private:
  friend class Journal;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace vendors
