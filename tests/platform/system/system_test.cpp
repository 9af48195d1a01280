#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/system/keyed_archiver.h"
#include "platform/system/uuid.h"
#include "platform/system/vendor_identifier.h"
#include "tests/platform/core/temp_dir.h"

namespace sys {
namespace {

using core::testing::readFile;
using core::testing::ScopedEnv;
using core::testing::TempDir;
using core::testing::writeFile;

TEST(UUID, TextFormIsRecognisedExactly) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},  // lower case
      {"E621E1F8C36C-495A-93FC-0C247A3E6E5F0", false},  // hyphen misplaced
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},   // short
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", false},  // not hex
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isUUIDString(c.text), c.valid) << c.text;
}

TEST(UUID, MadeIdentifiersAreUpperCaseVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = makeUUIDString();
    ASSERT_TRUE(isUUIDString(id)) << id;
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(KeyedArchiver, KeepsTheRootObjectAndItsKind) {
  const core::Value roots[] = {core::Value("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), core::Value(""),
                               core::Value(42), core::Value(4.0), core::Value{{"a", 1}}};
  for (const auto& root : roots) {
    SCOPED_TRACE(root.dump());
    auto back = unarchivedObject(archivedData(root));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, root);
    EXPECT_EQ(back->is_string(), root.is_string());
    EXPECT_EQ(back->is_number_float(), root.is_number_float());
  }
}

TEST(KeyedArchiver, RejectsWhatIsNotAnArchive) {
  const std::string inputs[] = {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "\"text\"",
                                R"({"$top": {"root": "x"}})",
                                R"({"$archiver": "KeyedArchiver", "$version": 1, "$top": {}})", ""};
  for (const auto& input : inputs) {
    EXPECT_FALSE(unarchivedObject(core::Data(input.begin(), input.end()))) << input;
  }
}

// Once as it is and once on a file system that takes no hard links (FAT, exFAT, some network
// mounts).
class VendorIdentifier : public ::testing::TestWithParam<bool> {
 protected:
  VendorIdentifier() { core::refuseHardLinksForTesting(GetParam() ? EPERM : 0); }
  TempDir home_;
  ScopedEnv env_{"TAVRILLON_HOME", home_.path().c_str()};
  void TearDown() override {
    setIdentifierForVendorAvailableForTesting(true);
    core::refuseHardLinksForTesting(0);
  }
};

INSTANTIATE_TEST_SUITE_P(Links, VendorIdentifier, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "Refused" : "Made");
                         });

TEST_P(VendorIdentifier, IsKeptForTheInstallationUntilItIsReset) {
  auto first = identifierForVendor();
  ASSERT_TRUE(first);
  EXPECT_TRUE(isUUIDString(*first)) << *first;
  EXPECT_EQ(identifierForVendor(), first);
  EXPECT_TRUE(std::filesystem::exists(core::Paths::platformDirectory() / "identifier_for_vendor"));

  resetIdentifierForVendorForTesting();
  auto second = identifierForVendor();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
}

TEST_P(VendorIdentifier, FirstRequestsAtOnceAllGetTheOneThatIsKept) {
  std::vector<std::optional<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto& g : got) threads.emplace_back([&g] { g = identifierForVendor(); });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(got[0]);
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
  EXPECT_EQ(identifierForVendor(), got[0]);
  for (const auto& e : std::filesystem::directory_iterator(core::Paths::platformDirectory()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_P(VendorIdentifier, UnavailableGivesNothingAndStoresNothing) {
  setIdentifierForVendorAvailableForTesting(false);
  EXPECT_FALSE(identifierForVendor());
  EXPECT_FALSE(std::filesystem::exists(home_ / "platform" / "identifier_for_vendor"));
  setIdentifierForVendorAvailableForTesting(true);
  EXPECT_TRUE(identifierForVendor());
}

TEST_P(VendorIdentifier, AStoredTextThatIsNoIdentifierIsKeptAsideAndReplaced) {
  const auto file = core::Paths::platformDirectory() / "identifier_for_vendor";
  writeFile(file, "garbage\n");
  core::LogCapture log;
  auto id = identifierForVendor();
  ASSERT_TRUE(id);
  EXPECT_TRUE(isUUIDString(*id));
  EXPECT_EQ(identifierForVendor(), id);
  EXPECT_TRUE(
      log.contains("identifier_for_vendor holds no identifier; kept as "
                   "identifier_for_vendor.corrupt-"));
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
    if (e.path().filename().string().rfind("identifier_for_vendor.corrupt-", 0) == 0)
      kept.push_back(readFile(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{"garbage\n"});
}

TEST_P(VendorIdentifier, AStoreThatIsNotARegularFileGivesNoneAndIsLeftAsItIs) {
  const auto file = core::Paths::platformDirectory() / "identifier_for_vendor";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  core::LogCapture log;
  EXPECT_FALSE(identifierForVendor());
  EXPECT_TRUE(log.contains("identifier_for_vendor is a FIFO; no vendor identifier is given"));
  EXPECT_TRUE(std::filesystem::is_fifo(file));
}

}  // namespace
}  // namespace sys
