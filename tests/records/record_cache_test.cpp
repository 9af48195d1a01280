/*
 * Checks how health records are saved as lists in UserDefaults, one list per kind under its own
 * key, and read back. Appends go to the end of a list and reads turn it round, so the stored order
 * is oldest first and the order read is newest first. Deleting a record and fetching its readings
 * both find the stored element by its id or, without one, by its second and its place among such
 * elements. The later tests start from stored data of other shapes and types, and check what is
 * read, kept aside and logged.
 */
#include "records/record_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "records/record_fields.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using core::Value;
using records::RecordCache;
using Type = Tavrillon_HealthResultType;

// The tests hold both the cache and the UserDefaults under it, so they can compare what the cache
// returns with what is stored, or store a list the cache would not write. The directory is
// declared first: its path is needed to build defaults_, and members are destroyed in reverse
// order, so it outlives the other two.
class RecordCacheTest : public ::testing::Test {
 protected:
  RecordCacheTest()
      : defaults_(std::make_shared<core::UserDefaults>(dir_ / "defaults.json")),
        cache_(defaults_) {}

  // Delete calls pass a bpm of 0, which no stored record here has, so a match cannot come from the
  // value.
  static Tavrillon_HeartModel_QX heart(const std::string& id, std::int64_t time, int bpm) {
    Tavrillon_HeartModel_QX r;
    r.qxs_record_id = id;
    r.qxs_time = time;
    r.qxs_heart_value = bpm;
    return r;
  }
  static Tavrillon_BMIModel_QX bmi(std::int64_t time, double weight) {
    Tavrillon_BMIModel_QX r;
    r.qxs_time = time;
    r.qxs_weight = weight;
    return r;
  }

  // Reads the list past the cache, in stored order. value() throws if the key holds no array,
  // which fails the test. The list is put in a local first, since a range-for over part of a
  // temporary may outlive it.
  std::vector<int> storedHeartValues() const {
    std::vector<int> values;
    const Value stored = defaults_->arrayForKey(RecordCache::heartKey()).value();
    for (const auto& e : stored) {
      values.push_back(e["qxs_heart_value"].get<int>());
    }
    return values;
  }
  std::vector<double> storedWeights() const {
    std::vector<double> weights;
    const Value stored = defaults_->arrayForKey(RecordCache::bmiKey()).value();
    for (const auto& e : stored) {
      weights.push_back(e["qxs_weight"].get<double>());
    }
    return weights;
  }

  core::testing::TempDir dir_;
  std::shared_ptr<core::UserDefaults> defaults_;
  RecordCache cache_;
};

TEST_F(RecordCacheTest, NothingStoredReadsAsEmptyLists) {
  EXPECT_TRUE(cache_.heartRecords().empty());
  EXPECT_TRUE(cache_.pressureRecords().empty());
  EXPECT_TRUE(cache_.sugarRecords().empty());
  EXPECT_TRUE(cache_.bmiRecords().empty());
}

TEST_F(RecordCacheTest, AppendsAreStoredOldestFirstAndReadNewestFirst) {
  cache_.append(heart("A", 100, 61));
  EXPECT_EQ(defaults_->arrayForKey(RecordCache::heartKey())->size(), 1u);
  cache_.append(heart("B", 200, 62));
  cache_.append(heart("C", 300, 63));

  EXPECT_EQ(storedHeartValues(), (std::vector<int>{61, 62, 63}));
  std::vector<std::string> ids;
  for (const auto& r : cache_.heartRecords()) ids.push_back(r->qxs_record_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"C", "B", "A"}));
  // Each kind keeps its own list under its own key.
  cache_.append(Tavrillon_SugarModel_QX());
  EXPECT_EQ(cache_.sugarRecords().size(), 1u);
  EXPECT_EQ(cache_.heartRecords().size(), 3u);
  // The key is written out here, so a changed name, under which saved records would no longer be
  // found, fails the test.
  EXPECT_TRUE(defaults_->hasKey("qxs_myCache_sugar_json"));
}

// The record passed in is only a search pattern. With the id B its time 999 is ignored and the
// older of the two B records, 62, goes.
TEST_F(RecordCacheTest, DeleteByIdRemovesTheFirstMatchOnlyAndIgnoresTime) {
  cache_.append(heart("A", 100, 61));
  cache_.append(heart("B", 100, 62));
  cache_.append(heart("B", 300, 63));

  // Same time as "A", unknown identity: nothing goes.
  cache_.deleteRecord(heart("Z", 100, 0), Type::heart);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{61, 62, 63}));

  cache_.deleteRecord(heart("B", 999, 0), Type::heart);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{61, 63}));
  // The heart-age history shows the same list.
  cache_.deleteRecord(heart("A", 0, 0), Type::heartAge);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{63}));
}

// Both 70 and 71 match second 700; without a place given the search takes the first in stored
// order, so 70 goes and 71 stays.
TEST_F(RecordCacheTest, DeleteWithAnEmptyIdMatchesTheOldestElementOfTheSameSecond) {
  cache_.append(bmi(500, 60));
  cache_.append(bmi(700, 70));
  cache_.append(bmi(700, 71));  // saved within the same second

  cache_.deleteRecord(bmi(700, 0), Type::bmi);
  EXPECT_EQ(storedWeights(), (std::vector<double>{60, 71}));
  cache_.deleteRecord(bmi(701, 0), Type::bmi);
  EXPECT_EQ(storedWeights(), (std::vector<double>{60, 71}));
}

TEST_F(RecordCacheTest, OfRecordsOfOneSecondWithoutAnIdTheOneAtTheGivenPlaceGoes) {
  cache_.append(heart("", 700, 60));
  cache_.append(heart("A", 700, 61));  // of the same second, but a record of its own
  cache_.append(heart("", 700, 62));
  cache_.append(heart("", 700, 63));

  // The place counts from 0 among the matches only: 60, 62 and 63 have no id, so place 1 is 62,
  // and A between them is not counted.
  cache_.deleteRecord(heart("", 700, 0), Type::heart, 1);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{60, 61, 63}));
  // Past the last match: nothing goes.
  cache_.deleteRecord(heart("", 700, 0), Type::heart, 2);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{60, 61, 63}));
  cache_.deleteRecord(heart("", 700, 0), Type::heart, 1);
  cache_.deleteRecord(heart("", 700, 0), Type::heart);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{61}));
  cache_.deleteRecord(heart("", 700, 0), Type::heart);
  EXPECT_EQ(storedHeartValues(), (std::vector<int>{61}));
}

TEST_F(RecordCacheTest, DeleteByTimeReadsTheStoredNumberAndSkipsWhatCannotMatch) {
  defaults_->set(RecordCache::bmiKey(),
                 Value::array({
                     Value::object(),                             // never matches
                     "not a record",                              // kept as it is
                     {{"qxs_time", "700"}},                       // a string is no time
                     {{"qxs_time", 1e300}},                       // no integer at all
                     {{"qxs_time", 700.9}, {"qxs_weight", 1.0}},  // integer value 700
                     {{"qxs_time", 700}, {"qxs_weight", 2.0}},
                 }));
  cache_.deleteRecord(bmi(700, 0), Type::bmi);
  // 700.9 is cut to 700 and comes before the exact 700, so it is the one removed. Five of six
  // elements remain, and the exact 700 with weight 2.0 moves to index 4.
  const Value left = *defaults_->arrayForKey(RecordCache::bmiKey());
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left[1], "not a record");
  EXPECT_EQ(left[4]["qxs_weight"], 2.0);

  // An element without an identity can go only through a record without one.
  defaults_->set(RecordCache::heartKey(), Value::array({{{"qxs_time", 100}}}));
  cache_.deleteRecord(heart("A", 100, 0), Type::heart);
  EXPECT_EQ(defaults_->arrayForKey(RecordCache::heartKey())->size(), 1u);
  cache_.deleteRecord(heart("", 100, 0), Type::heart);
  EXPECT_EQ(defaults_->arrayForKey(RecordCache::heartKey())->size(), 0u);
}

TEST_F(RecordCacheTest, StressAndHrvHistoriesDeleteNothing) {
  cache_.append(heart("A", 100, 61));
  const Value before = defaults_->dictionaryRepresentation();
  cache_.deleteRecord(heart("A", 100, 0), Type::stress);
  cache_.deleteRecord(heart("A", 100, 0), Type::hrv);
  EXPECT_EQ(defaults_->dictionaryRepresentation(), before);
}

TEST_F(RecordCacheTest, DeletingByTypeTouchesOnlyThatKindsList) {
  Tavrillon_PressureModel_QX pressure;
  pressure.qxs_record_id = "X";
  Tavrillon_SugarModel_QX sugar;
  sugar.qxs_record_id = "X";
  cache_.append(pressure);
  cache_.append(sugar);
  cache_.append(heart("X", 1, 60));

  cache_.deleteRecord(sugar, Type::sugar);
  EXPECT_TRUE(cache_.sugarRecords().empty());
  EXPECT_EQ(cache_.pressureRecords().size(), 1u);
  EXPECT_EQ(cache_.heartRecords().size(), 1u);
  // The type picks the list, not the class of the record passed in: a sugar record with the id X
  // removes the pressure record with that id.
  cache_.deleteRecord(sugar, Type::pressure);
  EXPECT_TRUE(cache_.pressureRecords().empty());
}

TEST_F(RecordCacheTest, OneMalformedElementIsSkippedAloneWhenReading) {
  Value list = Value::array();
  list.push_back(heart("A", 100, 61).toDictionary());
  list.push_back("garbage");
  list.push_back(Value::array({1, 2}));
  list.push_back(Value());
  list.push_back({{"qxs_heart_value", "72"}, {"qxs_record_id", "C"}});  // mistyped value
  defaults_->set(RecordCache::heartKey(), list);

  const auto records = cache_.heartRecords();
  // Three of the five elements are not objects and are passed over. The last one is an object with
  // a string as bpm, so it still counts as a record, and only that field falls back to 0.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->qxs_record_id, "C");
  EXPECT_EQ(records[0]->qxs_heart_value, 0);
  EXPECT_EQ(records[1]->qxs_record_id, "A");
  EXPECT_EQ(records[1]->qxs_heart_value, 61);
}

TEST_F(RecordCacheTest, ChosenFieldsOfTheStoredRecordsReadAsTheirMappingReadsThem) {
  Value list = Value::array();
  auto full = heart("A", 100, 61);
  full.qxs_heart_values = {60, 62};
  full.qxs_hrv_value = 33;
  list.push_back(full.toDictionary());
  list.push_back("garbage");
  // Mistyped and missing fields: what mapping makes of them.
  list.push_back({{"qxs_heart_value", 72.5}, {"qxs_time", "200"}, {"qxs_record_id", "C"}});
  list.push_back({{"qxs_heart_value", 90}, {"qxs_time", 300.0}});
  defaults_->set(RecordCache::heartKey(), list);

  std::vector<std::pair<Tavrillon_HeartModel_QX, Tavrillon_HeartModel_QX>> read;
  // For each stored record one object reads two chosen fields and the other maps everything. The
  // two must agree on the chosen fields, while the rest of the first object stays at its defaults.
  cache_.forEachStored(RecordCache::heartKey(), [&](const Value& stored) {
    Tavrillon_HeartModel_QX chosen, mapped;
    // A start value of 5 makes it visible when a time is not taken over: the second record's time
    // is the string 200, and both objects still hold 5 at the end.
    chosen.qxs_time = mapped.qxs_time = 5;
    chosen.mappingFields(stored, {&chosen.qxs_time, &chosen.qxs_heart_value});
    mapped.mapping(stored);
    read.emplace_back(chosen, mapped);
  });
  ASSERT_EQ(read.size(), 3u);  // oldest first, the element that is no record passed over
  for (const auto& [chosen, mapped] : read) {
    EXPECT_EQ(chosen.qxs_time, mapped.qxs_time);
    EXPECT_EQ(chosen.qxs_heart_value, mapped.qxs_heart_value);
    EXPECT_TRUE(chosen.qxs_record_id.empty());
    EXPECT_TRUE(chosen.qxs_heart_values.empty());
    EXPECT_EQ(chosen.qxs_hrv_value, 0);
  }
  EXPECT_EQ(read[0].first.qxs_heart_value, 61);
  EXPECT_EQ(read[0].first.qxs_time, 100);
  EXPECT_EQ(read[1].first.qxs_time, 5);
}

// The challenge mark is read only when chosen; otherwise it keeps what the record held.
TEST_F(RecordCacheTest, TheChallengeMarkOfAStoredRecordIsReadWhenChosen) {
  auto marked = heart("A", 100, 61);
  marked.qxs_isScoreReading = true;
  const Value stored = marked.toDictionary();
  // The stored mark is true, so a record that still holds false shows that the field was not read.
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    Tavrillon_HeartModel_QX r;
    if (chosen)
      r.mappingFields(stored, {&r.qxs_time, &r.qxs_isScoreReading});
    else
      r.mappingFields(stored, {&r.qxs_time});
    EXPECT_EQ(r.qxs_isScoreReading, chosen);
    EXPECT_EQ(r.qxs_time, 100);
  }
}

TEST_F(RecordCacheTest, HeartRecordsReadWithoutReadingsGetThemFromTheirOwnStoredRecord) {
  // Two records without an id in one second, told apart by their place, and one with an id.
  auto first = heart("", 100, 61), second = heart("", 100, 72), third = heart("C", 200, 80);
  first.qxs_heart_values = {60, 61};
  first.qxs_heart_times = {810.0, 790.5};
  second.qxs_heart_values = {70, 71, 72};
  second.qxs_heart_times = {800.0};
  third.qxs_heart_values = {80};
  third.qxs_hrv_value = 41;
  third.qxs_state = Tavrillon_StatusModel_HealthType_QX::Exercise;
  for (const auto* r : {&first, &second, &third}) cache_.append(*r);

  const auto full = cache_.heartRecords();
  const auto light = cache_.heartRecordsWithoutReadings();
  ASSERT_EQ(light.size(), full.size());
  for (std::size_t i = 0; i < light.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(light[i]->qxs_heart_values.empty());
    EXPECT_TRUE(light[i]->qxs_heart_times.empty());
    Value expected = full[i]->toDictionary();
    expected["qxs_heart_values"] = Value::array();
    expected["qxs_heart_times"] = Value::array();
    EXPECT_EQ(light[i]->toDictionary(), expected);
  }

  // Newest first: the record with the id, then the two of one second.
  ASSERT_TRUE(cache_.readReadings(*light[0]));
  // Places count from the oldest, while light is newest first: light[2] is the first record saved
  // and has place 0, light[1] has place 1.
  ASSERT_TRUE(cache_.readReadings(*light[2], 0));
  ASSERT_TRUE(cache_.readReadings(*light[1], 1));
  for (std::size_t i = 0; i < light.size(); ++i)
    EXPECT_EQ(light[i]->toDictionary(), full[i]->toDictionary()) << i;

  auto gone = heart("", 100, 61);
  EXPECT_FALSE(cache_.readReadings(gone, 2)) << "only two records of that second";
  gone.qxs_record_id = "D";
  // The time no longer helps once an id is set: nothing stored is called D, so the read fails and
  // the lists stay empty.
  EXPECT_FALSE(cache_.readReadings(gone));
  EXPECT_TRUE(gone.qxs_heart_values.empty());
}

// The files kept aside beside defaults.json, oldest name first.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().starts_with("defaults.json.corrupt-"))
      aside.push_back(entry.path());
  std::sort(aside.begin(), aside.end());
  return aside;
}

Tavrillon_PressureModel_QX pressure(const std::string& id, std::int64_t time, int systolic) {
  Tavrillon_PressureModel_QX r;
  r.qxs_record_id = id;
  r.qxs_time = time;
  r.qxs_sysValue = systolic;
  return r;
}

std::vector<std::string> ids(const std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(r->qxs_record_id);
  return out;
}

// A pressure list that a file holds in another shape than a list of records: the file is kept
// aside as it was with a line naming the key before anything writes over it, what can be read is
// read, and a save and the next one keep it.
TEST(RecordListShape, AListOfAnotherShapeIsKeptAsideAndWhatCanBeReadIsKept) {
  const Value a = pressure("A", 100, 120).toDictionary();
  const Value b = pressure("B", 200, 130).toDictionary();
  const Value c = pressure("C", 300, 140).toDictionary();
  struct Case {
    const char* name;
    Value stored;
    std::vector<std::string> read;  // newest first, before the new record D
    bool kept;
  };
  // The dictionary with the keys 10, 9 and x reads as A, B, C from oldest to newest; sorting the
  // keys as numbers would put 9, and so B, first. A list with elements that are no record also
  // counts as another shape, even though its good records are read.
  const Case cases[] = {
      {"a dictionary of records, in its order",
       Value{{"0", a}, {"1", b}, {"2", c}},
       {"C", "B", "A"},
       true},
      {"a dictionary of records whose keys sort otherwise",
       Value{{"10", a}, {"9", b}, {"x", c}},
       {"C", "B", "A"},
       true},
      {"one record without its list", a, {"A"}, true},
      {"a string", "corrupt", {}, true},
      {"a number", 1e300, {}, true},
      {"a list with elements that are no record",
       Value::array({a, "garbage", Value(), c}),
       {"C", "A"},
       true},
      {"a list of records", Value::array({a, b}), {"B", "A"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::testing::TempDir dir;
    const auto file = dir / "defaults.json";
    const std::string text =
        Value{{"qxs_coldCount", 3}, {RecordCache::pressureKey(), c.stored}}.dump();
    core::testing::writeFile(file, text);
    core::LogCapture log;
    {
      // The inner block drops the defaults object and its cache before the file is opened again,
      // so the check after it sees only what reached the disk.
      auto defaults = std::make_shared<core::UserDefaults>(file);
      // A setting changed before the records are read is written with the list as it was.
      defaults->set("qxs_coldCount", 4);
      ASSERT_TRUE(defaults->flush());
      RecordCache cache(defaults);
      EXPECT_EQ(ids(cache.pressureRecords()), c.read);
      cache.append(pressure("D", 400, 150));
      ASSERT_TRUE(defaults->flush());
      // A second save finds the list already in its proper shape, so it must not set another copy
      // aside; the size check below expects exactly one.
      cache.append(pressure("E", 500, 150));
      ASSERT_TRUE(defaults->flush());
    }
    std::vector<std::string> after{"E", "D"};
    after.insert(after.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(ids(RecordCache(std::make_shared<core::UserDefaults>(file)).pressureRecords()), after)
        << "saves keep what was read";
    const auto aside = keptAside(dir.path());
    if (!c.kept) {
      EXPECT_TRUE(aside.empty());
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    const Value kept = Value::parse(core::testing::readFile(aside[0]));
    EXPECT_EQ(kept[RecordCache::pressureKey()], c.stored) << "kept as it was";
    const auto lines = log.lines();
    const auto said = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find("holds " + RecordCache::pressureKey() + " as ") != std::string::npos &&
             l.find("kept as " + aside[0].string()) != std::string::npos;
    });
    EXPECT_EQ(said, 1) << ::testing::PrintToString(lines);
  }
}

TEST(RecordListShape, AFileKeptAsideTakesANameNoEarlierOneHas) {
  core::testing::TempDir dir;
  const auto file = dir / "defaults.json";
  core::testing::writeFile(file, Value{{RecordCache::bmiKey(), "corrupt"}}.dump());
  const auto now = static_cast<long long>(core::Date::now().secondsSince1970);
  // A copy's name ends in the current second, so the names for now and the two seconds after it
  // are taken in advance. The clash then happens even if the clock moves on a little between this
  // loop and the read.
  for (long long s = now; s < now + 3; ++s)
    core::testing::writeFile(dir / ("defaults.json.corrupt-" + std::to_string(s)), "earlier");
  RecordCache(std::make_shared<core::UserDefaults>(file)).bmiRecords();
  int earlier = 0;
  int kept = 0;
  for (const auto& f : keptAside(dir.path())) {
    const std::string text = core::testing::readFile(f);
    // Adding a bool counts it as 0 or 1. Three untouched texts show that no earlier copy was
    // overwritten, and the new one is known by the stored string corrupt.
    earlier += text == "earlier";
    kept += text.find("corrupt") != std::string::npos;
  }
  EXPECT_EQ(earlier, 3);
  EXPECT_EQ(kept, 1);
}

// Fields of a type or range no reading gives are read as the mapping's rules read them, and said
// once a start for each key however often the list is read.
TEST_F(RecordCacheTest, OddFieldsAreReadAsTheyAreAndSaidOnceAStart) {
  // Which keys have been reported is remembered across tests in one process, so an earlier test
  // with a string as bpm could otherwise have used up the notice.
  records::resetOddFieldNoticesForTesting();
  Value list = Value::array();
  list.push_back({{"qxs_record_id", "A"}, {"qxs_heart_value", "72"}, {"qxs_time", -5}});
  list.push_back({{"qxs_record_id", "B"}, {"qxs_heart_value", 61}, {"qxs_time", 1e300}});
  list.push_back({{"qxs_record_id", "C"}, {"qxs_heart_value", "80"}, {"qxs_time", -7}});
  defaults_->set(RecordCache::heartKey(), list);
  core::LogCapture log;
  for (int read = 0; read < 3; ++read) {
    const auto records = cache_.heartRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2]->qxs_heart_value, 0) << "a string bpm reads as the default";
    EXPECT_EQ(records[2]->qxs_time, -5) << "a time before 1970 is kept";
    // The default here is the clock time a new record takes, hence a check for above 0 rather than
    // for a fixed number.
    EXPECT_GT(records[1]->qxs_time, 0) << "a time beyond any integer reads as the default";
  }
  const auto lines = log.lines();
  // Two string bpm values and three reads still give one line for the key, and the same goes for
  // the odd times.
  for (const char* said : {"holds qxs_heart_value as ", "holds qxs_time as "}) {
    SCOPED_TRACE(said);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& l) { return l.find(said) != std::string::npos; }),
        std::ptrdiff_t{1})
        << ::testing::PrintToString(lines);
  }
}

TEST_F(RecordCacheTest, ConcurrentAppendsAreNeverLost) {
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &start] {
      // Each thread has a cache of its own over the one shared UserDefaults, so a lock held inside
      // a single cache object would not keep the appends apart. Two appends that read the same
      // list and then both wrote it would lose one record.
      RecordCache cache(defaults_);
      start.arrive_and_wait();
      for (int i = 0; i < kEach; ++i) {
        cache.append(heart(std::to_string(t) + "-" + std::to_string(i), i, 60 + t));
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_TRUE(defaults_->flush());

  // A new UserDefaults reads the file, so the count of 4 * 10 = 40 covers what was flushed, not
  // what is in memory.
  const auto records =
      RecordCache(std::make_shared<core::UserDefaults>(dir_ / "defaults.json")).heartRecords();
  EXPECT_EQ(records.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
