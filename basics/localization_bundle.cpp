/*
 * Finds strings tables on disk and looks up keys in them. A main bundle first chooses a language
 * folder by comparing the preferred languages with the folders under its root, while a
 * language-folder bundle uses its own path directly. Both then load the table, and a missing
 * folder, table or key ends in the same fallback text.
 */
#include "basics/localization_bundle.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "basics/strings_table.h"
#include "platform/core/bundle.h"
#include "platform/core/locale.h"

namespace {

constexpr std::string_view kLanguageFolderExtension = ".lproj";

std::filesystem::path mainDirectory() {
  return core::Bundle::main().resourcePath() / "i18n";
}

// Ignores letter case and treats '_' and '-' as equal, so "pt_BR" matches "PT-br".
bool sameLanguage(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           if (x == '_') x = '-';
           if (y == '_') y = '-';
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<std::string> availableLanguages(const std::filesystem::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code forms keep a missing or unreadable root from throwing; the list is then empty.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > kLanguageFolderExtension.size() && name.ends_with(kLanguageFolderExtension) &&
        it->is_directory(ec)) {
      names.push_back(name.substr(0, name.size() - kLanguageFolderExtension.size()));
    }
  }
  // Directory order is unspecified, and the first match wins in mainLanguage(), so sorting keeps
  // the choice stable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Tavrillon_LocalizationBundle Tavrillon_LocalizationBundle::main() {
  return Tavrillon_LocalizationBundle(mainDirectory(), true);
}

Tavrillon_LocalizationBundle Tavrillon_LocalizationBundle::atPath(std::filesystem::path directory) {
  return Tavrillon_LocalizationBundle(std::move(directory), false);
}

std::optional<std::filesystem::path> Tavrillon_LocalizationBundle::pathForResource(
    std::string_view name, std::string_view type) const {
  if (!isMain_ || name.empty()) return std::nullopt;
  std::filesystem::path candidate = path_ / (std::string(name) + "." + std::string(type));
  std::error_code ec;
  if (!std::filesystem::exists(candidate, ec)) return std::nullopt;
  return candidate;
}

std::optional<std::string> Tavrillon_LocalizationBundle::mainLanguage() const {
  const auto available = availableLanguages(path_);
  auto find = [&](std::string_view language) -> std::optional<std::string> {
    for (const auto& name : available) {
      if (sameLanguage(name, language)) return name;
    }
    return std::nullopt;
  };
  for (std::string language : core::Locale::preferredLanguages()) {
    // The shortening below cuts only at '-', so underscores have to go first.
    std::replace(language.begin(), language.end(), '_', '-');
    // "zh-Hans-CN" is tried whole, then as "zh-Hans", then as "zh". A shortened form of an earlier
    // preference thus beats an exact match of a later one.
    for (std::string_view candidate = language; !candidate.empty();) {
      if (auto found = find(candidate)) return found;
      const auto dash = candidate.rfind('-');
      if (dash == std::string_view::npos) break;
      candidate = candidate.substr(0, dash);
    }
  }
  return find("en");
}

std::string Tavrillon_LocalizationBundle::localizedString(std::string_view key,
                                                          std::string_view value,
                                                          std::string_view table) const {
  // An empty key is never looked up, and the result can be empty too.
  if (key.empty()) return std::string(value);
  std::filesystem::path folder = path_;
  if (isMain_) {
    auto language = mainLanguage();
    if (language)
      folder = path_ / (*language + std::string(kLanguageFolderExtension));
    else
      folder.clear();
  }
  // An empty folder means that no language fitted. Without this test the table's path would be
  // relative to the working directory.
  if (!folder.empty()) {
    if (auto strings = loadStringsTable(folder / (std::string(table) + ".strings"))) {
      if (auto it = strings->find(std::string(key)); it != strings->end()) return it->second;
    }
  }
  return std::string(value.empty() ? key : value);
}
