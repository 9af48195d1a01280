#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The user's language and region, from the environment: $LANGUAGE (a colon-separated list),
// else $LC_ALL, else $LANG. Entries are turned into BCP 47 tags ("en_US.UTF-8" -> "en-US",
// "zh_CN" -> "zh-CN", "C" and "POSIX" -> "en"). An override (for tests and the shell's --lang)
// replaces whatever the environment says.
class Locale {
 public:
  // Never empty; the first entry is the language the user reads best.
  static std::vector<std::string> preferredLanguages();
  // Upper-case region code ("US"): the override's, else that of $LC_ALL or $LANG, else that of
  // the first preferred language that has one, else "US".
  static std::string currentRegion();
  // First preferred language with the current region, as a BCP 47 tag ("de-AT"). The locale
  // formatters use when given none.
  static std::string currentIdentifier();

  // Replaces the environment's languages (and, when given, region). nullopt removes it.
  static void setOverride(std::optional<std::vector<std::string>> languages,
                          std::optional<std::string> region = std::nullopt);

  // "en_US.UTF-8@euro" -> "en-US"; "C" -> "en"; empty for text that names no language.
  static std::string toLanguageTag(std::string_view posixName);
  // "US" from "en-US" or "zh-Hans-CN"; empty when the tag has none.
  static std::string regionOf(std::string_view languageTag);
};

}  // namespace core
