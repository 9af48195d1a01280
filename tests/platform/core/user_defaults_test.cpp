/*
 * Tests the settings store through real files in a temporary directory: what is set reads back
 * after a reopen, a failed write leaves the old file, and a damaged file gives way to the previous
 * generation. Most tests change values, flush or let the store end, then open another store on the
 * same path or read the file itself. Failures come from hooks that run at the steps of a write,
 * and what the store reports is read from captured log lines.
 */
#include "platform/core/user_defaults.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::readFile;
using core::testing::ScopedEnv;
using core::testing::TempDir;
using core::testing::writeFile;

class UserDefaultsTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "defaults.json"; }
  // Each call makes a separate store on the same file, so a second one shows what reached the disk
  // and not what the first holds in memory. The second constructor argument stays at its default
  // here; a test passes -1 itself when only its own requests may start a write.
  std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(file()); }

  // Matches the start of the name, so "defaults.json" finds the store's file along with its
  // previous generation, temporaries and files kept aside. The directory walk is over when this
  // returns, so callers may remove the files while they loop over the result.
  std::vector<std::filesystem::path> filesStartingWith(const std::string& prefix) const {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    }
    return found;
  }

  // Outlives the stores a test holds as locals, so a write made when a store ends still has its
  // directory.
  TempDir dir_;
};

// The tests of the generations the store keeps (the previous one, the damaged ones kept aside),
// once as they are and once on a file system that takes no hard links, as FAT, exFAT and some
// network mounts are.
class GenerationTest : public UserDefaultsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // EPERM is the error link() gives on a file system without hard links. The setting lives outside
  // the fixture, so the destructor has to take it back, or later tests would run with links
  // refused too.
  GenerationTest() { refuseHardLinksForTesting(linksRefused() ? EPERM : 0); }
  ~GenerationTest() override { refuseHardLinksForTesting(0); }
  static bool linksRefused() { return GetParam(); }
};

// The parameter becomes the end of the test's name, so a failure on the run without links shows up
// as Links/GenerationTest.<test>/Refused.
INSTANTIATE_TEST_SUITE_P(Links, GenerationTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "Refused" : "Made");
                         });

TEST_F(UserDefaultsTest, EveryKindSurvivesAReopen) {
  const Value nested = Value::parse(R"({"list":[1,2.5,[true,"x"]],"inner":{"z":1,"a":2}})");
  {
    // No flush is asked for in this block, so the test also relies on the store writing what it
    // still holds when it is destroyed.
    auto d = open();
    d->set("flag", true);
    d->set("count", std::int64_t{-42});
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a double
    // anywhere on the way would bring it back as 9007199254740992.
    d->set("big", std::int64_t{9007199254740993});
    // A whole number stored as a double must keep its fraction in the text: written as 4 it would
    // come back as an integer. The kind is checked below after the reopen, and the text "4.0" in
    // the file itself.
    d->set("ratio", 4.0);
    d->set("name", "Hello, wörld");
    d->set("list", Value::array({1, "two", Value::array({3.0})}));
    d->set("nested", nested);
    d->set("when", Date{1700000000.25});
    d->set("blob", Data{0, 255, 10, 13});
  }
  auto d = open();
  EXPECT_TRUE(d->boolForKey("flag"));
  EXPECT_EQ(d->integerForKey("count"), -42);
  EXPECT_EQ(d->integerForKey("big"), 9007199254740993);
  EXPECT_TRUE(d->objectForKey("ratio")->is_number_float());
  EXPECT_EQ(d->doubleForKey("ratio"), 4.0);
  EXPECT_EQ(d->stringForKey("name"), "Hello, wörld");
  EXPECT_EQ(d->arrayForKey("list"), Value::array({1, "two", Value::array({3.0})}));
  EXPECT_TRUE((*d->arrayForKey("list"))[2][0].is_number_float());
  EXPECT_EQ(d->dictionaryForKey("nested"), nested);
  EXPECT_EQ(d->dictionaryForKey("nested")->begin().key(), "list") << "key order kept";
  EXPECT_EQ(d->dateForKey("when"), Date{1700000000.25});
  EXPECT_EQ(d->dataForKey("blob"), (Data{0, 255, 10, 13}));
  EXPECT_NE(readFile(file()).find("4.0"), std::string::npos);
}

// One read of a key through the accessor of some other kind, or of a key that is missing.
// givesAbsent returns true when the accessor gave its fallback or no value.
struct Mismatch {
  const char* key;
  const char* reader;
  std::function<bool(const UserDefaults&, const std::string&)> givesAbsent;
};

TEST_F(UserDefaultsTest, AValueOfAnotherKindReadsAsTheAbsentDefault) {
  auto d = open();
  d->set("string1", "1");
  d->set("int1", 1);
  d->set("double", 4.0);
  d->set("array", Value::array({1}));
  d->set("dict", Value{{"a", 1}});
  d->set("date", Date{5});
  d->set("data", Data{1});
  auto asBool = [](const UserDefaults& u, const std::string& k) { return u.boolForKey(k, true); };
  // The fallbacks 77, 7.5 and "none" equal no value stored here, so getting one back shows that
  // nothing was converted: 4.0 read as an integer must give 77, not 4.
  auto asInt = [](const UserDefaults& u, const std::string& k) {
    return u.integerForKey(k, 77) == 77;
  };
  auto asDouble = [](const UserDefaults& u, const std::string& k) {
    return u.doubleForKey(k, 7.5) == 7.5;
  };
  auto asString = [](const UserDefaults& u, const std::string& k) {
    return u.stringForKey(k, "none") == "none";
  };
  auto asArray = [](const UserDefaults& u, const std::string& k) { return !u.arrayForKey(k); };
  auto asDict = [](const UserDefaults& u, const std::string& k) { return !u.dictionaryForKey(k); };
  auto asDateKind = [](const UserDefaults& u, const std::string& k) { return !u.dateForKey(k); };
  auto asDataKind = [](const UserDefaults& u, const std::string& k) { return !u.dataForKey(k); };
  const Mismatch cases[] = {
      {"string1", "bool", asBool},  {"int1", "bool", asBool},
      {"double", "int", asInt},     {"string1", "int", asInt},
      {"int1", "string", asString}, {"dict", "array", asArray},
      {"array", "dict", asDict},    {"date", "dict", asDict},
      {"data", "dict", asDict},     {"dict", "date", asDateKind},
      {"date", "data", asDataKind}, {"string1", "double", asDouble},
      {"missing", "bool", asBool},  {"missing", "date", asDateKind},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.givesAbsent(*d, c.key)) << c.key << " read as " << c.reader;
  }
  EXPECT_EQ(d->doubleForKey("int1"), 1.0) << "an integer widens to a double";
}

TEST_F(UserDefaultsTest, RemovalAndNullArePersistedAndTheFileIsPrivate) {
  {
    auto d = open();
    d->set("a", 1);
    d->set("b", 2);
    d->set("c", 3);
    d->removeObjectForKey("a");
    // Setting a null value counts as a removal: after the reopen the key must be gone, not present
    // with null in it.
    d->set("b", Value());
  }
  auto d = open();
  EXPECT_FALSE(d->hasKey("a"));
  EXPECT_FALSE(d->hasKey("b"));
  EXPECT_EQ(d->integerForKey("c"), 3);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask leaves the nine permission bits; 0600 lets the owner read and write, and nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 12;
  {
    auto d = open();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          d->set("k" + std::to_string(t) + "-" + std::to_string(i), i);
          // All threads append to the same list, so update must do its read, change and store as
          // one step. Two threads starting from the same list would lose an entry, and the final
          // size would fall short of 4 * 12 = 48.
          d->update("log", [&](std::optional<Value>& v) {
            if (!v) v = Value::array();
            v->push_back(t * 1000 + i);
          });
        }
      });
    }
    // The threads use the store by reference, so they must be done before the block ends and
    // destroys it.
    for (auto& th : threads) th.join();
  }
  auto d = open();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      // The fallback is -1 because 0 is a stored value: a lost key of the first round would
      // otherwise pass for it.
      EXPECT_EQ(d->integerForKey("k" + std::to_string(t) + "-" + std::to_string(i), -1), i);
    }
  }
  EXPECT_EQ(d->arrayForKey("log")->size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST_F(UserDefaultsTest, UpdateThatRemovesOrChangesNothing) {
  auto d = open();
  d->set("n", 1);
  // Emptying the optional inside the update removes the key. The second update below leaves an
  // absent value empty, which must not create the key.
  d->update("n", [](std::optional<Value>& v) { v.reset(); });
  EXPECT_FALSE(d->hasKey("n"));
  d->update("absent", [](std::optional<Value>& v) { EXPECT_FALSE(v); });
  EXPECT_FALSE(d->hasKey("absent"));
}

TEST_F(UserDefaultsTest, ReadValueShowsTheStoredValueInPlace) {
  auto d = open();
  d->set("list", Value::array({1, "two"}));
  d->set(std::string("when"), Date{86400});
  std::vector<std::string> seen;
  for (const char* key : {"list", "when", "absent"}) {
    // The callback runs for an absent key as well, with a null pointer, so each of the three keys
    // adds one entry to the list.
    d->readValue(key, [&](const Value* v) { seen.push_back(v ? v->dump() : "absent"); });
  }
  // A date as it is stored, in its tagged form.
  EXPECT_EQ(seen,
            (std::vector<std::string>{R"([1,"two"])", d->objectForKey("when")->dump(), "absent"}));
}

// A reader that keeps what it made of a large value asks the value's mark whether it still holds:
// every way a value changes must give a mark never seen before, and nothing else may.
TEST_F(UserDefaultsTest, EveryChangeOfAValueAndNothingElseGivesItANewMark) {
  auto d = open();
  EXPECT_EQ(d->changeMarkForKey("list"), 0u);
  // Starts with 0, the mark of an absent key, so a stored value that had this mark would fail the
  // first check.
  std::set<std::uint64_t> seen{0};
  const auto expectNew = [&](const char* change) {
    const auto mark = d->changeMarkForKey("list");
    // The insertion fails for a mark already in the set, so each new mark is compared with all
    // earlier ones and not just with the last.
    EXPECT_TRUE(seen.insert(mark).second) << change << " kept the mark " << mark;
  };
  const auto expectSame = [&](const char* step) {
    // Takes the largest mark seen as the current one. At its one call the set holds just 0 and the
    // mark of the first set, so that is right; a later call would need marks that grow.
    EXPECT_EQ(d->changeMarkForKey("list"), *seen.rbegin()) << step << " changed the mark";
  };
  d->set("list", Value::array({1}));
  expectNew("a first set");
  d->readValue("list", [](const Value*) {});
  EXPECT_TRUE(d->arrayForKey("list"));
  d->set("other", 2);
  d->update("other", [](std::optional<Value>& v) { v = 3; });
  expectSame("reading it or changing another key");
  d->set("list", Value::array({2}));
  expectNew("a set of a value of the same size");
  d->update("list", [](std::optional<Value>& v) { v->push_back(3); });
  expectNew("an update in place");
  ASSERT_TRUE(d->flush());
  d->update("list", [](std::optional<Value>& v) { v->push_back(4); });
  expectNew("an update after a write, which copies the value");
  // The check reports damage whatever it is given, so the repair runs although the list is sound,
  // and the emptied list must get a mark of its own.
  d->conform("list", {[](const Value&) { return std::optional<std::string>("damage"); },
                      [](Value& v) { v = Value::array(); }});
  expectNew("a mend");
  d->removeObjectForKey("list");
  EXPECT_EQ(d->changeMarkForKey("list"), 0u);
  d->set("list", Value::array({1}));
  expectNew("a set after a removal");
  ASSERT_TRUE(d->flush());
  // The old store ends before the new one opens the same file. The value is the one last marked,
  // yet its mark must be new: marks may not repeat between stores either, or a reader could take
  // what it kept from the old store as still holding.
  d.reset();
  d = open();
  expectNew("a store reading the file again");
}

TEST_F(UserDefaultsTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFile) {
  auto d = open();
  d->set("kept", "old");
  ASSERT_TRUE(d->flush());
  const std::string before = readFile(file());
  d->flush();
  // Returning false gives up the write at the point where the new text would take the file's name.
  // The store still has "new" in memory, which is why the last check asks a second store what is
  // on disk.
  d->setBeforeRenameHookForTesting([] { return false; });
  d->set("kept", "new");
  EXPECT_FALSE(d->flush());
  EXPECT_FALSE(d->lastWriteSucceeded());
  EXPECT_EQ(readFile(file()), before);
  EXPECT_EQ(open()->stringForKey("kept"), "old");
}

// How a test asks for everything still in memory after a failed write.
enum class Retry { kFlush, kFlushAsync, kStoreEnd };

TEST_F(UserDefaultsTest, AFailedWriteIsReportedAndTheNextFlushWritesEverythingAgain) {
  // Four steps with three ways to retry make twelve runs, each starting with the files of the run
  // before removed.
  const WriteStep steps[] = {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync,
                             WriteStep::kRename};
  for (const WriteStep step : steps) {
    for (const Retry retry : {Retry::kFlush, Retry::kFlushAsync, Retry::kStoreEnd}) {
      SCOPED_TRACE(::testing::Message()
                   << "step " << static_cast<int>(step) << ", retry " << static_cast<int>(retry));
      for (const auto& p : filesStartingWith("defaults.json")) std::filesystem::remove(p);
      // Written only when asked, so that the test decides when each write runs.
      auto d = std::make_unique<UserDefaults>(file(), -1);
      d->set("kept", "old");
      ASSERT_TRUE(d->flush());
      const std::string before = readFile(file());

      int tries = 0;
      // A step goes on when the hook returns 0 and fails with the returned error otherwise, which
      // lastWriteError() must then give back. Each failing write reaches the chosen step once, so
      // tries counts the writes attempted.
      d->setWriteFailureHookForTesting([&](WriteStep at) {
        if (at != step) return 0;
        ++tries;
        return ENOSPC;
      });
      d->set("kept", "new");
      EXPECT_FALSE(d->flush());
      EXPECT_FALSE(d->lastWriteSucceeded());
      EXPECT_EQ(d->lastWriteError(), ENOSPC);
      EXPECT_EQ(readFile(file()), before);
      EXPECT_TRUE(filesStartingWith("defaults.json.tmp-").empty());
      // The disk is still full: asked again with no new change, the store tries again and says
      // it failed.
      std::promise<bool> told;
      d->flushAsync([&](bool ok) { told.set_value(ok); });
      // Waits until the callback has run, so the plain int the hook counts up is read only after
      // that write is over.
      EXPECT_FALSE(told.get_future().get());
      EXPECT_EQ(tries, 2);

      // Space is back.
      d->setWriteFailureHookForTesting(nullptr);
      switch (retry) {
        case Retry::kFlush:
          EXPECT_TRUE(d->flush());
          break;
        case Retry::kFlushAsync: {
          std::promise<bool> written;
          d->flushAsync([&](bool ok) { written.set_value(ok); });
          EXPECT_TRUE(written.get_future().get());
          break;
        }
        case Retry::kStoreEnd:
          // Ending the store must write what the failed write left in memory. The pointer is null
          // afterwards, so the checks of the store's own state are skipped and the file alone
          // tells the result.
          d.reset();
          break;
      }
      if (d) {
        EXPECT_TRUE(d->lastWriteSucceeded());
        EXPECT_EQ(d->lastWriteError(), 0);
      }
      EXPECT_EQ(parseJson(readFile(file())), Value({{"kept", "new"}}));
      EXPECT_TRUE(filesStartingWith("defaults.json.tmp-").empty());
    }
  }
}

TEST_F(UserDefaultsTest, AStaleTemporaryFromADeadProcessIsIgnoredAndCleared) {
  open()->set("kept", "old");
  const auto stale = dir_ / "defaults.json.tmp-999999999-1";
  // This text does not parse, so "kept" could not read as "old" if the store took the temporary
  // for its file. Opening the store is enough to clear it; no write is asked for.
  writeFile(stale, R"({"kept":"half-writ)");
  auto d = open();
  EXPECT_EQ(d->stringForKey("kept"), "old");
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_P(GenerationTest, AnUnparsableFileIsKeptAsideReportedAndNeverOverwritten) {
  // Only one object alone in the file is accepted. The first text is cut short, the second is
  // empty, the next two are valid JSON that is not an object, and the last has text after a whole
  // object, whose "a" must not be read either.
  const std::string contents[] = {"{\"a\": 1,", "", "[1, 2]", "\"text\"", "{\"a\":1}garbage"};
  for (const auto& text : contents) {
    SCOPED_TRACE(text);
    for (const auto& p : filesStartingWith("defaults.json")) std::filesystem::remove(p);
    writeFile(file(), text);
    // Made before the store, because the damage is found and logged while the store is being
    // constructed.
    LogCapture capture;
    auto d = open();
    EXPECT_TRUE(capture.contains("[UserDefaults]"));
    EXPECT_FALSE(d->hasKey("a"));
    auto aside = filesStartingWith("defaults.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), text);

    d->set("fresh", true);
    ASSERT_TRUE(d->flush());
    EXPECT_TRUE(open()->boolForKey("fresh"));
    EXPECT_EQ(readFile(aside[0]), text);
  }
}

TEST_F(UserDefaultsTest, AFileNestedTooDeepIsKeptAsideAndTheNextWriteIsSmall) {
  // Written back with an indent per level, 50,000 levels would make a file of gigabytes.
  const std::size_t depth = 50'000;
  // The key "b" comes after the deep nesting, so its absence shows that nothing is taken from a
  // file refused for its depth.
  const std::string text =
      "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"b\":1}";
  writeFile(file(), text);
  LogCapture capture;
  auto d = open();
  EXPECT_TRUE(capture.contains("nested too deep"));
  EXPECT_FALSE(d->hasKey("b"));
  auto aside = filesStartingWith("defaults.json.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]).size(), text.size());
  d->set("fresh", true);
  ASSERT_TRUE(d->flush());
  EXPECT_LT(std::filesystem::file_size(file()), 100u);
}

TEST_P(GenerationTest, ASecondCorruptFileDoesNotReplaceTheFirst) {
  writeFile(file(), "first{");
  // Opening the store and letting it go at once is enough to move the damaged file aside. The
  // second one follows right after, so the two names must differ however close together they are
  // made.
  open();
  writeFile(file(), "second{");
  open();
  auto aside = filesStartingWith("defaults.json.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  // Compared as a set, because a directory lists its entries in no fixed order.
  std::set<std::string> kept{readFile(aside[0]), readFile(aside[1])};
  EXPECT_EQ(kept, (std::set<std::string>{"first{", "second{"}));
}

// A held write: the writer thread stops inside it until released, as a slow disk would hold it.
class HeldWrite {
 public:
  // The returned function points to this object, so no write may run it once the object is gone.
  std::function<bool()> hook() {
    return [this] {
      std::unique_lock lock(mutex_);
      ++entered_;
      changed_.notify_all();
      // Waiting gives up the mutex, which lets waitUntilEntered() and release() run while the
      // writer stands here.
      changed_.wait(lock, [&] { return released_; });
      return true;
    };
  }
  void waitUntilEntered(int count) {
    std::unique_lock lock(mutex_);
    // Counts every write that has reached the hook so far, so the call returns at once when that
    // happened before it.
    changed_.wait(lock, [&] { return entered_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    // Stays true from here on, so later writes pass the hook without stopping. The second write of
    // the burst test relies on this, as nobody releases it again.
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool released_ = false;
};

TEST_F(UserDefaultsTest, ChangesDoNotWaitForTheDiskAndABurstIsOneWrite) {
  // Written only when asked, so that nothing but the test decides when a write starts.
  UserDefaults d(file(), -1);
  HeldWrite held;
  d.setBeforeRenameHookForTesting(held.hook());
  d.set("first", 1);
  d.flushAsync();
  // Without this wait the burst could be in memory before the first write takes its contents, and
  // a single write would then cover everything instead of the two counted below.
  held.waitUntilEntered(1);
  // The disk is held; every change below returns all the same and waits for one write.
  for (int i = 0; i < 50; ++i) d.set("burst" + std::to_string(i), i);
  d.update("list", [](std::optional<Value>& v) { v = Value::array({1, 2}); });
  // The writer stands just before the rename and no file existed earlier, so the name is still
  // free.
  EXPECT_FALSE(std::filesystem::exists(file()));
  bool told = false;
  d.flushAsync([&](bool ok) { told = ok; });
  held.release();
  // told is a plain bool set by the callback, so it is read only after this flush, which comes
  // after the request that carries the callback.
  EXPECT_TRUE(d.flush());
  EXPECT_TRUE(told);
  EXPECT_EQ(d.writeCount(), 2u) << "the write in flight and one for everything after it";
  const auto onDisk = parseJson(readFile(file()));
  ASSERT_TRUE(onDisk);
  // The key "first", the 50 keys of the burst and "list" make 52.
  EXPECT_EQ(onDisk->size(), 52u);
  EXPECT_EQ((*onDisk)["burst49"], 49);
  EXPECT_EQ(d.flush(), true);
  EXPECT_EQ(d.writeCount(), 2u) << "nothing new, nothing written";
}

TEST_F(UserDefaultsTest, TheFileIsTheStoreAsOneIndentedObjectInInsertionOrder) {
  // The keys z, a, m are out of alphabetical order, so sorting them would show. The line break
  // inside the string and the empty object and array must also come out just as dumpJson writes
  // them.
  const Value expected = Value::parse(R"({"z":1,"a":{"inner":[1,"two\nlines",{}]},"m":[]})");
  {
    auto d = open();
    for (const auto& [key, value] : expected.items()) d->set(key, value);
  }
  EXPECT_EQ(readFile(file()), dumpJson(expected, 2) + "\n");
}

TEST_P(GenerationTest, ADamagedFileGivesWayToThePreviousGeneration) {
  {
    auto d = open();
    d->set("records", Value::array({1, 2, 3}));
    ASSERT_TRUE(d->flush());
    // Not flushed here: the end of the store writes it, and that second write makes the generation
    // without this key the previous one.
    d->set("connected", true);
  }
  // The generation the last write replaced stays beside the file.
  const auto previous = parseJson(readFile(dir_ / "defaults.json.prev"));
  ASSERT_TRUE(previous);
  EXPECT_FALSE(previous->contains("connected"));

  // Three bytes cut off its end: the file no longer parses.
  std::string text = readFile(file());
  text.resize(text.size() - 3);
  writeFile(file(), text);
  LogCapture capture;
  auto d = open();
  EXPECT_EQ(d->arrayForKey("records"), Value::array({1, 2, 3}));
  EXPECT_FALSE(d->hasKey("connected")) << "only the change of the damaged write is gone";
  EXPECT_TRUE(capture.contains("restored the previous generation"));
  auto aside = filesStartingWith("defaults.json.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]), text);
  // The restored generation is the file again.
  ASSERT_TRUE(d->flush());
  EXPECT_EQ(parseJson(readFile(file())), d->dictionaryRepresentation());
}

// Inode numbers are unique only within one device, so both are compared. A name that cannot be
// read gives false, so a missing file counts as a separate one.
bool oneFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino &&
         sa.st_dev == sb.st_dev;
}

// Three bytes cut off the file's end where it lies: every other name of the file sees it too.
void cutInPlace(const std::filesystem::path& file) {
  // The file must have at least three bytes: the size is unsigned, and a smaller one would wrap
  // round to a huge length.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
}

TEST_P(GenerationTest, AWriteThatFailsAtAnyStepLeavesBothGenerationsWholeAndApart) {
  struct Case {
    WriteStep step;
    bool written;  // whether the new file still reaches the disk
  };
  // A failure up to the rename loses the new file, and flush() says so. A failure in keeping the
  // previous generation does not stop the new file from landing, so flush() still succeeds.
  const Case cases[] = {{WriteStep::kCreate, false},      {WriteStep::kWrite, false},
                        {WriteStep::kSync, false},        {WriteStep::kRename, false},
                        {WriteStep::kLinkPrevious, true}, {WriteStep::kRotatePrevious, true},
                        {WriteStep::kCopyPrevious, true}};
  const auto previous = dir_ / "defaults.json.prev";
  for (const auto& c : cases) {
    // The copy is made only where the link cannot be.
    if (c.step == WriteStep::kCopyPrevious && !linksRefused()) continue;
    SCOPED_TRACE(static_cast<int>(c.step));
    for (const auto& p : filesStartingWith("defaults.json")) std::filesystem::remove(p);
    auto d = std::make_unique<UserDefaults>(file(), -1);
    d->set("records", Value::array({1, 2, 3}));
    // The first flush makes the file and the second turns it into the previous generation, so
    // below `first` holds generation 1 and `second` holds generation 2.
    for (const int generation : {1, 2}) {
      d->set("generation", generation);
      ASSERT_TRUE(d->flush());
    }
    const std::string first = readFile(previous);
    const std::string second = readFile(file());
    d->setWriteFailureHookForTesting([&](WriteStep step) { return step == c.step ? ENOSPC : 0; });
    d->set("generation", 3);
    EXPECT_EQ(d->flush(), c.written);
    EXPECT_TRUE(filesStartingWith("defaults.json.prev.tmp-").empty());
    EXPECT_TRUE(filesStartingWith("defaults.json.tmp-").empty());
    EXPECT_FALSE(oneFile(file(), previous)) << "the two generations are two files";
    // The previous generation stays at 1 in every case. Where the write lands without its
    // rotation, the file goes from 2 to 3 and generation 2 is the one given up.
    EXPECT_EQ(readFile(previous), first);
    EXPECT_EQ(readFile(file()) == second, !c.written);

    // The file damaged where it lies: the previous generation is still there to restore.
    cutInPlace(file());
    {
      auto reopened = open();
      // This store restores generation 1 over the damaged file, while the other store still has 3
      // in memory. Its block ends before the other one writes to the same path again.
      EXPECT_EQ(reopened->integerForKey("generation"), 1);
      EXPECT_EQ(reopened->arrayForKey("records"), Value::array({1, 2, 3}));
    }
    // Space is back: what the failed write held reaches the disk, and the rotation is as any.
    d->setWriteFailureHookForTesting(nullptr);
    ASSERT_TRUE(d->flush());
    d->set("generation", 4);
    ASSERT_TRUE(d->flush());
    // Where the write had landed, the flush above has nothing left to write, so the restored
    // generation 1 is still the file when 4 replaces it. Where it had failed, that flush writes 3,
    // which then becomes the previous one.
    EXPECT_EQ(parseJson(readFile(previous))->value("generation", 0), c.written ? 1 : 3);
    EXPECT_EQ(open()->integerForKey("generation"), 4);
    EXPECT_TRUE(filesStartingWith("defaults.json.prev.tmp-").empty());
  }
}

TEST_F(UserDefaultsTest, APreviousGenerationThatIsTheFileItselfIsReplacedAndNothingIsLeft) {
  auto d = std::make_unique<UserDefaults>(file(), -1);
  d->set("generation", 1);
  ASSERT_TRUE(d->flush());
  // Two names of one file, as one failed write of an earlier version left them.
  std::filesystem::remove(dir_ / "defaults.json.prev");
  std::filesystem::create_hard_link(file(), dir_ / "defaults.json.prev");
  d->set("generation", 2);
  ASSERT_TRUE(d->flush());
  // rename() does nothing when both names already belong to one file, and leaves the two in place.
  // A temporary linked to the file and renamed over such a previous generation would therefore
  // stay behind.
  EXPECT_TRUE(filesStartingWith("defaults.json.prev.tmp-").empty());
  EXPECT_FALSE(oneFile(file(), dir_ / "defaults.json.prev"));
  EXPECT_EQ(parseJson(readFile(dir_ / "defaults.json.prev"))->value("generation", 0), 1);
}

TEST_P(GenerationTest, ARecoveryStartWritesTheRestoredGenerationBeforeTheStoreIsUsed) {
  const std::string good = "{\n  \"records\": [1, 2, 3],\n  \"generation\": 1\n}\n";
  // The last three characters are the closing brace and the line breaks on both sides of it, so
  // the text ends right after "generation": 1 and does not parse.
  const std::string cut = good.substr(0, good.size() - 3);
  const std::string broken = "{\"records\": [1, 2";
  struct Case {
    const char* name;
    std::optional<std::string> current;   // defaults.json, when there is one
    std::optional<std::string> previous;  // defaults.json.prev, when there is one
    const char* logged;
    bool restored;
  };
  const Case cases[] = {
      {"damaged", cut, good, "does not parse; kept as", true},
      {"missing", std::nullopt, good, "is missing; restored the previous generation", true},
      {"missing, previous damaged", std::nullopt, broken,
       "is missing; " /* then the previous generation's fate */, false},
      {"both damaged", cut, broken, "no earlier generation parses", false},
  };
  const auto previous = dir_ / "defaults.json.prev";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& p : filesStartingWith("defaults.json")) std::filesystem::remove(p);
    if (c.current) writeFile(file(), *c.current);
    if (c.previous) writeFile(previous, *c.previous);
    LogCapture capture;
    // With -1 nothing is written later on its own, so the files compared below are what the
    // constructor itself left.
    auto d = std::make_unique<UserDefaults>(file(), -1);
    EXPECT_TRUE(capture.contains(c.logged));
    // Before any write of the store: what a kill here leaves.
    if (c.restored) {
      EXPECT_EQ(readFile(file()), good) << "the restored generation is the file, whole";
      EXPECT_EQ(readFile(previous), good);
      EXPECT_EQ(d->integerForKey("generation"), 1);
    } else {
      EXPECT_FALSE(d->hasKey("records"));
    }
    if (c.current) {
      const auto aside = filesStartingWith("defaults.json.corrupt-");
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(readFile(aside[0]), *c.current);
    }
    // A previous generation that does not parse is never replaced by a fresh start's writes.
    for (int i = 0; i < 2; ++i) {
      d->set("fresh", i);
      ASSERT_TRUE(d->flush());
    }
    if (!c.restored) {
      const auto kept = filesStartingWith("defaults.json.prev.corrupt-");
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readFile(kept[0]), *c.previous);
    }
  }
}

TEST_P(GenerationTest, ARestoreThatCannotBeWrittenKeepsBothGenerationsUntilAWriteSucceeds) {
  {
    auto d = open();
    d->set("records", Value::array({1, 2, 3}));
    ASSERT_TRUE(d->flush());
    d->set("connected", true);
  }
  const std::string restoredText = readFile(dir_ / "defaults.json.prev");
  cutInPlace(file());
  const std::string damaged = readFile(file());
  // The test changes this while the store's writes may read it from another thread. It is declared
  // before the store, so it is still there for a write made when the store ends.
  std::atomic<bool> full{true};
  // The hook goes in through the constructor because the restored generation is written there,
  // before a setter could be called.
  UserDefaults d(file(), -1,
                 [&](WriteStep step) { return full && step == WriteStep::kCreate ? ENOSPC : 0; });
  // The restored values are served from memory even though they could not be written, and the
  // failure is reported as that of any other write.
  EXPECT_EQ(d.arrayForKey("records"), Value::array({1, 2, 3}));
  EXPECT_FALSE(d.lastWriteSucceeded());
  EXPECT_EQ(d.lastWriteError(), ENOSPC);
  EXPECT_EQ(readFile(file()), damaged);
  EXPECT_FALSE(d.flush()) << "the disk is still full";
  EXPECT_EQ(readFile(dir_ / "defaults.json.prev"), restoredText);

  full = false;
  ASSERT_TRUE(d.flush());
  EXPECT_EQ(parseJson(readFile(file())), d.dictionaryRepresentation());
  EXPECT_EQ(readFile(dir_ / "defaults.json.prev"), restoredText)
      << "the damaged file never becomes the previous generation";
}

TEST_P(GenerationTest, AFileThatIsNotARegularFileIsSetAsideAndThePreviousOneRestored) {
  struct Case {
    const char* reason;
    std::function<void(const std::filesystem::path&)> make;
  };
  // Reading the first two would not come to an end: opening a FIFO waits for a writer, and
  // /dev/zero has no last byte. The store therefore has to judge what kind of file it has before
  // it reads it.
  const Case cases[] = {
      {"is a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"is a symbolic link",
       [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"is a directory", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"is larger than 268435456 bytes",
       [](const auto& p) {
         // Resizing needs an existing file, so a small one is written first. 256 << 20 is
         // 268435456, the limit in the expected message, and one byte more goes over it.
         writeFile(p, "{}");
         std::filesystem::resize_file(p, (std::uintmax_t{256} << 20) + 1);
       }},
  };
  const std::string good = "{\n  \"records\": [1, 2, 3]\n}\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    for (const auto& p : filesStartingWith("defaults.json")) std::filesystem::remove_all(p);
    writeFile(dir_ / "defaults.json.prev", good);
    c.make(file());
    LogCapture capture;
    auto d = open();
    EXPECT_TRUE(capture.contains(std::string("defaults.json ") + c.reason + "; kept as"));
    EXPECT_EQ(d->arrayForKey("records"), Value::array({1, 2, 3}));
    // symlink_status does not follow links, so a symbolic link left under the name would fail here
    // even if it led to a regular file.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file())));
    EXPECT_EQ(readFile(file()), good);
    EXPECT_EQ(filesStartingWith("defaults.json.corrupt-").size(), 1u);
  }
}

TEST_P(GenerationTest, WithNoGenerationThatParsesTheStoreStartsEmptyAndSaysSo) {
  writeFile(file(), "{\"a\": 1");
  writeFile(dir_ / "defaults.json.prev", "{\"a\": ");
  LogCapture capture;
  auto d = open();
  EXPECT_FALSE(d->hasKey("a"));
  EXPECT_TRUE(capture.contains("no earlier generation parses, starting with empty settings"));
}

TEST_F(UserDefaultsTest, ATransactionAndAnUpdateInItSeeEachOther) {
  auto d = open();
  // The update and the inner transaction run on the thread that is already in a transaction, so
  // the store must let that thread in again or this would hang. "a" is set to 1, the update makes
  // it 2, and the inner transaction reads that 2 into "b".
  d->transaction([&] {
    d->set("a", 1);
    d->update("a", [](std::optional<Value>& v) { v = v->get<int>() + 1; });
    d->transaction([&] { d->set("b", d->integerForKey("a")); });
  });
  ASSERT_TRUE(d->flush());
  EXPECT_EQ(open()->integerForKey("b"), 2);
}

TEST(UserDefaultsStandard, LivesInTheDataDirectoryAndResets) {
  TempDir home;
  ScopedEnv env("TAVRILLON_HOME", home.path().c_str());
  // Drops a shared store that an earlier test may have made for another directory, so the next
  // call makes one from the variable set above.
  UserDefaults::resetStandard();
  auto first = UserDefaults::standard();
  EXPECT_EQ(first->path(), home / "defaults.json");
  EXPECT_EQ(UserDefaults::standard(), first);
  first->set("seen", true);
  UserDefaults::resetStandard();
  auto second = UserDefaults::standard();
  EXPECT_NE(second, first);
  // The test never flushed this value, so it must have reached the disk by the time the second
  // store read the file.
  EXPECT_TRUE(second->boolForKey("seen"));
  // Leaves no shared store on this temporary directory for the tests that follow.
  UserDefaults::resetStandard();
}

}  // namespace
}  // namespace core
