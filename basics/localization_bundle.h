#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where strings tables are looked up: the application's main bundle, or one language folder
// "<code>.lproj" of it.
//
// The main bundle is the folder "i18n" of the program's assets (core::Bundle), holding the
// language folders. Its own tables are those of the language folder that best matches the
// preferred languages (core::Locale; a language matches itself or, failing that, its shorter
// forms: "en-US" finds "en"), else of "en".
// A language-folder bundle's tables are the files "<table>.strings" in that folder.
class Tavrillon_LocalizationBundle {
 public:
  static Tavrillon_LocalizationBundle main();
  static Tavrillon_LocalizationBundle atPath(std::filesystem::path directory);

  // The main bundle's "<name>.<type>" when it exists; nullopt otherwise (and always for a
  // language-folder bundle, which holds no resources besides its tables).
  std::optional<std::filesystem::path> pathForResource(std::string_view name,
                                                       std::string_view type) const;

  // `key`'s translation in `table`; when there is none, `value`, or `key` when `value` is
  // empty.
  std::string localizedString(std::string_view key, std::string_view value,
                              std::string_view table) const;

  const std::filesystem::path& path() const { return path_; }
  bool isMain() const { return isMain_; }

  // The language folder the main bundle takes its own tables from; nullopt when none fits.
  std::optional<std::string> mainLanguage() const;

 private:
  Tavrillon_LocalizationBundle(std::filesystem::path path, bool isMain)
      : path_(std::move(path)), isMain_(isMain) {}

  std::filesystem::path path_;
  bool isMain_ = false;
};
