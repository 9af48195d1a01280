/*
 * Checks the lock that gives a data directory a single holder, and the clearing away of temporary
 * files left by interrupted writes. The lock tests take, move and release holds within one process
 * and compare the failure reported for each kind of unusable directory. The cleanup test mixes
 * leftovers with files that must survive, then compares the number removed and what is still on
 * disk.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/directory_lock.h"
#include "platform/core/file_io.h"
#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::TempDir;
using core::testing::writeFile;

TEST(DirectoryLock, HoldsTheDirectoryUntilLetGo) {
  TempDir dir;
  auto first = DirectoryLock::acquire(dir.path());
  ASSERT_TRUE(first);
  EXPECT_FALSE(DirectoryLock::acquire(dir.path())) << "a second holder is refused";
  TempDir other;
  EXPECT_TRUE(DirectoryLock::acquire(other.path())) << "another directory is free";
  auto moved = std::move(*first);
  // Destroying the emptied object must not release the directory, since the hold now belongs to
  // moved.
  first.reset();
  EXPECT_FALSE(DirectoryLock::acquire(dir.path())) << "the hold moved with the object";
  { auto gone = std::move(moved); }
  // Moving the hold into a local and ending its block released it, so the directory can be taken
  // again.
  EXPECT_TRUE(DirectoryLock::acquire(dir.path()));
}

TEST(DirectoryLock, SaysWhetherTheDirectoryIsInUseOrWhyItCannotBeUsed) {
  TempDir dir;
  auto held = DirectoryLock::acquire(dir / "held");
  ASSERT_TRUE(held);
  writeFile(dir / "a-file", "x");
  // A directory sitting where the lock file belongs lets the directory be created but makes
  // opening the file fail.
  std::filesystem::create_directories(dir / "lock-is-a-directory" / DirectoryLock::kFileName);
  struct Case {
    std::filesystem::path directory;
    bool inUse;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "held", true, ""},
      {dir / "a-file", false, "cannot create it: "},
      {dir / "a-file" / "below", false, "cannot create it: Not a directory"},
      {dir / "lock-is-a-directory", false,
       "cannot open " + (dir / "lock-is-a-directory" / DirectoryLock::kFileName).string() +
           ": Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    DirectoryLock::Failure failure;
    EXPECT_FALSE(DirectoryLock::acquire(c.directory, &failure));
    EXPECT_EQ(failure.inUse, c.inUse);
    // Only the start is compared, so a row can leave out the system's own wording.
    EXPECT_EQ(failure.reason.substr(0, c.reason.size()), c.reason) << failure.reason;
    // A reason is given exactly when the directory is not simply in use.
    EXPECT_EQ(failure.reason.empty(), c.inUse) << failure.reason;
  }
}

TEST(StaleTemporaries, WhatInterruptedWritesLeftGoesAndNothingElse) {
  TempDir dir;
  // The parent process is running throughout the test and is not this process, so its number
  // stands for another live writer.
  const std::string live = std::to_string(::getppid());
  struct Case {
    const char* path;
    bool removed;
  };
  // The number after ".tmp-" is the writer's process id, and 999999999 is far above any that Linux
  // hands out, so those writers count as gone. A suffix that is not a plain process number is
  // removed as well, while a name with nothing before ".tmp-" stays.
  const std::vector<Case> cases = {
      {"defaults.json.tmp-999999999-3", true},
      {"platform/camera.json.tmp-999999999-1", true},
      {"identifier_for_vendor.tmp-4F1C2D3E-0A1B-4C5D-8E9F-0123456789AB", true},
      {"platform/vendors/remote-config-state.json.tmp-999999998-12", true},
      {"platform/vendors/installations-state.json.tmp-999999998-2", true},
      {"defaults.json.prev.tmp-999999999-link", true},
      {"defaults.json", false},
      {"defaults.json.prev", false},
      {"defaults.json.corrupt-1700000000", false},
      {"notes.tmp", false},
      {".tmp-1-2", false},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories((dir / c.path).parent_path());
    writeFile(dir / c.path, "x");
  }
  const auto running = dir / ("camera.json.tmp-" + live + "-1");
  writeFile(running, "x");
  std::size_t expected = 0;
  for (const auto& c : cases) expected += c.removed ? 1 : 0;
  EXPECT_EQ(removeStaleTemporariesUnder(dir.path()), expected);
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir / c.path), !c.removed) << c.path;
  }
  EXPECT_TRUE(std::filesystem::exists(running)) << "a running process's write stays";
}

}  // namespace
}  // namespace core
