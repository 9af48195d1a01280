#include "tav_build_paths.h"
#include "platform/core/bundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace core {

namespace {


std::filesystem::path executableDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

bool isDirectory(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

bool climbsOut(const std::filesystem::path& p) {
  if (p.is_absolute()) return true;
  return std::any_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

std::mutex& mainMutex() {
  static std::mutex m;
  return m;
}

std::unique_ptr<Bundle>& mainSlot() {
  static std::unique_ptr<Bundle> slot;
  return slot;
}

}  // namespace

Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path Bundle::locateAssets() {
  if (const char* env = std::getenv("TAVRILLON_ASSETS"); env && *env) return env;
  const auto exeDir = executableDirectory();
  if (!exeDir.empty()) {
    for (const auto& candidate :
         {exeDir / "assets", exeDir.parent_path() / "share" / "tavrillon" / "assets"}) {
      if (isDirectory(candidate)) return candidate;
    }
  }
  return TAV_SOURCE_ASSETS_DIR;
}

Bundle& Bundle::main() {
  std::lock_guard lock(mainMutex());
  auto& slot = mainSlot();
  if (!slot) slot = std::make_unique<Bundle>(locateAssets());
  return *slot;
}

void Bundle::resetMain() {
  std::lock_guard lock(mainMutex());
  mainSlot().reset();
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name,
                                                             std::string_view type,
                                                             std::string_view subdirectory) const {
  if (name.empty()) return std::nullopt;
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  const std::filesystem::path relative = std::filesystem::path(subdirectory) / file;
  if (climbsOut(relative) || std::filesystem::path(file).has_parent_path()) return std::nullopt;

  std::error_code ec;
  if (!subdirectory.empty()) {
    const auto direct = root_ / relative;
    if (std::filesystem::is_regular_file(direct, ec)) return direct;
    return std::nullopt;
  }
  std::call_once(indexed_, [this] {
    std::vector<std::filesystem::path> found;
    std::error_code walk;
    for (std::filesystem::recursive_directory_iterator it(root_, walk), end; !walk && it != end;
         it.increment(walk)) {
      std::error_code type;
      if (it->is_regular_file(type)) found.push_back(it->path());
    }
    // Shallowest first, then by path, so a lookup names one file whatever the walk order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      const auto da = std::distance(a.begin(), a.end()), db = std::distance(b.begin(), b.end());
      return da != db ? da < db : a < b;
    });
    for (const auto& p : found) index_.emplace(p.filename().string(), p);
  });
  auto it = index_.find(file);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

}  // namespace core
