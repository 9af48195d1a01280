/*
 * Checks resource lookup in a folder of assets, and where the main bundle takes that folder from.
 * The fixture fills a temporary directory with files, some sharing a name at different depths, and
 * a table gives the path expected of each lookup. The main bundle is then resolved under two
 * environments, with a reset before each.
 */
#include "tav_build_paths.h"
#include "platform/core/bundle.h"

#include <gtest/gtest.h>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::TempDir;
using core::testing::writeFile;

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"a.png", "images/b.png", "images/deep/a.png", "images/z/b.png",
                          "sounds/c.wav", "i18n/en.json", "README"}) {
      std::filesystem::create_directories((dir_ / f).parent_path());
      writeFile(dir_ / f, f);
    }
  }
  TempDir dir_;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndFolder) {
  Bundle bundle(dir_.path());
  struct Case {
    const char* name;
    const char* type;
    const char* subdirectory;
    const char* expected;  // relative; empty for none
  };
  // Without a folder the search goes down the tree and the shallowest match wins: "b" gives
  // images/b.png, not images/z/b.png. A named folder confines it, so "b" in sounds finds nothing.
  const Case cases[] = {
      {"a", "png", "", "a.png"},
      {"b", "png", "", "images/b.png"},
      {"a", "png", "images/deep", "images/deep/a.png"},
      {"en", "json", "i18n", "i18n/en.json"},
      {"c", "wav", "", "sounds/c.wav"},
      {"README", "", "", "README"},
      {"c", "png", "", ""},
      {"b", "png", "sounds", ""},
      {"../a", "png", "", ""},
      {"a", "png", "..", ""},
      {"a", "png", "/", ""},
      {"", "png", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.subdirectory) + "/" + c.name + "." + c.type);
    auto found = bundle.pathForResource(c.name, c.type, c.subdirectory);
    if (*c.expected) {
      EXPECT_EQ(found, dir_ / c.expected);
    } else {
      EXPECT_FALSE(found);
    }
  }
}

TEST_F(BundleTest, TheAssetsFolderComesFromTheEnvironmentElseTheSourceTree) {
  {
    core::testing::ScopedEnv env("TAVRILLON_ASSETS", dir_.path().c_str());
    Bundle::resetMain();
    EXPECT_EQ(Bundle::main().resourcePath(), dir_.path());
    EXPECT_EQ(Bundle::main().pathForResource("c", "wav"), dir_ / "sounds/c.wav");
  }
  core::testing::ScopedEnv env("TAVRILLON_ASSETS", nullptr);
  Bundle::resetMain();
  EXPECT_EQ(Bundle::main().resourcePath(), std::filesystem::path(TAV_SOURCE_ASSETS_DIR));
  // Drops the bundle resolved under this test's environment, so that later tests do not inherit
  // it.
  Bundle::resetMain();
}

}  // namespace
}  // namespace core
