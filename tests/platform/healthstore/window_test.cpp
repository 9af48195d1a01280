#include <cmath>
#include <functional>
#include <map>

#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "tests/platform/core/mapped_files.h"
#include "tests/platform/healthstore/planting.h"
#include "tests/platform/healthstore/store_fixture.h"

// The sync's window query, samplesWithDates(T, none): every sample that ends at or after T,
// whatever it started, whoever wrote it and however its row came into the file.

namespace healthstore::testing {
namespace {

constexpr double kDay = 86400;

class WindowTest : public StoreTest {
 protected:
  void SetUp() override {
    grant("com.example.app", {kHeartRate, kStepCount, kSleepAnalysis, kBloodPressureSystolic,
                              kBloodPressureDiastolic});
    store = open();
  }

  std::vector<std::string> window(const char* typeId, double from) {
    auto out = samples(*store, typeId, Predicate::samplesWithDates(at(from), std::nullopt));
    EXPECT_FALSE(out.error);
    return uuids(out.samples);
  }

  std::filesystem::path file() const { return HealthStore::fileIn(dir.path()); }

  // Lets go of every connection to the file, so that the next store opens it afresh.
  void letGo() {
    store.reset();
    closeControl();
    ASSERT_TRUE(core::DispatchQueue::waitForNoWork());
  }

  std::unique_ptr<HealthStore> store;
};

// What a window holds, worked out from what was stored: the UUID and end of each object of one
// type, in the order it was stored.
class Stored {
 public:
  void add(const Sample& sample) { add(sample.uuid(), sample.endDate().secondsSince1970); }
  void add(const std::string& uuid, double end) {
    order_.push_back(uuid);
    ends_[uuid] = end;
  }
  void moveEnd(const std::string& uuid, double end) { ends_[uuid] = end; }
  std::vector<std::string> reaching(double from) const {
    std::vector<std::string> out;
    for (const auto& uuid : order_) {
      if (ends_.at(uuid) >= from) out.push_back(uuid);
    }
    return out;
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, double> ends_;
};

TEST_F(WindowTest, AWindowHoldsEverySampleThatEndsInItHoweverEarlyItStarted) {
  // Heart rate every three hours for forty days, every fifth reading lasting two hours; sleep
  // every night; blood pressure every fourth day, read over two days.
  Stored heart, sleep, pressure, systolic;
  std::vector<std::shared_ptr<const Sample>> batch;
  for (int i = 0; i < 40 * 8; ++i) {
    const double start = kT0 + i * 3 * 3600.0;
    auto s = quantity(kHeartRate, 60 + i % 30, "count/min", start,
                      i % 5 == 0 ? start + 2 * 3600 : start);
    heart.add(*s);
    batch.push_back(s);
  }
  for (int night = 0; night < 40; ++night) {
    const double bed = kT0 + night * kDay + 22 * 3600.0;
    auto s = CategorySample::make(type(kSleepAnalysis), 0, at(bed), at(bed + 9 * 3600));
    sleep.add(*s);
    batch.push_back(s);
  }
  for (int day = 0; day < 40; day += 4) {
    const double when = kT0 + day * kDay;
    auto members = std::vector<std::shared_ptr<const QuantitySample>>{
        quantity(kBloodPressureSystolic, 120, "mmHg", when + kDay),
        quantity(kBloodPressureDiastolic, 80, "mmHg", when + kDay)};
    systolic.add(*members[0]);
    auto s = Correlation::make(type(kBloodPressure), at(when), at(when + 2 * kDay), members);
    pressure.add(*s);
    batch.push_back(s);
  }
  ASSERT_TRUE(save(*store, batch).success);

  // Each reading's own end (the window's edge belongs to it), a moment after it, and whole days.
  std::vector<double> edges;
  for (double day = -1; day <= 41; day += 2.5) edges.push_back(kT0 + day * kDay);
  for (int i : {0, 1, 5, 6, 160, 161, 315, 319}) {
    const double start = kT0 + i * 3 * 3600.0;
    const double end = i % 5 == 0 ? start + 2 * 3600 : start;
    edges.push_back(end);
    edges.push_back(std::nextafter(end, 2 * end));
  }
  const std::pair<const char*, const Stored*> kinds[] = {{kHeartRate, &heart},
                                                         {kSleepAnalysis, &sleep},
                                                         {kBloodPressure, &pressure},
                                                         {kBloodPressureSystolic, &systolic}};
  auto check = [&](const char* when) {
    for (const auto& [typeId, stored] : kinds) {
      for (double from : edges) {
        EXPECT_EQ(window(typeId, from), stored->reaching(from))
            << when << ", " << typeId << " from " << number(from - kT0);
      }
    }
  };
  check("as stored");

  // A reading longer than any before it, stored by this store after the windows were read.
  auto longest = quantity(kHeartRate, 58, "count/min", kT0 + 1 * kDay, kT0 + 35 * kDay);
  ASSERT_TRUE(save(*store, longest).success);
  heart.add(*longest);
  check("after a longer reading was stored");

  // Another connection to the file (the health tool's process) stores a longer one still...
  auto elsewhere = std::make_unique<HealthStore>(
      HealthStore::Options{dir.path() / ".", app("com.example.app"), false});
  auto longer = quantity(kHeartRate, 57, "count/min", kT0 - 3 * kDay, kT0 + 39.5 * kDay);
  ASSERT_TRUE(save(*elsewhere, longer).success);
  heart.add(*longer);
  check("after another connection stored one");

  // ... and a program writing into the file stretches the first reading into the last days.
  PlantingConnection(file()).run("UPDATE objects SET end = " + number(kT0 + 40.5 * kDay) +
                                 " WHERE uuid = '" + heart.reaching(0).front() + "'");
  heart.moveEnd(heart.reaching(0).front(), kT0 + 40.5 * kDay);
  check("after a row was stretched in the file");
}

TEST_F(WindowTest, RowsPlantedInTheFileAnswerAsTheirValuesReadAsNumbers) {
  grant("com.example.other", {kHeartRate}, AccessStatus::authorized, AccessStatus::denied);
  auto old = heartRate(60, kT0);
  auto recent = heartRate(61, kT0 + 10 * kDay);
  ASSERT_TRUE(save(*store, {old, recent}).success);
  // Read once before the planting, so that what the file held then cannot stand for what it
  // holds now.
  EXPECT_EQ(window(kHeartRate, kT0 + 5 * kDay), std::vector<std::string>{recent->uuid()});

  PlantingConnection planter(file());
  const std::string later = number(kT0 + 20 * kDay);
  // A text or a blob reads as the number it begins with (0 when none); a text that is a number
  // alone is stored as the number. These start long before any row whose dates are numbers.
  const std::string early = number(kT0 - 100 * kDay);
  planter.plant("TEXT-END", early, "'" + later + " or so'");
  planter.plant("BLOB-END", early, "CAST('" + later + "' AS BLOB)");
  planter.plant("TEXT-START", "'soon'", number(kT0 + 8 * kDay));
  planter.plant("LONG", number(kT0 - 30 * kDay), number(kT0 + 7 * kDay));
  planter.plant("WORDS-END", number(kT0 + 1 * kDay), "'never'");
  planter.plant("WORDS-BOTH", "'a'", "'b'");
  // Never an object: an endless end, an end before the start, no unit.
  planter.plant("ENDLESS", number(kT0 + 1 * kDay), "9e999");
  planter.plant("BACKWARDS", number(kT0 + 9 * kDay), number(kT0 + 6 * kDay));
  planter.plant("NO-UNIT", number(kT0 + 9 * kDay), number(kT0 + 9 * kDay), "NULL");
  planter.plant("OTHER-APP", early, "'" + later + " or later'", "'count/min'", "com.example.other");

  const double from = kT0 + 5 * kDay;
  struct Case {
    const char* name;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sort;
    std::size_t limit;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"store order",
       Predicate::samplesWithDates(at(from), std::nullopt),
       {},
       0,
       {recent->uuid(), "TEXT-END", "BLOB-END", "TEXT-START", "LONG", "OTHER-APP"}},
      {"by start: numbers, then texts",
       Predicate::samplesWithDates(at(from), std::nullopt),
       {{SortKey::startDate, true}},
       0,
       {"TEXT-END", "BLOB-END", "OTHER-APP", "LONG", recent->uuid(), "TEXT-START"}},
      {"latest end first, three: blobs, then texts, then numbers",
       Predicate::samplesWithDates(at(from), std::nullopt),
       {{SortKey::endDate, false}},
       3,
       {"BLOB-END", "TEXT-END", "OTHER-APP"}},
      {"store order, two",
       Predicate::samplesWithDates(at(from), std::nullopt),
       {},
       2,
       {recent->uuid(), "TEXT-END"}},
      {"two windows: the later start holds",
       Predicate::andPredicate({Predicate::samplesWithDates(at(kT0 + 2 * kDay), std::nullopt),
                                Predicate::samplesWithDates(at(kT0 + 7.5 * kDay), std::nullopt)}),
       {},
       0,
       {recent->uuid(), "TEXT-END", "BLOB-END", "TEXT-START", "OTHER-APP"}},
      // A text start sorts after every number: never before the range's end.
      {"ending in [5, 9) days",
       Predicate::samplesWithDates(at(from), at(kT0 + 9 * kDay), kQueryOptionStrictEndDate),
       {},
       0,
       {"LONG"}},
      {"starting from 5 days",
       Predicate::samplesWithDates(at(from), std::nullopt, kQueryOptionStrictStartDate),
       {},
       0,
       {recent->uuid()}},
      {"window and source",
       Predicate::andPredicate({Predicate::samplesWithDates(at(from), std::nullopt),
                                Predicate::objectsFromSources({"com.example.other"})}),
       {},
       0,
       {"OTHER-APP"}},
  };
  for (const auto& c : cases) {
    auto out = samples(*store, kHeartRate, c.predicate, c.sort, c.limit);
    EXPECT_FALSE(out.error) << c.name;
    EXPECT_EQ(uuids(out.samples), c.expected) << c.name;
  }

  // An application that may not read others' heart rate sees its own rows only, planted or not.
  auto other = open("com.example.other");
  auto seen = samples(*other, kHeartRate, Predicate::samplesWithDates(at(from), std::nullopt));
  EXPECT_EQ(uuids(seen.samples), std::vector<std::string>{"OTHER-APP"});
}

TEST_F(WindowTest, AWindowReadsWhatReachesIntoItNotTheHistoryBeforeIt) {
  auto readings = [](double from, int count, double step) {
    std::vector<std::shared_ptr<const Sample>> out;
    for (int i = 0; i < count; ++i) out.push_back(heartRate(60 + i % 30, from + i * step));
    return out;
  };
  const double from = kT0 + 400 * kDay;
  ASSERT_TRUE(save(*store, readings(from, 24, 3600)).success);
  ASSERT_TRUE(save(*store, readings(from - 10 * kDay, 100, 3600)).success);
  // Rows without a number for their end, which no span can place.
  PlantingConnection planter(file());
  for (const char* uuid : {"WORDS-END-1", "WORDS-END-2", "WORDS-END-3"})
    planter.plant(uuid, number(kT0), "'never'");
  // In store order, as the sync reads, and latest first.
  auto steps = [&] {
    EXPECT_EQ(window(kHeartRate, from).size(), 24u);
    const std::int64_t inStoreOrder = lastQueryCost(Operation::samples).steps;
    auto latest = samples(*store, kHeartRate, Predicate::samplesWithDates(at(from), std::nullopt),
                          {{SortKey::startDate, false}});
    EXPECT_EQ(latest.samples.size(), 24u);
    return inStoreOrder + lastQueryCost(Operation::samples).steps;
  };
  // Each measured by the first queries after the rows came: nothing is learned of them by going
  // through them.
  const std::int64_t shortHistory = steps();

  ASSERT_TRUE(save(*store, readings(from - 210 * kDay, 2000, 0.1 * kDay)).success);
  const std::int64_t longHistory = steps();
  EXPECT_LT(longHistory, 2 * shortHistory)
      << "the rows before the window were gone through: " << shortHistory << " steps with 100 of "
      << "them, " << longHistory << " with 2100";
}

TEST_F(WindowTest, ManyRowsWithoutNumbersForDatesAnswerAsFewDo) {
  // Far more rows without a number for their end than a window picks one by one, each before any
  // row whose dates are numbers: every other one reads as a number inside the window.
  const double from = kT0 + 10 * kDay;
  auto recent = heartRate(61, from + 60);
  ASSERT_TRUE(save(*store, {heartRate(60, kT0), recent}).success);
  std::vector<std::string> expected{recent->uuid()};
  PlantingConnection planter(file());
  planter.run("BEGIN");
  for (int i = 0; i < 1200; ++i) {
    const std::string uuid = "WORDS-" + std::to_string(i);
    planter.plant(uuid, number(kT0 - kDay), i % 2 ? "'never'" : "'" + number(from) + " or so'");
    if (i % 2 == 0) expected.push_back(uuid);
  }
  planter.run("COMMIT");
  ASSERT_EQ(expected.size(), 601u);
  EXPECT_EQ(window(kHeartRate, from), expected);
  auto latest = samples(*store, kHeartRate, Predicate::samplesWithDates(at(from), std::nullopt),
                        {{SortKey::startDate, false}}, 2);
  EXPECT_EQ(uuids(latest.samples), (std::vector<std::string>{expected.front(), "WORDS-1198"}));
}

// Which layout the file has when a new connection opens it: this build's, or the first one's (a
// store of that layout kept no spans, and nothing kept them while it wrote).
enum class Layout { current, first };

class NewConnectionTest : public WindowTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(NewConnectionTest, TheFirstWindowReadsTheWindowNotTheFile) {
  const double from = kT0 + 69 * kDay;
  letGo();
  std::int64_t pages = 0;
  {
    PlantingConnection planter(file());
    if (GetParam() == Layout::first) planter.backToLayoutOne();
    // Seventy days of a watch's heart rate, the last half day of them in the window; a reading
    // reaching into it from two days before, one whose end is no number, and a longer one filed
    // as a step count.
    planter.plantHeartRates(20000, kT0, 300);
    planter.plant("LONG", number(from - 2 * kDay), number(from + 60));
    planter.plant("WORDS-END", number(kT0), "'" + number(from + 3600) + " or so'");
    planter.plant("MISFILED", number(from - 8 * kDay), number(from + 30), "'count/min'",
                  "com.example.app", kStepCount);
    pages = planter.integer("PRAGMA page_count");
  }
  std::vector<std::string> expected;
  for (int i = 19872; i < 20000; ++i) expected.push_back("HR-" + std::to_string(i));
  expected.insert(expected.end(), {"LONG", "WORDS-END"});
  // The window's answer and what the query cost, the first after whatever came before, then one
  // after it.
  auto twice = [&](const char* when) {
    EXPECT_EQ(window(kHeartRate, from), expected) << when;
    const QueryCost first = lastQueryCost(Operation::samples);
    EXPECT_EQ(window(kHeartRate, from), expected) << when;
    const QueryCost next = lastQueryCost(Operation::samples);
    EXPECT_LT(first.steps, 2 * next.steps)
        << when << ", the window went through the file: " << first.steps << " steps, the next "
        << next.steps;
    return first;
  };

  core::LogCapture log;
  store = open();
  const QueryCost first = twice("opened");
  EXPECT_LT(first.pagesRead, pages / 10)
      << "the first window read " << first.pagesRead << " of the file's " << pages << " pages";
  EXPECT_FALSE(log.contains("moved aside"));

  // Then another program changes the file, each change a sample that reaches further back into
  // the window than any before it (or one whose end is no number).
  PlantingConnection planter(file());
  const struct {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> added;  // what the window gains, at its end
  } changes[] = {
      {"the misfiled reading put right",
       [&] {
         planter.run("UPDATE objects SET type = '" + std::string(kHeartRate) +
                     "' WHERE uuid = 'MISFILED'");
       },
       {"MISFILED"}},
      {"a longer reading",
       [&] { planter.plant("LONGER", number(from - 10 * kDay), number(from + 120)); },
       {"LONGER"}},
      {"another end that is no number",
       [&] {
         planter.plant("MORE-WORDS", number(kT0 + kDay), "'" + number(from + 7200) + " or so'");
       },
       {"MORE-WORDS"}},
      {"a reading stretched back",
       [&] {
         planter.run("UPDATE objects SET start = " + number(from - 12 * kDay) +
                     " WHERE uuid = 'HR-19999'");
       },
       {}},
  };
  for (const auto& c : changes) {
    c.change();
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    twice(c.name);
  }

  EXPECT_EQ(planter.integer("SELECT count(*) FROM objects"), 20005) << "every row kept";
  EXPECT_EQ(planter.integer("PRAGMA user_version"), detail::Database::kSchemaVersion);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NewConnectionTest,
                         ::testing::Values(Layout::current, Layout::first),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::current ? "ThisLayout" : "FirstLayout";
                         });

TEST_F(WindowTest, WindowsOfOneKindAfterAnotherFindTheFilesPagesInTheCache) {
  // Two kinds written together, so that each window's rows lie on the same pages as the other's:
  // a few times what SQLite's page cache holds unless told otherwise, a long device name making
  // a few thousand rows as large as that. Planted in one statement: saving them one by one would
  // take the test seconds.
  PlantingConnection(file()).run(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 3999), "
      "kinds(type, unit, length) AS (VALUES ('" +
      std::string(kHeartRate) + "', 'count/min', 0), ('" + kStepCount +
      "', 'count', 300)) "
      "INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, "
      "device_name, seq, added) "
      "SELECT type || '-' || i, type, " +
      number(kT0) + " + i * 300, " + number(kT0) +
      " + i * 300 + length, 60 + i % 30, unit, 'Watch', 'com.example.watch', "
      "replace(hex(zeroblob(300)), '0', 'w'), 1 + i, 0 FROM n, kinds ORDER BY i, type");
  ASSERT_EQ(window(kHeartRate, kT0).size(), 4000u);
  const std::int64_t first = lastQueryCost(Operation::samples).pagesRead;
  ASSERT_EQ(window(kStepCount, kT0).size(), 4000u);
  ASSERT_EQ(window(kHeartRate, kT0).size(), 4000u);
  const std::int64_t again = lastQueryCost(Operation::samples).pagesRead;
  // None at all when the file is mapped: then its pages are never copied in.
  EXPECT_LE(again, first / 20) << "the second heart-rate window read " << again
                               << " pages from the file, the first " << first;
}

TEST_F(WindowTest, AWindowsPagesAreLetGoOfOnceItIsRead) {
  // Months of heart rates of a watch with a long device name: some megabytes of file.
  PlantingConnection(file()).run(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
      "INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, "
      "device_name, seq, added) SELECT 'HR-' || i, '" +
      std::string(kHeartRate) + "', " + number(kT0) + " + i * 300, " + number(kT0) +
      " + i * 300, 60 + i % 30, 'count/min', 'Watch', 'com.example.watch', "
      "replace(hex(zeroblob(300)), '0', 'w'), 1 + i, 0 FROM n");
  const long fileKilobytes = static_cast<long>(std::filesystem::file_size(file()) / 1024);
  ASSERT_GT(fileKilobytes, 4 * 1024);
  const long before = core::testing::mappedFileKilobytes();
  ASSERT_GE(before, 0);
  ASSERT_EQ(window(kHeartRate, kT0).size(), 20000u);
  // Read through the file's mapping, the pages stay in the system's cache for the next read but
  // are no longer held by this process: a sync reads months of every kind, one window at a time.
  EXPECT_LT(core::testing::mappedFileKilobytes() - before, fileKilobytes / 8)
      << "of a file of " << fileKilobytes << " kB";
}

TEST_F(WindowTest, SpansThatDoublesCannotHoldExactlyStillReachTheirWindow) {
  // From 1940 into 2026: end minus start rounds down, so that the end minus that difference
  // lies a little after the start.
  const double start = -930418826.4573313;
  const double end = 1774094996.8667202;
  ASSERT_GT(end - (end - start), start);
  auto longAgo = quantity(kHeartRate, 60, "count/min", start, end);
  auto atTheEdge = heartRate(62, end);
  ASSERT_TRUE(save(*store, {heartRate(61, end - 10), longAgo, atTheEdge}).success);
  EXPECT_EQ(window(kHeartRate, end),
            (std::vector<std::string>{longAgo->uuid(), atTheEdge->uuid()}));

  // Finite dates whose difference is not: no bound can be drawn from it.
  auto endless = quantity(kStepCount, 100, "count", -1e308, 1e308);
  auto recent = quantity(kStepCount, 200, "count", kT0, kT0 + 3600);
  ASSERT_TRUE(save(*store, {endless, recent}).success);
  EXPECT_EQ(window(kStepCount, kT0 + 1800),
            (std::vector<std::string>{endless->uuid(), recent->uuid()}));
}

TEST_F(WindowTest, EachObjectKeepsTheSourceAndDeviceOfItsOwnRow) {
  // Sources and devices that differ in one field each, a missing field and an empty one apart.
  const SourceRevision sources[] = {
      {{"Watch", "com.example.watch"}, "10.1", "Watch7,1"},
      {{"Watch", "com.example.watch"}, "10.2", "Watch7,1"},
      {{"Watch", "com.example.watch"}, "10.1", std::nullopt},
      {{"Watch", "com.example.watch"}, "", "Watch7,1"},
      {{"Watch", "com.example.watch"}, std::nullopt, "Watch7,1"},
      {{"Phone", "com.example.watch"}, "10.1", "Watch7,1"},
      {{"Watch", "com.example.phone"}, "10.1", "Watch7,1"},
  };
  const std::optional<Device> devices[] = {
      std::nullopt,
      Device{"Watch", "Example", "Watch7,1"},
      Device{"Watch", "Example", std::nullopt},
      Device{"Watch", "Example", ""},
      Device{std::nullopt, std::nullopt, "Watch7,1"},
  };
  auto quoted = [](const std::optional<std::string>& text) {
    return text ? "'" + *text + "'" : std::string("NULL");
  };
  PlantingConnection planter(file());
  std::map<std::string, std::pair<SourceRevision, std::optional<Device>>> expected;
  // Every pairing twice over, in an order that never repeats the row before.
  for (int i = 0; i < 70; ++i) {
    const auto& source = sources[i % 7];
    const auto& device = devices[i % 5];
    const std::string uuid = "ROW-" + std::to_string(i);
    planter.run(
        "INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, "
        "source_version, product_type, device_name, device_manufacturer, device_model, seq, "
        "added) VALUES ('" +
        uuid + "', '" + kHeartRate + "', " + number(kT0 + i * 60.0) + ", " +
        number(kT0 + i * 60.0) + ", 70, 'count/min', '" + source.source.name + "', '" +
        source.source.bundleIdentifier + "', " + quoted(source.version) + ", " +
        quoted(source.productType) + ", " + quoted(device ? device->name : std::nullopt) + ", " +
        quoted(device ? device->manufacturer : std::nullopt) + ", " +
        quoted(device ? device->model : std::nullopt) + ", " + std::to_string(i + 1) + ", 0)");
    expected[uuid] = {source, device};
  }
  auto check = [&](const char* how, const SampleList& list) {
    EXPECT_EQ(list.size(), expected.size()) << how;
    for (const auto& object : list) {
      const auto& [source, device] = expected.at(object->uuid());
      EXPECT_EQ(object->sourceRevision(), source) << how << ", " << object->uuid();
      EXPECT_EQ(object->device(), device) << how << ", " << object->uuid();
    }
  };
  check("window",
        samples(*store, kHeartRate, Predicate::samplesWithDates(at(kT0), std::nullopt)).samples);
  check("latest first",
        samples(*store, kHeartRate, std::nullopt, {{SortKey::startDate, false}}).samples);
  check("anchored", anchored(*store, kHeartRate, std::nullopt).samples);
  check("the tool's list", control().objects().value_or(SampleList{}));
}

}  // namespace
}  // namespace healthstore::testing
