/*
 * Turns the stored language code into the bundle of its folder, passing through an alias step, a
 * character check and a lookup in the main bundle. A failure at any of these gives nullopt and
 * leaves the choice of fallback to the caller.
 */
#include "basics/language_manager.h"

#include <string>
#include <string_view>
#include <system_error>

#include "basics/key.h"

namespace {

bool isFolderSafe(std::string_view language) {
  if (language.empty()) return false;
  for (char c : language) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<Tavrillon_LocalizationBundle> LanguageManager::bundle() {
  std::string language = Tavrillon_Key_QX::currentLanguage().value_or("en");
  if (language == "zh" || language == "zh-Hans-CN") language = "zh-Hans";
  if (!isFolderSafe(language)) return std::nullopt;
  auto folder = Tavrillon_LocalizationBundle::main().pathForResource(language, "lproj");
  std::error_code ec;
  // With the error code, a failed query counts as no folder instead of throwing; so does a plain
  // file of that name.
  if (!folder || !std::filesystem::is_directory(*folder, ec)) return std::nullopt;
  return Tavrillon_LocalizationBundle::atPath(*folder);
}
