#include "platform/core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace core {

namespace {

std::filesystem::path fromEnvironment() {
  if (const char* home = std::getenv("TAVRILLON_HOME"); home && *home) return home;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "tavrillon";
  }
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    home = "/tmp";
  }
  return std::filesystem::path(home) / ".local" / "share" / "tavrillon";
}

}  // namespace

bool Paths::ensurePrivateDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  ec.clear();
  if (std::filesystem::create_directory(dir, ec)) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }
  if (std::filesystem::is_directory(dir, ec)) return true;
  log("[Paths] cannot create directory " + dir.string());
  return false;
}

std::filesystem::path Paths::dataDirectory() {
  auto dir = fromEnvironment();
  ensurePrivateDirectory(dir);
  return dir;
}

std::filesystem::path Paths::platformDirectory() {
  auto dir = dataDirectory() / "platform";
  ensurePrivateDirectory(dir);
  return dir;
}

}  // namespace core
