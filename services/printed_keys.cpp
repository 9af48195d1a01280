#include "services/printed_keys.h"

std::string printedKeys(const std::optional<core::Value>& dictionary) {
  std::string out = "{";
  if (dictionary && dictionary->is_object()) {
    bool first = true;
    for (const auto& [key, value] : dictionary->items()) {
      if (!first) out += ", ";
      out += key;
      first = false;
    }
  }
  return out + "}";
}
