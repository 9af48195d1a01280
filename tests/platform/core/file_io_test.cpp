#include "platform/core/file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::readFile;
using core::testing::TempDir;
using core::testing::writeFile;

std::vector<std::string> namesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

TEST(WriteFileAtomically, AStepThatFailsLeavesTheFileAsItWasAndErrnoAsTheStepSetIt) {
  struct Case {
    WriteStep step;
    int err;
  };
  const Case cases[] = {{WriteStep::kCreate, ENOSPC},
                        {WriteStep::kWrite, ENOSPC},
                        {WriteStep::kSync, EIO},
                        {WriteStep::kRename, EROFS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    TempDir dir;
    const auto file = dir / "state.json";
    writeFile(file, "old");
    std::vector<WriteStep> asked;
    const WriteFaultHook fault = [&](WriteStep step) {
      asked.push_back(step);
      return step == c.step ? c.err : 0;
    };
    std::string error;
    errno = 0;
    EXPECT_FALSE(writeFileAtomically(file, "new", 0600, &error, {}, fault));
    EXPECT_EQ(errno, c.err);
    EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
    EXPECT_EQ(asked.back(), c.step) << "no step runs after the one that failed";
  }
}

TEST(WriteFileAtomically, AHookThatFailsNothingAsksEveryStepInOrder) {
  TempDir dir;
  const auto file = dir / "state.json";
  std::vector<WriteStep> asked;
  EXPECT_TRUE(writeFileAtomically(file, "new", 0600, nullptr, {}, [&](WriteStep step) {
    asked.push_back(step);
    return 0;
  }));
  EXPECT_EQ(readFile(file), "new");
  EXPECT_EQ(asked, (std::vector<WriteStep>{WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync,
                                           WriteStep::kRename}));
}

ino_t inodeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A damaged file kept aside stays under its own name too, moved aside it does not; neither
// replaces a copy kept earlier. Where the file system takes no hard links (FAT, exFAT, some
// network mounts) the kept one is a copy of its own, and nothing half written is left.
TEST(SecondNames, KeepAndMoveAsideWithAndWithoutHardLinks) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "links refused" : "links made");
    refuseHardLinksForTesting(refused ? EPERM : 0);
    TempDir dir;
    const auto file = dir / "defaults.json";
    writeFile(file, "first{");
    const auto kept = keepAside(file, "corrupt");
    ASSERT_FALSE(kept.empty()) << std::strerror(errno);
    EXPECT_EQ(readFile(file), "first{");
    EXPECT_EQ(readFile(kept), "first{");
    EXPECT_EQ(inodeOf(kept) == inodeOf(file), !refused) << "a link, or a copy of its own";

    // A new file under the name, as a later write makes it (not the kept one written over).
    std::filesystem::remove(file);
    writeFile(file, "second{");
    const auto moved = moveAside(file, "corrupt");
    ASSERT_FALSE(moved.empty()) << std::strerror(errno);
    EXPECT_NE(moved, kept);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readFile(moved), "second{");
    EXPECT_EQ(readFile(kept), "first{") << "the earlier copy is not replaced";
    for (const auto& name : namesIn(dir.path()))
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
  refuseHardLinksForTesting(0);
}

TEST(RenameIfFree, NeverReplacesAFileThere) {
  TempDir dir;
  writeFile(dir / "new", "new");
  writeFile(dir / "taken", "taken");
  EXPECT_FALSE(renameIfFree(dir / "new", dir / "taken"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(readFile(dir / "taken"), "taken");
  ASSERT_TRUE(renameIfFree(dir / "new", dir / "free"));
  EXPECT_EQ(readFile(dir / "free"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
}

TEST(ReadRegularFile, ReadsOnlyARegularFileWithinItsLimit) {
  TempDir dir;
  writeFile(dir / "small", "12345");
  writeFile(dir / "large", "123456");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "to-zero");
  std::filesystem::create_symlink(dir / "small", dir / "to-small");
  std::filesystem::create_directory(dir / "directory");
  struct Case {
    const char* name;
    ReadStatus status;
    const char* why;
  };
  const Case cases[] = {
      {"small", ReadStatus::kOk, ""},
      {"absent", ReadStatus::kMissing, ""},
      {"large", ReadStatus::kFailed, "is larger than 5 bytes"},
      {"fifo", ReadStatus::kFailed, "is a FIFO"},
      {"to-zero", ReadStatus::kFailed, "is a symbolic link"},
      {"to-small", ReadStatus::kFailed, "is a symbolic link"},
      {"directory", ReadStatus::kFailed, "is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::string why;
    EXPECT_EQ(readRegularFile(dir / c.name, text, 5, &why), c.status);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(text, c.status == ReadStatus::kOk ? "12345" : "");
  }
}

}  // namespace
}  // namespace core
