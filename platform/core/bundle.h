#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The program's read-only resources under one assets folder, found in this order:
//   $TAVRILLON_ASSETS; "assets" next to the executable; "../share/tavrillon/assets" from the
//   executable (installed); the source tree's assets folder (builds run in place).
class Bundle {
 public:
  explicit Bundle(std::filesystem::path root);

  static Bundle& main();
  // The next main() looks for the assets folder again (after a test changed $TAVRILLON_ASSETS).
  static void resetMain();
  static std::filesystem::path locateAssets();

  const std::filesystem::path& resourcePath() const { return root_; }

  // "<name>.<type>" (or just `name` when `type` is empty) inside `subdirectory` of the assets
  // folder; with no subdirectory, anywhere below it (the shallowest, then alphabetically first
  // match wins). Names that climb out of the folder ("..") are refused. nullopt when absent.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                       std::string_view subdirectory = "") const;

 private:
  const std::filesystem::path root_;
  mutable std::once_flag indexed_;
  // file name -> path, over the whole folder, built on first search.
  mutable std::map<std::string, std::filesystem::path> index_;
};

}  // namespace core
