#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/core/journal.h"
#include "platform/core/value.h"

namespace vendors {

// What the outside services' stand-ins were asked, one JSON object a line (a core::Journal) in
// Paths::platformDirectory() / "vendors" / "<service>.jsonl". The stand-ins send nothing
// anywhere: the journal is how a user or a test sees what the real clients would have sent.
// Secrets (account tokens, auth tokens) are never written to it.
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

// The captures are the platform's own: they see the vendors' journals by service name, and the
// system's.
using JournalCapture = core::JournalCapture;

}  // namespace vendors
