/*
 * Runs a file-backed keychain through its operations and compares the Status and data that come
 * back. Most tests open a Keychain on a path inside their own temporary directory. The file, not
 * the object, carries the state, so a second instance on the same path has to see what the first
 * one stored. Some tests also write or inspect the file itself, to check its mode, its absence, or
 * that its text survives a failed operation. The last test uses the shared standard() instance,
 * which must be reset around a change of environment.
 */
#include "platform/keychain/keychain.h"

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "tests/platform/core/temp_dir.h"

namespace keychain {
namespace {

using core::testing::readFile;
using core::testing::ScopedEnv;
using core::testing::TempDir;
using core::testing::writeFile;

// Copies the characters one for one without a terminator, so bytes("") is empty data, the value
// expected next to itemNotFound.
core::Data bytes(const std::string& text) {
  return core::Data(text.begin(), text.end());
}

Item item(const std::string& service, const std::string& account, const std::string& data,
          Accessibility access = Accessibility::afterFirstUnlock) {
  return Item{service, account, access, bytes(data)};
}

TEST(Keychain, AddCopyRemoveRoundTripAcrossInstances) {
  TempDir dir;
  const auto file = dir / "keychain.json";
  {
    // The inner scope destroys this instance before the file is opened again, so the item found
    // later can only have come from disk.
    Keychain chain(file);
    ASSERT_EQ(chain.add(item("svc", "acc", "secret")), Status::success);
  }
  Keychain reopened(file);
  auto found = reopened.copyMatching({"svc", "acc", Accessibility::afterFirstUnlock});
  ASSERT_EQ(found.status, Status::success);
  EXPECT_EQ(found.data, bytes("secret"));

  // A nullopt attribute is left out of the match. The fresh instance on the next line shows that
  // the removal reached the file and not just this object.
  EXPECT_EQ(reopened.remove({"svc", "acc", std::nullopt}), Status::success);
  EXPECT_EQ(Keychain(file).copyMatching({"svc", "acc", std::nullopt}).status, Status::itemNotFound);
  EXPECT_EQ(reopened.remove({"svc", "acc", std::nullopt}), Status::itemNotFound);
}

TEST(Keychain, AddOfAnExistingServiceAndAccountFailsAndKeepsTheFirstItem) {
  TempDir dir;
  Keychain chain(dir / "keychain.json");
  ASSERT_EQ(chain.add(item("svc", "acc", "first")), Status::success);
  // Another accessibility does not make it another item.
  EXPECT_EQ(chain.add(item("svc", "acc", "second", Accessibility::whenUnlocked)),
            Status::duplicateItem);
  // The data tells a plain refusal from an add that reports duplicateItem but has already replaced
  // the item.
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).data, bytes("first"));
  // Service and account together identify an item, so the same service with another account is
  // accepted.
  EXPECT_EQ(chain.add(item("svc", "other", "third")), Status::success);
}

TEST(Keychain, QueriesMatchOnEveryGivenAttribute) {
  TempDir dir;
  Keychain chain(dir / "keychain.json");
  ASSERT_EQ(chain.add(item("svc", "acc", "A")), Status::success);
  ASSERT_EQ(chain.add(item("svc", "bob", "B", Accessibility::whenUnlocked)), Status::success);

  struct Case {
    const char* name;
    Query query;
    Status status;
    std::string data;
  };
  // The one-letter data shows which item matched. Accessibility alone finds "B" because bob is the
  // one item stored as whenUnlocked.
  const Case cases[] = {
      {"all three", {"svc", "acc", Accessibility::afterFirstUnlock}, Status::success, "A"},
      {"account picks", {"svc", "bob", std::nullopt}, Status::success, "B"},
      {"accessibility differs",
       {"svc", "acc", Accessibility::whenUnlocked},
       Status::itemNotFound,
       ""},
      {"other service", {"nope", "acc", std::nullopt}, Status::itemNotFound, ""},
      {"accessibility alone",
       {std::nullopt, std::nullopt, Accessibility::whenUnlocked},
       Status::success,
       "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = chain.copyMatching(c.query);
    EXPECT_EQ(found.status, c.status);
    EXPECT_EQ(found.data, bytes(c.data));
  }
  // A removal takes every match and only those.
  EXPECT_EQ(chain.remove({"svc", std::nullopt, Accessibility::afterFirstUnlock}), Status::success);
  // Both items share the service "svc". acc was stored with the default afterFirstUnlock and goes,
  // while bob is whenUnlocked and stays.
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).status, Status::itemNotFound);
  EXPECT_EQ(chain.copyMatching({"svc", "bob", std::nullopt}).status, Status::success);
}

TEST(Keychain, FileIsPrivateAndLeavesNoTemporaries) {
  TempDir dir;
  Keychain chain(dir / "keychain.json");
  ASSERT_EQ(chain.add(item("svc", "acc", "x")), Status::success);
  // A second add changes a file that already exists, so mode and leftovers are checked after an
  // update as well as after creation.
  ASSERT_EQ(chain.add(item("svc", "acc2", "y")), Status::success);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "keychain.json").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST(Keychain, AnUnreadableFileIsAReadErrorNotAMissingItemAndIsNeverOverwritten) {
  // Well-formed JSON with a valid empty item list; the 50,000 nested arrays under "d" are the one
  // reason to reject it.
  const std::string deep =
      R"({"items": [], "d": )" + std::string(50'000, '[') + std::string(50'000, ']') + "}";
  // In order: broken syntax, an item that lacks its other fields, an array where an object is
  // expected, and excessive nesting.
  const std::string contents[] = {"{ not json", R"({"items": [{"service": "svc"}]})", "[]", deep};
  for (const std::string& text : contents) {
    // Cut to 60 characters because the deep text is over 100,000 characters long.
    SCOPED_TRACE(text.substr(0, 60));
    TempDir dir;
    const auto file = dir / "keychain.json";
    writeFile(file, text);
    Keychain chain(file);
    core::LogCapture log;
    EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).status, Status::readFailed);
    EXPECT_EQ(chain.add(item("svc", "acc", "new")), Status::readFailed);
    EXPECT_EQ(chain.remove({"svc", std::nullopt, std::nullopt}), Status::readFailed);
    // Compared after add and remove have both failed: a file that can't be parsed must keep its
    // exact text, since writing a new store over it would destroy whatever it held.
    EXPECT_EQ(readFile(file), text);
    EXPECT_TRUE(log.contains("[Keychain]"));
    // Checks both directions: the deep text must log this message and the other three must not.
    EXPECT_EQ(log.contains("nested too deep"), text == deep);
  }
}

TEST(Keychain, MissingFileOrDirectoryIsAnEmptyKeychainAndReadsCreateNothing) {
  TempDir dir;
  Keychain chain(dir / "absent" / "keychain.json");
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).status, Status::itemNotFound);
  EXPECT_EQ(chain.remove({"svc", "acc", std::nullopt}), Status::itemNotFound);
  // Checked before the add below, which has to create the directory as well as the file.
  EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
  EXPECT_EQ(chain.add(item("svc", "acc", "x")), Status::success);
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).status, Status::success);
}

TEST(Keychain, ItemsWithoutServiceOrAccountAreRefused) {
  TempDir dir;
  Keychain chain(dir / "keychain.json");
  EXPECT_EQ(chain.add(item("", "acc", "x")), Status::badParameter);
  EXPECT_EQ(chain.add(item("svc", "", "x")), Status::badParameter);
  // The refusal comes before anything is written, so not even an empty store appears.
  EXPECT_FALSE(std::filesystem::exists(dir / "keychain.json"));
}

TEST(Keychain, FaultHookReplacesTheOperationWithoutTouchingTheStore) {
  TempDir dir;
  Keychain chain(dir / "keychain.json");
  ASSERT_EQ(chain.add(item("svc", "acc", "kept")), Status::success);
  std::vector<Operation> seen;
  // The hook answers reads and writes with different statuses, so each result below can be traced
  // to the operation the hook was given.
  chain.setFaultHookForTesting([&](Operation op) -> std::optional<Status> {
    seen.push_back(op);
    return op == Operation::copyMatching ? Status::readFailed : Status::writeFailed;
  });
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).status, Status::readFailed);
  EXPECT_EQ(chain.remove({"svc", "acc", std::nullopt}), Status::writeFailed);
  EXPECT_EQ(chain.add(item("svc", "new", "x")), Status::writeFailed);
  EXPECT_EQ(seen,
            (std::vector<Operation>{Operation::copyMatching, Operation::remove, Operation::add}));

  // With the hook gone the real store answers again: the hooked remove left "kept" in place and
  // the hooked add stored nothing.
  chain.setFaultHookForTesting(nullptr);
  EXPECT_EQ(chain.copyMatching({"svc", "acc", std::nullopt}).data, bytes("kept"));
  EXPECT_EQ(chain.copyMatching({"svc", "new", std::nullopt}).status, Status::itemNotFound);
}

TEST(Keychain, ConcurrentWritersThroughSeparateInstancesLoseNoItem) {
  TempDir dir;
  const auto file = dir / "keychain.json";
  constexpr int kThreads = 4, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own instance, so a lock held inside one object would not be enough:
      // reading, changing and rewriting the file has to be serialised between instances.
      Keychain chain(file);
      for (int i = 0; i < kEach; ++i) {
        // Thread and index make each account unique, such as "2-7", so none of the 40 adds can
        // fail as a duplicate.
        chain.add(item("svc", std::to_string(t) + "-" + std::to_string(i), "x"));
      }
    });
  }
  for (auto& th : threads) th.join();
  Keychain chain(file);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      // An update overwritten by another thread would show up here as itemNotFound.
      EXPECT_EQ(
          chain.copyMatching({"svc", std::to_string(t) + "-" + std::to_string(i), std::nullopt})
              .status,
          Status::success);
    }
  }
}

TEST(Keychain, StandardKeychainLivesInThePlatformDirectory) {
  TempDir home;
  ScopedEnv env("TAVRILLON_HOME", home.path().c_str());
  // Must follow the change of environment, so that the next standard() call takes its path from
  // the temporary home.
  Keychain::resetStandard();
  EXPECT_EQ(Keychain::standard()->path(), core::Paths::platformDirectory() / "keychain.json");
  EXPECT_EQ(Keychain::standard()->path().parent_path(), home / "platform");
  // Leaves no standard instance behind whose path lies in this test's temporary directory.
  Keychain::resetStandard();
}

}  // namespace
}  // namespace keychain
