#include "platform/core/bounded_json.h"

namespace core {

namespace {

// Thrown from the parser's callback to stop at the first level too deep rather than scan the
// remaining megabytes of a hostile document; caught in readJson, never leaves this file.
struct NestedTooDeep {};

}  // namespace

std::string JsonReading::reason() const {
  switch (failure) {
    case Failure::kNone:
      return {};
    case Failure::kTooDeep:
      return "nested too deep (more than " + std::to_string(kMaxJsonDepth) + " levels, at byte " +
             std::to_string(byte) + ")";
    case Failure::kSyntax:
      return "not valid JSON (at byte " + std::to_string(byte) + ")";
  }
  return {};
}

JsonReading readJson(std::string_view text) {
  JsonReading reading;
  // The callback sees each container as it opens, at the depth of its parent's contents (0 for
  // the document itself); the parser counts no bytes for us, so the offset of the refused
  // bracket is found by a scan of the text only in that rare case.
  auto refuseDeep = [](int depth, Value::parse_event_t event, Value&) {
    if ((event == Value::parse_event_t::object_start ||
         event == Value::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      throw NestedTooDeep{};
    }
    return true;
  };
  try {
    reading.value = Value::parse(text, refuseDeep, /*allow_exceptions=*/true);
  } catch (const NestedTooDeep&) {
    reading.failure = JsonReading::Failure::kTooDeep;
  } catch (const Value::parse_error& e) {
    reading.failure = JsonReading::Failure::kSyntax;
    reading.byte = e.byte;
  } catch (const Value::exception&) {
    reading.failure = JsonReading::Failure::kSyntax;
  }
  if (reading.tooDeep()) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (inString) {
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        if (++depth > kMaxJsonDepth) {
          reading.byte = i;
          break;
        }
      } else if (c == ']' || c == '}') {
        --depth;
      }
    }
  }
  return reading;
}

}  // namespace core
