/*
 * Splits a script line into a key and the text after it, parses that text as JSON and writes it to
 * the standard user defaults.
 */
#include "application/defaults_script_line.h"

#include "platform/core/user_defaults.h"
#include "platform/core/value.h"

std::optional<std::string> runDefaultsScriptLine(std::string_view arguments) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!arguments.empty() && blank(arguments.front())) arguments.remove_prefix(1);
  std::size_t end = 0;
  while (end < arguments.size() && !blank(arguments[end])) ++end;
  // The key ends at the first blank, while blanks inside the JSON stay: `a [1, 2]` gives the key
  // `a` and the text `[1, 2]`.
  const std::string key(arguments.substr(0, end));
  std::string_view json = arguments.substr(end);
  while (!json.empty() && blank(json.front())) json.remove_prefix(1);
  if (key.empty() || json.empty()) return "wants KEY JSON";
  std::optional<core::Value> value = core::parseJson(json);
  // Appended rather than a literal + std::string, on which GCC 12 warns wrongly (-Wrestrict).
  if (!value) return std::string("'").append(json) + "' is not JSON";
  core::UserDefaults::standard()->set(key, std::move(*value));
  return std::nullopt;
}
