// The large values of the settings store in files of their own: written only when they change,
// landing with the rest of a write or not at all, read back as they were, and set aside with
// the previous generation restored when one is damaged or missing.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "tests/platform/core/temp_dir.h"

namespace core {
namespace {

using core::testing::readFile;
using core::testing::TempDir;
using core::testing::writeFile;

namespace fs = std::filesystem;

// A list of records as the record lists hold them, over the size that gets a file of its own.
Value recordList(int count, int tag) {
  Value list = Value::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"qxs_record_id", "id-" + std::to_string(tag) + "-" + std::to_string(i)},
                    {"qxs_time", 1700000000 + i},
                    {"qxs_value", 60.5 + tag}});
  return list;
}

std::uint64_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class ValueFilesTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "defaults.json"; }
  fs::path previous() const { return dir_ / "defaults.json.prev"; }
  std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(file(), -1); }

  // The value files beside the store (not those kept aside), by name.
  std::vector<std::string> valueFiles() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("defaults.json.value-") && name.ends_with(".json"))
        found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<fs::path> keptAside() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos)
        found.push_back(e.path());
    return found;
  }
  // The value file the small file `small` names for `key`.
  std::string namedFor(const fs::path& small, const std::string& key) const {
    const auto object = parseJson(readFile(small));
    if (!object || !object->contains(key) || !(*object)[key].is_object()) return "";
    return (*object)[key].value("$file", "");
  }

  // Two generations, each with records of its own: the file names `second`'s list, the previous
  // generation `first`'s; `shared` is the same in both.
  void twoGenerations() {
    auto d = open();
    d->set("shared", recordList(100, 9));
    d->set("records", recordList(100, 1));
    d->set("count", 1);
    ASSERT_TRUE(d->flush());
    d->set("records", recordList(100, 2));
    d->set("count", 2);
    ASSERT_TRUE(d->flush());
  }

  TempDir dir_;
};

TEST_F(ValueFilesTest, ALargeValueIsWrittenOnlyWhenItChanges) {
  auto d = open();
  d->set("records", recordList(300, 1));
  d->set("count", 1);
  ASSERT_TRUE(d->flush());
  EXPECT_LT(fs::file_size(file()), 4096u) << "the small file holds no record";
  ASSERT_EQ(valueFiles().size(), 1u);
  const std::string held = valueFiles()[0];
  EXPECT_EQ(namedFor(file(), "records"), held);
  const auto node = inode(dir_ / held);

  // Small changes write the small file alone; the records stay in the file that holds them.
  for (int count = 2; count <= 4; ++count) {
    d->set("count", count);
    ASSERT_TRUE(d->flush());
  }
  EXPECT_EQ(valueFiles(), std::vector<std::string>{held});
  EXPECT_EQ(inode(dir_ / held), node);
  EXPECT_EQ(namedFor(previous(), "records"), held);

  // A change of the list writes it anew; the one before stays as long as the previous
  // generation names it.
  d->update("records", [](std::optional<Value>& v) { v->push_back({{"qxs_record_id", "new"}}); });
  ASSERT_TRUE(d->flush());
  const std::string changed = namedFor(file(), "records");
  EXPECT_NE(changed, held);
  EXPECT_EQ(valueFiles(), (std::vector<std::string>{held, changed}));
  d->set("count", 5);
  ASSERT_TRUE(d->flush());
  EXPECT_EQ(valueFiles(), std::vector<std::string>{changed}) << "no generation names it now";
  EXPECT_TRUE(open()->arrayForKey("records") == d->arrayForKey("records"));
}

TEST_F(ValueFilesTest, EveryKeyReadsBackAsItWasInItsOrder) {
  Data blob(6000);
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 7);
  Value big = Value::object();
  for (int i = 0; i < 200; ++i) big["k" + std::to_string(i)] = i + 0.5;
  const std::vector<std::pair<std::string, Value>> stored = {
      {"first", 1},
      {"records", recordList(100, 1)},
      {"blob", toValue(blob)},
      {"when", toValue(Date{1700000000.25})},
      {"dictionary", big},
      // A value that reads as what the file holds in a large value's place.
      {"lookalike", Value{{"$file", "defaults.json.value-1-1.json"}, {"$bytes", 3}}},
      {"double", 4.0},
      {"empty", Value::array()},
  };
  {
    auto d = open();
    for (const auto& [key, value] : stored) d->set(key, value);
    ASSERT_TRUE(d->flush());
  }
  Value expected = Value::object();
  for (const auto& [key, value] : stored) expected[key] = value;
  for (int reopen = 0; reopen < 2; ++reopen) {
    auto d = open();
    const Value all = d->dictionaryRepresentation();
    EXPECT_TRUE(all.dump() == expected.dump()) << "kinds and order as stored";
    EXPECT_EQ(d->dataForKey("blob"), blob);
    EXPECT_TRUE(d->objectForKey("double")->is_number_float());
    EXPECT_TRUE(UserDefaults::readFile(file()) == expected);
    d->set("first", 1);  // a write that keeps every large value where it is
    ASSERT_TRUE(d->flush());
  }
}

// A file of the version that held everything in it reads as ever; its first write moves the
// large values out, and the previous generation is the old file whole.
TEST_F(ValueFilesTest, AOneFileStoreIsReadAsItIsAndMovedOutByItsFirstWrite) {
  Value old = {{"qxs_coldCount", 3}, {"records", recordList(200, 1)}, {"flag", true}};
  writeFile(file(), dumpJson(old, 2) + "\n");
  auto d = open();
  EXPECT_TRUE(d->dictionaryRepresentation() == old);
  d->set("qxs_coldCount", 4);
  ASSERT_TRUE(d->flush());
  EXPECT_LT(fs::file_size(file()), 4096u);
  EXPECT_EQ(valueFiles().size(), 1u);
  EXPECT_TRUE(parseJson(readFile(previous())) == old);
  old["qxs_coldCount"] = 4;
  EXPECT_TRUE(open()->dictionaryRepresentation().dump() == old.dump());
}

// A write that fails at any step of its value files (or kills the program there) lands nothing
// of itself, leaves no value file behind, and a later one writes everything.
TEST_F(ValueFilesTest, AWriteThatFailsAtAValueFileLandsNoneOfItsChanges) {
  const WriteStep steps[] = {WriteStep::kCreateValue, WriteStep::kWriteValue, WriteStep::kSyncValue,
                             WriteStep::kSyncDirectory};
  for (const auto step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    twoGenerations();
    const std::string current = readFile(file());
    const std::string earlier = readFile(previous());
    const auto files = valueFiles();
    auto d = open();
    // The second value file of the write fails: the first is written and must go again.
    int seen = 0;
    d->setWriteFailureHookForTesting([&](WriteStep s) {
      return s == step && ++seen == (step == WriteStep::kSyncDirectory ? 1 : 2) ? ENOSPC : 0;
    });
    d->transaction([&] {
      d->set("records", recordList(100, 3));
      d->set("shared", recordList(100, 4));
      d->set("count", 3);
    });
    EXPECT_FALSE(d->flush());
    EXPECT_EQ(d->lastWriteError(), ENOSPC);
    EXPECT_EQ(readFile(file()), current);
    EXPECT_EQ(readFile(previous()), earlier);
    EXPECT_EQ(valueFiles(), files);
    {
      auto reopened = open();
      EXPECT_EQ(reopened->integerForKey("count"), 2);
      EXPECT_TRUE(reopened->arrayForKey("records") == recordList(100, 2));
      EXPECT_TRUE(reopened->arrayForKey("shared") == recordList(100, 9));
    }
    d->setWriteFailureHookForTesting(nullptr);
    ASSERT_TRUE(d->flush());
    auto reopened = open();
    EXPECT_EQ(reopened->integerForKey("count"), 3);
    EXPECT_TRUE(reopened->arrayForKey("records") == recordList(100, 3));
    EXPECT_TRUE(reopened->arrayForKey("shared") == recordList(100, 4));
  }
}

// A write whose small file fails after its value files are in place leaves none of them.
TEST_F(ValueFilesTest, AWriteThatFailsAtItsFileLeavesNoValueFile) {
  twoGenerations();
  const auto files = valueFiles();
  auto d = open();
  d->setWriteFailureHookForTesting([](WriteStep s) { return s == WriteStep::kRename ? EIO : 0; });
  d->set("records", recordList(100, 3));
  EXPECT_FALSE(d->flush());
  EXPECT_EQ(valueFiles(), files);
  EXPECT_TRUE(open()->arrayForKey("records") == recordList(100, 2));
}

// Value files no generation names (a kill between a value file and its file, or before an old
// one was removed) go at the next start; those kept aside and named ones stay.
TEST_F(ValueFilesTest, ValueFilesNoGenerationNamesGoAtTheNextStart) {
  twoGenerations();
  {
    auto d = open();
    // The removal of the one no generation names any more fails.
    d->setWriteFailureHookForTesting(
        [](WriteStep s) { return s == WriteStep::kRemoveValue ? EIO : 0; });
    d->set("records", recordList(100, 5));
    ASSERT_TRUE(d->flush());
    d->set("count", 9);
    ASSERT_TRUE(d->flush());
  }
  EXPECT_EQ(valueFiles().size(), 4u) << "two of the lists and the shared one, one left behind";
  writeFile(dir_ / "defaults.json.value-999-1.json", "[1, 2");
  writeFile(dir_ / "defaults.json.value-3-1.json.corrupt-1700000000", "kept");
  auto d = open();
  std::vector<std::string> named = {namedFor(file(), "records"), namedFor(file(), "shared")};
  named.push_back(namedFor(previous(), "records"));
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  EXPECT_EQ(valueFiles(), named);
  EXPECT_TRUE(fs::exists(dir_ / "defaults.json.value-3-1.json.corrupt-1700000000"));
  // A new generation takes a name never used before.
  d->set("records", recordList(100, 6));
  ASSERT_TRUE(d->flush());
  EXPECT_TRUE(namedFor(file(), "records").starts_with("defaults.json.value-1000-"))
      << namedFor(file(), "records");
}

TEST_F(ValueFilesTest, ADamagedOrMissingValueFileGivesWayToThePreviousGeneration) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* logged;
    bool keptAside;
  };
  const Case cases[] = {
      {"cut by 3 bytes", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 3); },
       "holds", true},
      {"missing", [](const fs::path& p) { fs::remove(p); }, "is missing", false},
      {"a directory",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "is a directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    twoGenerations();
    const std::string damaged = namedFor(file(), "records");
    ASSERT_FALSE(damaged.empty());
    c.damage(dir_ / damaged);
    LogCapture log;
    auto d = open();
    EXPECT_TRUE(d->arrayForKey("records") == recordList(100, 1));
    EXPECT_TRUE(d->arrayForKey("shared") == recordList(100, 9));
    EXPECT_EQ(d->integerForKey("count"), 1);
    EXPECT_TRUE(log.contains("names " + damaged + " for records, which " + c.logged))
        << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("restored the previous generation"));
    const auto aside = keptAside();
    const auto asideNamed = [&](const std::string& prefix) {
      return std::count_if(aside.begin(), aside.end(), [&](const fs::path& p) {
        return p.filename().string().starts_with(prefix + ".corrupt-");
      });
    };
    EXPECT_EQ(asideNamed("defaults.json"), 1);
    EXPECT_EQ(asideNamed(damaged), c.keptAside ? 1 : 0);
    // The restored generation is whole on disk before the store is used.
    EXPECT_TRUE(UserDefaults::readFile(file()) == d->dictionaryRepresentation());
    d->set("count", 7);
    ASSERT_TRUE(d->flush());
    EXPECT_TRUE(open()->arrayForKey("records") == recordList(100, 1));
  }
}

// A start only looks at a value file (there, of its size); the value is read once it is asked
// for, and what a launch never asks for it never reads.
TEST_F(ValueFilesTest, ALargeValueIsReadWhenItIsFirstAskedFor) {
  twoGenerations();
  auto d = open();
  EXPECT_EQ(d->integerForKey("count"), 2);
  // Of the same size: the list of the first generation where the second one's was.
  const fs::path held = dir_ / namedFor(file(), "records");
  const std::string first = readFile(dir_ / namedFor(previous(), "records"));
  ASSERT_EQ(first.size(), fs::file_size(held));
  writeFile(held, first);
  EXPECT_TRUE(d->arrayForKey("records") == recordList(100, 1));
}

// A value file damaged in place (of its size still) is found once its value is read: it is kept
// aside with a log line, and the key takes its value in the previous generation, or goes where no
// earlier generation holds another file of it; every other key is as it was.
TEST_F(ValueFilesTest, AValueFileDamagedInPlaceGivesWayToThePreviousGenerationsValue) {
  struct Case {
    const char* key;
    const char* logged;
    std::optional<Value> read;
  };
  const Case cases[] = {
      {"records", "read the previous generation's value from", recordList(100, 1)},
      {"shared", "no earlier generation holds shared, which is dropped", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    twoGenerations();
    const std::string damaged = namedFor(file(), c.key);
    writeFile(dir_ / damaged, std::string(fs::file_size(dir_ / damaged), '{'));
    LogCapture log;
    {
      auto d = open();
      EXPECT_EQ(d->integerForKey("count"), 2) << "the generation stays";
      EXPECT_TRUE(d->objectForKey(c.key) == c.read);
      EXPECT_TRUE(log.contains("names " + damaged + " for " + std::string(c.key) +
                               ", which does not parse; kept as"))
          << ::testing::PrintToString(log.lines());
      EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
      ASSERT_TRUE(d->flush()) << "what was read instead is written";
    }
    auto d = open();
    EXPECT_TRUE(d->objectForKey(c.key) == c.read);
    EXPECT_NE(namedFor(file(), c.key), damaged);
    const auto aside = keptAside();
    EXPECT_EQ(std::count_if(aside.begin(), aside.end(),
                            [&](const fs::path& p) {
                              return p.filename().string().starts_with(damaged + ".corrupt-");
                            }),
              1);
  }
}

// The list both generations share is the one damaged: neither generation is whole, and the
// store starts empty with every file it had kept aside.
TEST_F(ValueFilesTest, ADamagedFileBothGenerationsNameStartsEmptyWithEverythingKeptAside) {
  twoGenerations();
  const std::string shared = namedFor(file(), "shared");
  ASSERT_EQ(shared, namedFor(previous(), "shared"));
  fs::resize_file(dir_ / shared, fs::file_size(dir_ / shared) - 3);
  LogCapture log;
  auto d = open();
  EXPECT_FALSE(d->hasKey("records"));
  EXPECT_TRUE(log.contains("no earlier generation parses, starting with empty settings"));
  // Both small files, both record lists and the shared list twice.
  EXPECT_EQ(keptAside().size(), 6u) << ::testing::PrintToString(keptAside());
}

}  // namespace
}  // namespace core
