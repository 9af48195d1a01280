#include "platform/core/paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::ScopedEnv;
using core::testing::TempDir;

struct PathCase {
  bool home;
  bool xdg;
  const char* expected;  // relative to the temporary directory
};

TEST(Paths, DataDirectoryFollowsTheEnvironmentAndIsCreatedPrivate) {
  const PathCase cases[] = {
      {true, true, "th"},
      {false, true, "xdg/tavrillon"},
      {false, false, "user/.local/share/tavrillon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir tmp;
    const std::string th = (tmp / "th").string(), xdg = (tmp / "xdg").string(),
                      user = (tmp / "user").string();
    ScopedEnv a("TAVRILLON_HOME", c.home ? th.c_str() : nullptr);
    ScopedEnv b("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
    ScopedEnv h("HOME", user.c_str());
    const auto dir = Paths::dataDirectory();
    EXPECT_EQ(dir, tmp / c.expected);
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto platform = Paths::platformDirectory();
    EXPECT_EQ(platform, dir / "platform");
    ASSERT_EQ(::stat(platform.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
}

TEST(Paths, AnExistingDirectoryKeepsItsMode) {
  TempDir tmp;
  const auto dir = tmp / "shared";
  std::filesystem::create_directory(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec);
  ScopedEnv a("TAVRILLON_HOME", dir.c_str());
  EXPECT_EQ(Paths::dataDirectory(), dir);
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

}  // namespace
}  // namespace core
