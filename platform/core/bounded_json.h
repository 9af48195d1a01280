#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace core {

// The deepest nesting of arrays and objects taken from a document that comes from outside the
// program (a server's reply, a file a user or another program may have damaged). Deeper documents
// are refused whole: printing, comparing and copying a value recurse once per level, so a value
// this program holds must never be deeper than this.
inline constexpr int kMaxJsonDepth = 128;

struct JsonReading {
  enum class Failure { kNone, kSyntax, kTooDeep };

  std::optional<Value> value;
  Failure failure = Failure::kNone;
  // Where the reading stopped on a failure (bytes from the start of the text).
  std::size_t byte = 0;

  bool tooDeep() const { return failure == Failure::kTooDeep; }
  // For a log line: "nested too deep (more than 128 levels, at byte 130)", "not valid JSON (at
  // byte 7)"; empty when the text was read. Never quotes the document.
  std::string reason() const;
};

// Parses a whole document without throwing and without recursion a document can drive: the parse
// keeps its own stack and stops at the first array or object deeper than kMaxJsonDepth levels.
JsonReading readJson(std::string_view text);

}  // namespace core
