/*
 * Checks the SQLite store of health samples from outside and inside: through its own calls,
 * through a second connection that plants or inspects rows, and through counters of the work it
 * did. Samples go in by single upserts or batches, come back by kind, span or record, and leave by
 * uuid or when a synced window no longer holds them. Further tests open old, damaged, locked and
 * foreign files, and kill a migration at successive writes. Many tests reset the counters just
 * before the call they measure, since the counts otherwise include earlier work.
 */
#include "health/health_data_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iterator>
#include <latch>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/system/keyed_archiver.h"
#include "tests/basics/app_home.h"
#include "tests/platform/core/mapped_files.h"
#include "tests/platform/core/temp_dir.h"

// Readable failures: the sample as its stored columns.
void PrintTo(const Tavrillon_HealthSample_QX& s, std::ostream* out) {
  // An absent field prints as a dash, which sets it apart from a zero or an empty text. Metadata
  // prints as its size in bytes, since its content is binary.
  auto text = [](const std::optional<std::string>& t) { return t ? *t : std::string("-"); };
  auto number = [](const auto& n) { return n ? std::to_string(*n) : std::string("-"); };
  *out << s.uuid << " " << rawValue(s.dataType) << " v=" << number(s.value)
       << " v2=" << number(s.secondaryValue) << " " << text(s.unit) << " "
       << s.startDate.secondsSince1970 << "-" << s.endDate.secondsSince1970 << " "
       << text(s.sourceName) << "/" << text(s.sourceBundleIdentifier) << "/"
       << text(s.sourceVersion) << "/" << text(s.sourceProductType) << " " << text(s.deviceName)
       << "/" << text(s.deviceManufacturer) << "/" << text(s.deviceModel)
       << " meta=" << (s.metadataData ? std::to_string(s.metadataData->size()) : "-")
       << " stage=" << number(s.sleepStage) << " rec=" << text(s.appRecordID)
       << " deleted=" << s.deleted;
}

namespace {

using Kind = Tavrillon_HealthDataType_QX;
using Sample = Tavrillon_HealthSample_QX;
using Store = Tavrillon_HealthDataStore_QX;

// Rows planted through SQL spell out this moment or a later one as a literal: 1767226000, for
// instance, is 400 s after it. Changing it means changing those literals too.
constexpr double kStoreT0 = 1767225600;  // 2026-01-01 00:00:00 UTC

// A sample lasts 60 s whatever its kind, and tests of windows count on that: one that starts 60 s
// before a window ends exactly as the window begins. The value defaults to 72 and the unit is a
// heart rate's even for other kinds.
Sample storeSample(const std::string& uuid, Kind kind = Kind::heartRate, double start = kStoreT0,
                   std::optional<double> value = 72) {
  Sample s;
  s.uuid = uuid;
  s.dataType = kind;
  s.value = value;
  s.unit = "count/min";
  s.startDate = core::Date{start};
  s.endDate = core::Date{start + 60};
  return s;
}

// A sleep sample with every optional field of the store's row set.
Sample fullySourcedSleep(std::optional<double> value) {
  // The value is left to the caller so that both a present and an absent one can be tried beside
  // the other fields. The unit stays the one of storeSample unless a test replaces it.
  Sample full = storeSample("FULL", Kind::sleep, kStoreT0 + 5.25, value);
  full.secondaryValue = 80;
  full.sourceName = "Watch";
  full.sourceBundleIdentifier = "com.example.watch";
  full.sourceVersion = "10.1";
  full.sourceProductType = "Watch7,1";
  full.deviceName = "My Watch";
  full.deviceManufacturer = "Example Inc.";
  full.deviceModel = "Watch";
  full.metadataData = sys::archivedData(core::Value{{"HKMetadataKeySyncVersion", 3}});
  full.sleepStage = 4;
  full.appRecordID = "REC-1";
  return full;
}

// A second connection to the file, as another program (or an older build) would write it.
class PlantedFile {
 public:
  // SQLite creates the file if there is none, so this also serves to plant a file before the store
  // first opens it. Used as a temporary, the connection is closed again at the end of the
  // statement.
  explicit PlantedFile(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  ~PlantedFile() { sqlite3_close(db_); }
  // The text may hold several statements, run in order until one fails. A failure is reported with
  // SQLite's message and the text itself; the message belongs to SQLite's allocator and goes back
  // through sqlite3_free, which accepts null.
  void run(const std::string& text) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "") << "\n"
        << text;
    sqlite3_free(message);
  }
  std::int64_t count(const std::string& text) {
    sqlite3_stmt* s = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db_, text.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      n = sqlite3_column_int64(s, 0);
    }
    // Finalizing a null statement does nothing, so the path where preparing failed needs no branch
    // of its own.
    sqlite3_finalize(s);
    return n;
  }
  // Every row of the samples' table in rowid order, each column as SQL would write it.
  std::vector<std::string> rows() {
    // quote() turns NULL into the word NULL and keeps the storage class visible: a number stays
    // bare, a text gets quotes and a blob is written as X'..'. Two lists are thus equal only if
    // values, classes and row ids agree, and no column of the result is a null pointer.
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT rowid, quote(uuid), quote(dataType), quote(value), "
                       "quote(secondaryValue), quote(unit), quote(startDate), quote(endDate), "
                       "quote(sourceName), quote(sourceBundleIdentifier), quote(sourceVersion), "
                       "quote(sourceProductType), quote(deviceName), quote(deviceManufacturer), "
                       "quote(deviceModel), quote(metadataData), quote(sleepStage), "
                       "quote(appRecordID), quote(deleted) FROM TavrillonHealthSample ORDER BY "
                       "rowid",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(s); ++i)
        row += std::string(i ? " " : "") + reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      out.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return out;
  }
  std::vector<std::string> columns() {
    std::vector<std::string> out;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA table_info(TavrillonHealthSample)", -1, &s, nullptr);
    // In a row of table_info, column 1 is the name, column 2 the declared type and column 3 a flag
    // for NOT NULL.
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      out.push_back(std::string(name) + " " + type + (sqlite3_column_int(s, 3) ? " NOT NULL" : ""));
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The home is a member, so it exists before the constructor's body runs and outlives the
// destructor's body. The shared store is therefore dropped while the home still stands at both
// ends, and no test starts with the connection of the one before.
class HealthDataStoreTest : public ::testing::Test {
 protected:
  HealthDataStoreTest() { Store::resetShared(); }
  ~HealthDataStoreTest() override { Store::resetShared(); }

  // Asks for the shared store at every use instead of keeping it, so a test can call resetShared
  // halfway and have its next call open the file again.
  std::shared_ptr<Store> store() { return Store::shared(); }
  // Counts through a connection of its own and so sees what is committed to the file, not what the
  // store may hold in memory. The uuid goes into the SQL as it is and must contain no quote.
  std::int64_t rowsOf(const std::string& uuid) {
    return PlantedFile(Store::storeURL())
        .count("SELECT count(*) FROM TavrillonHealthSample WHERE uuid = '" + uuid + "'");
  }

  app_testing::AppHome home;
};

TEST_F(HealthDataStoreTest, FileHasTheEntitysColumnsInOrderPrivateAndVersioned) {
  ASSERT_TRUE(store()->isLoaded());
  EXPECT_EQ(Store::storeURL(), home.path() / "TavrillonHealth.sqlite");
  struct stat st {};
  ASSERT_EQ(::stat(Store::storeURL().c_str(), &st), 0);
  // The mask keeps the permission bits alone: the owner may read and write, and group and others
  // have no access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  PlantedFile file(Store::storeURL());
  EXPECT_EQ(file.columns(), (std::vector<std::string>{
                                "uuid TEXT NOT NULL",
                                "dataType TEXT NOT NULL",
                                "value REAL",
                                "secondaryValue REAL",
                                "unit TEXT",
                                "startDate REAL NOT NULL",
                                "endDate REAL NOT NULL",
                                "sourceName TEXT",
                                "sourceBundleIdentifier TEXT",
                                "sourceVersion TEXT",
                                "sourceProductType TEXT",
                                "deviceName TEXT",
                                "deviceManufacturer TEXT",
                                "deviceModel TEXT",
                                "metadataData BLOB",
                                "sleepStage INTEGER",
                                "appRecordID TEXT",
                                "deleted INTEGER NOT NULL",
                                "uuidLookedFor INTEGER",
                            }));
  // Files of the older layouts 1 and 2 must end at this same number once the store has opened
  // them, while a file marked 7 is refused. A new layout has to change the number in those tests
  // as well.
  EXPECT_EQ(file.count("PRAGMA user_version"), 5);
}

TEST_F(HealthDataStoreTest, ANewFileWantsEveryKindReadWholeAnEarlierLayoutKeepsItsRows) {
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    EXPECT_TRUE(store()->needsFullImport(kind)) << rawValue(kind);
  }
  // One kind is marked while the others are left, so the checks after the reset show both that the
  // mark is kept in the file and that it is kept per kind.
  ASSERT_TRUE(store()->markImported(Kind::sleep));
  EXPECT_FALSE(store()->needsFullImport(Kind::sleep));
  Store::resetShared();
  EXPECT_FALSE(store()->needsFullImport(Kind::sleep)) << "kept in the file";
  EXPECT_TRUE(store()->needsFullImport(Kind::heartRate));

  // A file of the first layout, as the build before this one left it.
  core::testing::TempDir dir;
  const auto file = dir / "TavrillonHealth.sqlite";
  {
    // The inner block closes this connection before the store opens the file. The planted layout
    // has no table of imported kinds, and the columns end with deleted.
    PlantedFile planted(file);
    planted.run(
        "CREATE TABLE TavrillonHealthSample(uuid TEXT NOT NULL, dataType TEXT NOT NULL, value "
        "REAL, secondaryValue REAL, unit TEXT, startDate REAL NOT NULL, endDate REAL NOT NULL, "
        "sourceName TEXT, sourceBundleIdentifier TEXT, sourceVersion TEXT, sourceProductType "
        "TEXT, deviceName TEXT, deviceManufacturer TEXT, deviceModel TEXT, metadataData BLOB, "
        "sleepStage INTEGER, appRecordID TEXT, deleted INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) VALUES "
        "('OLD', 'heartRate', 61, 1767225600, 1767225660);"
        "PRAGMA user_version = 1;");
  }
  Store earlier(file);
  ASSERT_TRUE(earlier.isLoaded());
  EXPECT_EQ(earlier.samples(Kind::heartRate).size(), 1u);
  // The opposite of a new file: one that already has a layout is taken as read, so its stored rows
  // do not lead to a full import.
  EXPECT_FALSE(earlier.needsFullImport(Kind::heartRate)) << "its anchors still hold";
  EXPECT_EQ(PlantedFile(file).count("PRAGMA user_version"), 5);
}

// Rows that last longer than any other of their kind, and a uuid with two rows, as a file of the
// layout before this one holds them or another connection writes them: the batch's one pass and
// the window's removal must still see them.
namespace {

// The tables of the second layout, as the build of that time made them (its version set apart).
constexpr const char* kSecondLayout =
    "CREATE TABLE TavrillonHealthSample(uuid TEXT NOT NULL, dataType TEXT NOT NULL, value REAL, "
    "secondaryValue REAL, unit TEXT, startDate REAL NOT NULL, endDate REAL NOT NULL, sourceName "
    "TEXT, sourceBundleIdentifier TEXT, sourceVersion TEXT, sourceProductType TEXT, deviceName "
    "TEXT, deviceManufacturer TEXT, deviceModel TEXT, metadataData BLOB, sleepStage INTEGER, "
    "appRecordID TEXT, deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX TavrillonHealthSample_uuid ON TavrillonHealthSample(uuid);"
    "CREATE INDEX TavrillonHealthSample_type_start ON TavrillonHealthSample(dataType, startDate);"
    "CREATE TABLE TavrillonHealthImport(dataType TEXT PRIMARY KEY NOT NULL);";

}  // namespace

// Each case ends with the same rows in the file, by three ways: an old file, inserts from another
// connection, and updates from another connection. LONG starts three days before the window and
// ends 60 s into it, and TWIN is stored twice. A store that relied on what it learned of its own
// rows would miss both.
TEST(HealthDataStoreOpening, WhatBoundsTheBatchesAndTheRemovalHoldsForRowsOfEveryWriter) {
  const double window = kStoreT0 + 40 * 86400.0;
  const auto row = [](const std::string& uuid, double start, double end) {
    return "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) VALUES('" +
           uuid + "', 'heartRate', 50, " + std::to_string(start) + ", " + std::to_string(end) +
           ");";
  };
  // Three days long, ending in the window; two rows of one uuid in it.
  const std::string planted = row("LONG", window - 3 * 86400.0, window + 60) +
                              row("TWIN", window + 600, window + 660) +
                              row("TWIN", window + 1200, window + 1260);
  struct Case {
    const char* what;
    std::string before;  // written to the file before the store opens it
    std::string after;   // written by another connection once it is open
  };
  const Case cases[] = {
      {"a file of the layout before",
       std::string(kSecondLayout) + planted + "PRAGMA user_version = 2;", ""},
      {"rows another connection adds", "", planted},
      {"rows another connection changes", "",
       row("LONG", window, window + 60) + row("TWIN", window + 600, window + 660) +
           row("OTHER", window + 1200, window + 1260) +
           "UPDATE TavrillonHealthSample SET startDate = " + std::to_string(window - 3 * 86400.0) +
           " WHERE uuid = 'LONG'; UPDATE TavrillonHealthSample SET uuid = 'TWIN' WHERE uuid = "
           "'OTHER';"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::testing::TempDir dir;
    const auto file = dir / "TavrillonHealth.sqlite";
    // Where nothing is planted beforehand, the file does not exist yet and the store makes it
    // itself.
    if (!c.before.empty()) PlantedFile(file).run(c.before);
    Store store(file);
    ASSERT_TRUE(store.isLoaded());
    // The store's own rows first, so that what it knows of the file is learned before the rest.
    std::vector<Sample> batch;
    std::vector<std::string> uuids;
    for (int i = 0; i < 600; ++i) {
      batch.push_back(storeSample("W" + std::to_string(i), Kind::heartRate, window + 300.0 * i));
      uuids.push_back(batch.back().uuid);
    }
    ASSERT_TRUE(store.upsertSamples(batch));
    std::vector<std::string> kept = uuids;
    kept.insert(kept.end(), {"LONG", "TWIN"});
    // The kept list names LONG and TWIN whether or not they are in the file yet, so this pass
    // removes nothing in any case. Its use is that the store has looked at the file once before
    // the other connection writes.
    ASSERT_EQ(store.deleteSamplesMissing(Kind::heartRate, core::Date{window}, kept),
              std::optional<std::size_t>(0));
    if (!c.after.empty()) PlantedFile(file).run(c.after);
    PlantedFile look(file);
    // Makes sure the doubled uuid is really there; without it the merge checked below would prove
    // nothing.
    ASSERT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample WHERE uuid = 'TWIN'"), 2);

    batch.push_back(storeSample("TWIN", Kind::heartRate, window + 600, 99));
    uuids.push_back("TWIN");
    ASSERT_TRUE(store.upsertSamples(batch));
    EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample WHERE uuid = 'TWIN'"), 1)
        << "the batch merges the two rows of the uuid";
    EXPECT_EQ(look.count("SELECT value FROM TavrillonHealthSample WHERE uuid = 'TWIN'"), 99);
    // The uuids now leave out LONG but hold TWIN, so exactly one row should go. It starts 259200 s
    // before the window, and a search that began at the window's own start would not meet it.
    EXPECT_EQ(store.deleteSamplesMissing(Kind::heartRate, core::Date{window}, uuids),
              std::optional<std::size_t>(1))
        << "the long row reaches into the window from three days before it";
    EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample WHERE uuid = 'LONG'"), 0);
    EXPECT_EQ(look.count("PRAGMA user_version"), 5);
  }
}

TEST_F(HealthDataStoreTest, EveryFieldSurvivesAReopenAndAnUpdateClearsWhatTheNewSampleLacks) {
  Sample full = fullySourcedSleep(std::nullopt);
  full.unit = "sleepStage";
  ASSERT_TRUE(store()->upsert(full));

  // Dropping the shared store makes the next read come from the file through a new connection.
  Store::resetShared();
  auto read = store()->samples(Kind::sleep);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], full);
  EXPECT_EQ(store()->samplesForAppRecord("REC-1"), read);

  // The same uuid with nearly every optional field absent: an update has to write NULL over the
  // old values and not leave them. The lookup by record finds nothing afterwards because
  // appRecordID was cleared with the rest.
  Sample bare = storeSample("FULL", Kind::sleep, kStoreT0, std::nullopt);
  bare.unit = std::nullopt;
  ASSERT_TRUE(store()->upsert(bare));
  read = store()->samples(Kind::sleep);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], bare);
  EXPECT_TRUE(store()->samplesForAppRecord("REC-1").empty());

  Sample withValue = storeSample("V");
  ASSERT_TRUE(store()->upsert(withValue));
  withValue.value = std::nullopt;
  // The same rule through the batch, whose way to the row differs from that of the single upsert.
  ASSERT_TRUE(store()->upsertSamples({withValue}));
  EXPECT_FALSE(store()->samples(Kind::heartRate).at(0).value);
}

TEST_F(HealthDataStoreTest, BatchesDeduplicateAndFetchInChunksOf500InOneTransaction) {
  auto s = store();
  s->resetStatistics();
  EXPECT_TRUE(s->upsertSamples({}));
  EXPECT_EQ(s->statistics().statements, 0u) << "an empty batch runs no statement";
  EXPECT_EQ(s->statistics().transactions, 0u);

  // The batch holds one uuid twice, 60 first and 90 later, so one row must remain. The second
  // starts ten seconds later than OTHER and therefore comes first in the read.
  Sample first = storeSample("DUP", Kind::heartRate, kStoreT0, 60);
  Sample second = storeSample("DUP", Kind::heartRate, kStoreT0 + 10, 90);
  EXPECT_TRUE(s->upsertSamples({first, storeSample("OTHER"), second}));
  EXPECT_EQ(rowsOf("DUP"), 1);
  auto heart = s->samples(Kind::heartRate);
  ASSERT_EQ(heart.size(), 2u);
  EXPECT_EQ(heart[0], second) << "the later sample of a uuid wins";

  std::vector<Sample> many;
  for (int i = 0; i < 1001; ++i) many.push_back(storeSample("M" + std::to_string(i)));
  s->resetStatistics();
  EXPECT_TRUE(s->upsertSamples(many));
  EXPECT_TRUE(s->statistics().chunkFetches.empty()) << "each looked for in its week alone";
  EXPECT_EQ(s->statistics().transactions, 1u);
  // 1001 new rows beside DUP and OTHER make 1003.
  EXPECT_EQ(s->samples(Kind::heartRate).size(), 1003u);

  // Again, now that all are stored, beside a second row of another uuid that another hand
  // added: every uuid is looked for in every week, 500 at a time; updates, nothing added.
  PlantedFile(Store::storeURL())
      .run(
          "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) "
          "VALUES('OTHER', 'heartRate', 1, 0, 0)");
  // A changed value makes every sample differ from its row, and 100 is a value that no other row
  // has. The count of 1001 at the end thus shows that just these rows were updated. The total
  // rises to 1004 through the planted second row of OTHER alone.
  for (auto& sample : many) sample.value = 100;
  s->resetStatistics();
  EXPECT_TRUE(s->upsertSamples(many));
  EXPECT_EQ(s->statistics().chunkFetches, (std::vector<std::size_t>{500, 500, 1}));
  EXPECT_EQ(s->statistics().transactions, 1u);
  const auto after = s->samples(Kind::heartRate);
  EXPECT_EQ(after.size(), 1004u);
  EXPECT_EQ(
      std::count_if(after.begin(), after.end(), [](const Sample& x) { return x.value == 100.0; }),
      1001);
}

TEST_F(HealthDataStoreTest, ABatchWritesOnlyTheSamplesTheFileDoesNotHoldAsTheyAre) {
  auto s = store();
  Sample full = fullySourcedSleep(3);
  Sample bare = storeSample("BARE", Kind::sleep, kStoreT0, std::nullopt);
  bare.unit = std::nullopt;
  Sample emptyMetadata = storeSample("EMPTY", Kind::sleep, kStoreT0 + 1);
  // Metadata of zero bytes is not the same as no metadata. The round trip must keep an empty blob
  // apart from NULL, and a repeated batch must not see a difference between them.
  emptyMetadata.metadataData = core::Data{};
  const std::vector<Sample> batch{full, bare, emptyMetadata};
  auto readBack = [&] {
    auto read = s->samples(Kind::sleep);
    std::sort(read.begin(), read.end(),
              [](const Sample& a, const Sample& b) { return a.uuid < b.uuid; });
    return read;
  };
  const std::vector<Sample> sorted{bare, emptyMetadata, full};

  s->resetStatistics();
  ASSERT_TRUE(s->upsertSamples(batch));
  EXPECT_EQ(s->statistics().rowsWritten, 3u);
  s->resetStatistics();
  // The same batch again is the usual case of a sync: the samples are compared with their rows,
  // and an equal one costs no write.
  ASSERT_TRUE(s->upsertSamples(batch));
  EXPECT_EQ(s->statistics().rowsWritten, 0u) << "every sample is stored as it is";
  EXPECT_EQ(readBack(), sorted);

  // One field of one sample differs: that sample alone is written.
  for (auto change : std::vector<std::function<void(Sample&)>>{
           [](Sample& x) { x.deviceModel = "Watch Ultra"; },
           [](Sample& x) { x.metadataData = std::nullopt; },
           [](Sample& x) { x.sleepStage = 5; },
           [](Sample& x) { x.endDate = x.endDate.addingTimeInterval(1e-6); },
           [](Sample& x) { x.deleted = true; },
       }) {
    Sample changed = full;
    change(changed);
    s->resetStatistics();
    ASSERT_TRUE(s->upsertSamples({bare, changed, emptyMetadata}));
    EXPECT_EQ(s->statistics().rowsWritten, 1u);
    ASSERT_TRUE(s->upsertSamples({full}));
  }

  // A row another hand wrote with a column of another storage class reads as the sample would
  // not, and is written again.
  for (const char* planted : {"value = 'three'", "sleepStage = 4.5", "unit = x'00'"}) {
    // A stage of 4.5 is the subtle one: it reads as 4, which is what the sample holds, yet the row
    // must be written again. The comparison therefore has to look at the storage class of a column
    // and not just at the value read from it.
    SCOPED_TRACE(planted);
    PlantedFile(Store::storeURL())
        .run(std::string("UPDATE TavrillonHealthSample SET ") + planted + " WHERE uuid = 'FULL'");
    s->resetStatistics();
    ASSERT_TRUE(s->upsertSamples(batch));
    EXPECT_EQ(s->statistics().rowsWritten, 1u);
    EXPECT_EQ(readBack(), sorted);
  }
}

// Uuids as the health store makes them: random, so that their order says nothing of time.
class RandomUUIDs {
 public:
  // Builds the usual 8-4-4-4-12 form from 32 random digits. The generator starts from a fixed
  // seed, so runs repeat, and two objects of this class give the same uuids in the same order.
  std::string next() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uuid;
    for (int i = 0; i < 32; ++i) {
      if (i == 8 || i == 12 || i == 16 || i == 20) uuid += '-';
      uuid += kHex[random_() % 16];
    }
    return uuid;
  }

 private:
  std::mt19937 random_{7};
};

// A day's heart rates from `day` days after kStoreT0, one every five minutes.
std::vector<Sample> heartRatesOfDay(int day, RandomUUIDs& uuids) {
  // 288 samples of 300 s each fill the 86400 s of a day. The values run from 60 to 99 and begin
  // again.
  std::vector<Sample> samples;
  for (int i = 0; i < 288; ++i)
    samples.push_back(storeSample(uuids.next(), Kind::heartRate, kStoreT0 + day * 86400.0 + i * 300,
                                  60 + i % 40));
  return samples;
}

TEST(HealthDataStoreWrites, ADaysNewRowsWriteAsFewPagesAfterMonthsAsAfterAWeek) {
  // What a day's sync adds to a file of `days` days: the pages it writes, whatever the file
  // already holds, should be about those that hold the new rows.
  auto pagesForNextDay = [](int days) {
    // Each call works on a file of its own. The history goes in as one batch and the counters are
    // reset after it, so the figure returned covers the next day's 288 rows alone.
    core::testing::TempDir dir;
    Store store(dir / "TavrillonHealth.sqlite");
    RandomUUIDs uuids;
    std::vector<Sample> history;
    for (int day = 0; day < days; ++day) {
      auto samples = heartRatesOfDay(day, uuids);
      history.insert(history.end(), samples.begin(), samples.end());
    }
    EXPECT_TRUE(store.upsertSamples(history));
    store.resetStatistics();
    EXPECT_TRUE(store.upsertSamples(heartRatesOfDay(days, uuids)));
    EXPECT_EQ(store.statistics().rowsWritten, 288u);
    return store.statistics().pagesWritten;
  };
  // The files hold 2016 and 34560 rows before the measured day. If the new rows were scattered
  // through an index by their random uuids, the larger file would need far more pages.
  const std::size_t week = pagesForNextDay(7);
  const std::size_t months = pagesForNextDay(120);
  EXPECT_GT(week, 0u);
  // Deeper trees after months: one more page for each of the table's and its indexes' levels.
  EXPECT_LE(months, week + 6) << "a week: " << week << " pages, months: " << months;
}

// A file of `days` days of history, four heart rates a day, and the next day's `count` samples.
struct DaysOfHistory {
  // The samples of history lie six hours apart. Those of the next day lie five minutes apart and
  // are built here but not stored, so that a test can measure storing them. Since the uuids come
  // from a fixed seed, two files with equal arguments get equal rows.
  explicit DaysOfHistory(const std::filesystem::path& file, int days, int count = 20)
      : store(file) {
    std::vector<Sample> history;
    for (int day = 0; day < days; ++day)
      for (int i = 0; i < 4; ++i)
        history.push_back(storeSample(uuids.next(), Kind::heartRate,
                                      kStoreT0 + day * 86400.0 + i * 21600, 60 + i));
    EXPECT_TRUE(store.upsertSamples(history));
    for (int i = 0; i < count; ++i)
      nextDay.push_back(storeSample(uuids.next(), Kind::heartRate,
                                    kStoreT0 + days * 86400.0 + i * 300, 70 + i % 10));
  }
  // SQLite's steps for a batch of the next day's samples.
  std::size_t stepsToStore(const std::vector<Sample>& batch) {
    // The counters start at zero for each batch, and rowsWritten can be read from the store
    // afterwards for the same batch.
    store.resetStatistics();
    EXPECT_TRUE(store.upsertSamples(batch));
    return store.statistics().vmSteps;
  }

  RandomUUIDs uuids;
  Store store;
  std::vector<Sample> nextDay;
};

TEST(HealthDataStoreWrites, ASyncsSamplesAreAddedAndFoundInTheirWeekAfterYearsAsAfterWeeks) {
  // A sync hands over a day's new samples, then the same again with one changed: each is looked
  // for in the week it starts in, not in every week of the file.
  struct Steps {
    std::size_t added, found;
  };
  auto stepsOfADay = [](int days) {
    core::testing::TempDir dir;
    DaysOfHistory file(dir / "TavrillonHealth.sqlite", days);
    // The first run stores samples the file lacks, the second meets them again. The fourth sample
    // goes from 73 to 99, so the second run should write one row and recognise the other 19.
    Steps steps{file.stepsToStore(file.nextDay), 0};
    EXPECT_EQ(file.store.statistics().rowsWritten, 20u);
    auto changed = file.nextDay;
    changed[3].value = 99;
    steps.found = file.stepsToStore(changed);
    EXPECT_EQ(file.store.statistics().rowsWritten, 1u);
    return steps;
  };
  const Steps weeks = stepsOfADay(14);
  const Steps years = stepsOfADay(730);
  // Two years hold about 52 times the rows of two weeks, and half as many steps again is the room
  // given for deeper trees. Looking in every week would go far beyond that bound.
  EXPECT_LE(years.added, weeks.added * 3 / 2)
      << "two weeks: " << weeks.added << " steps, two years: " << years.added;
  EXPECT_LE(years.found, weeks.found * 3 / 2)
      << "two weeks: " << weeks.found << " steps, two years: " << years.found;
}

// The three cases reach the same state by an insert, by a change of the start and by a change of
// the uuid. The store stays open while the other connection writes, so it has to notice the change
// from the file itself.
TEST_F(HealthDataStoreTest, ARowAnotherHandAddedMovedOrRenamedIsFoundByItsUuidInAnyWeek) {
  // What another hand did to the file before a sync hands over sample X of a week later.
  const struct {
    const char* what;
    std::vector<const char*> statements;
  } cases[] = {
      {"added", {"INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) "
                 "VALUES('X', 'heartRate', 1, 0, 0)"}},
      {"moved", {"UPDATE TavrillonHealthSample SET startDate = 0 WHERE uuid = 'X'"}},
      {"renamed",
       {"UPDATE TavrillonHealthSample SET startDate = 0 WHERE uuid = 'X'",
        "UPDATE TavrillonHealthSample SET uuid = 'X2' WHERE uuid = 'X'",
        "UPDATE TavrillonHealthSample SET uuid = 'X' WHERE uuid = 'X2'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = store();
    // Clears what the case before left, so that the case of the added row starts without X.
    // Deleting a uuid that is not stored succeeds too.
    ASSERT_TRUE(s->deleteSample("X"));
    const Sample x = storeSample("X", Kind::heartRate, kStoreT0 + 7 * 86400.0, 80);
    // In the case of the added row, X must not be stored beforehand: the planted row is then the
    // only one, and it starts at 0 instead of a week after kStoreT0.
    if (std::string_view(c.what) != "added") {
      ASSERT_TRUE(s->upsertSamples({x}));
    }
    {
      PlantedFile file(Store::storeURL());
      for (const char* statement : c.statements) file.run(statement);
    }
    // One row of X and one sample equal to x afterwards: the planted row was found and updated,
    // and no second one was added beside it.
    ASSERT_TRUE(s->upsertSamples({storeSample("Y"), x}));
    EXPECT_EQ(rowsOf("X"), 1);
    const auto read = s->samples(Kind::heartRate);
    EXPECT_EQ(std::count(read.begin(), read.end(), x), 1);
  }
}

// Both files hold the same history and receive the same batch, since their uuids come from equal
// seeds. The one difference is the trigger dropped from the second, so any extra steps are those
// of the check itself. A tenth more is allowed.
TEST(HealthDataStoreWrites, AUuidTheStoreLookedForIsNotLookedForAgainAsItsRowIsAdded) {
  // What adding a day's new samples costs, against the same on a file that keeps no uuids of two
  // rows at all: the file's own check for a second row is left to rows another hand adds.
  core::testing::TempDir dir;
  DaysOfHistory kept(dir / "kept.sqlite", 730);
  DaysOfHistory bare(dir / "bare.sqlite", 730);
  PlantedFile(dir / "bare.sqlite").run("DROP TRIGGER TavrillonHealthSample_twinAdded");
  const std::size_t checked = kept.stepsToStore(kept.nextDay);
  const std::size_t unchecked = bare.stepsToStore(bare.nextDay);
  EXPECT_EQ(kept.store.statistics().rowsWritten, 20u);
  EXPECT_LE(checked, unchecked * 11 / 10) << checked << " steps against " << unchecked;
}

TEST_F(HealthDataStoreTest, AStoredWindowIsFoundInOnePassAndRowsOutsideItAreStillLookedUp) {
  auto s = store();
  // 1001 samples a minute apart span less than 17 hours. The number is one more than two chunks of
  // 500, so a lookup by uuid would show in the counters as three fetches.
  std::vector<Sample> window;
  for (int i = 0; i < 1001; ++i)
    window.push_back(storeSample("W" + std::to_string(i), Kind::heartRate, kStoreT0 + 60.0 * i));
  ASSERT_TRUE(s->upsertSamples(window));
  auto readBack = [&] {
    auto read = s->samples(Kind::heartRate);
    std::sort(read.begin(), read.end(),
              [](const Sample& a, const Sample& b) { return a.startDate < b.startDate; });
    return read;
  };

  s->resetStatistics();
  ASSERT_TRUE(s->upsertSamples(window));
  EXPECT_EQ(s->statistics().rowsWritten, 0u);
  EXPECT_TRUE(s->statistics().chunkFetches.empty()) << "no uuid looked up one by one";

  // One sample changed and one now starts half a minute later; another hand moved one row
  // before the window, one after it and one to another kind: the one of another kind is found in
  // its week, the two moved to other weeks in every week, and every row ends as its sample.
  window[7].value = 99;
  window[8].startDate = window[8].startDate.addingTimeInterval(30);
  {
    PlantedFile file(Store::storeURL());
    file.run("UPDATE TavrillonHealthSample SET startDate = 0 WHERE uuid = 'W5'");
    file.run("UPDATE TavrillonHealthSample SET startDate = 4e9 WHERE uuid = 'W4'");
    file.run("UPDATE TavrillonHealthSample SET dataType = 'stepCount' WHERE uuid = 'W6'");
  }
  s->resetStatistics();
  ASSERT_TRUE(s->upsertSamples(window));
  EXPECT_EQ(s->statistics().rowsWritten, 5u);
  // W4 and W5 are the two uuids that are looked for in every week; W6 has kept its start and needs
  // no such search.
  EXPECT_EQ(s->statistics().chunkFetches, (std::vector<std::size_t>{2}));
  EXPECT_EQ(readBack(), window);
  // W6 has been turned back into a heart rate, not copied, so nothing is left under the other
  // kind.
  EXPECT_TRUE(s->samples(Kind::stepCount).empty());

  // A second row of one uuid, planted: the pass cannot tell which row is the uuid's first, so
  // every uuid is looked up and the twin merged.
  PlantedFile(Store::storeURL())
      .run(
          "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) "
          "VALUES('W9', 'heartRate', 1, 0, 0)");
  s->resetStatistics();
  ASSERT_TRUE(s->upsertSamples(window));
  EXPECT_EQ(s->statistics().chunkFetches, (std::vector<std::size_t>{500, 500, 1}));
  EXPECT_EQ(rowsOf("W9"), 1);
  EXPECT_EQ(readBack(), window);
}

TEST_F(HealthDataStoreTest, PlantedDuplicatesAreMergedByBatchesAndLeftBySingleUpserts) {
  ASSERT_TRUE(store()->isLoaded());
  {
    PlantedFile file(Store::storeURL());
    // Both uuids get two rows, valued 1 and 2, that start at 0. One pair is then met by a batch
    // and the other by a single upsert, which treat them differently.
    for (const char* uuid : {"TWIN", "PAIR"}) {
      for (int value : {1, 2}) {
        file.run(std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, "
                             "endDate) VALUES('") +
                 uuid + "', 'heartRate', " + std::to_string(value) + ", 0, 0)");
      }
    }
  }
  EXPECT_TRUE(store()->upsertSamples({storeSample("TWIN", Kind::heartRate, kStoreT0, 50)}));
  EXPECT_EQ(rowsOf("TWIN"), 1);

  EXPECT_TRUE(store()->upsert(storeSample("PAIR", Kind::heartRate, kStoreT0, 60)));
  EXPECT_EQ(rowsOf("PAIR"), 2);
  std::vector<double> values;
  for (const auto& s : store()->samples(Kind::heartRate)) {
    if (s.uuid == "PAIR") values.push_back(*s.value);
  }
  // The updated row starts at kStoreT0 and the one left still starts at 0, so 60 comes before 2 in
  // a read that goes latest first.
  EXPECT_EQ(values, (std::vector<double>{60, 2})) << "the first is updated, the second left";

  EXPECT_TRUE(store()->deleteSample("PAIR"));
  EXPECT_EQ(rowsOf("PAIR"), 0) << "a delete removes every sample of the uuid";
  EXPECT_TRUE(store()->deleteSample("NOT-STORED"));
  // The merged row of TWIN is what remains.
  EXPECT_EQ(store()->samples(Kind::heartRate).size(), 1u);
}

TEST_F(HealthDataStoreTest, ReadsGoLatestFirstAndLeaveOutRowsThatAreNoSample) {
  ASSERT_TRUE(store()->upsertSamples({storeSample("OLD", Kind::stepCount, kStoreT0),
                                      storeSample("NEW", Kind::stepCount, kStoreT0 + 7200),
                                      storeSample("MID", Kind::stepCount, kStoreT0 + 3600),
                                      storeSample("HR", Kind::heartRate, kStoreT0 + 9999)}));
  {
    // The bad rows start at 9e9, later than the real ones, so any that was let through would stand
    // first in the list. They all carry the record R, which lets the lookup by record be checked
    // with the same rows.
    PlantedFile file(Store::storeURL());
    const char* bad[] = {
        "'X1', 'bodyMass', 9e9, 9e9",      // not a kind
        "'X2', 'StepCount', 9e9, 9e9",     // not its raw text
        "'X3', 'stepCount', 'soon', 9e9",  // a start that is no date
        "x'00ff', 'stepCount', 9e9, 9e9",  // a uuid that is no text
    };
    for (const char* row : bad) {
      file.run(std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, "
                           "appRecordID) VALUES(") +
               row + ", 'R')");
    }
    file.run(
        "INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, appRecordID, "
        "deleted) VALUES('GONE', 'stepCount', 9e9, 9e9, 'R', 1)");
  }
  std::vector<std::string> order;
  for (const auto& s : store()->samples(Kind::stepCount)) order.push_back(s.uuid);
  EXPECT_EQ(order, (std::vector<std::string>{"NEW", "MID", "OLD"}));
  // The optional tells a failed read from one that found nothing, a difference that
  // samplesForAppRecord does not show.
  const auto forRecord = store()->readSamplesForAppRecord("R");
  ASSERT_TRUE(forRecord);
  EXPECT_TRUE(forRecord->empty()) << "an empty read, not a failed one";
}

TEST_F(HealthDataStoreTest, PlantedFieldsOfAnotherStorageClassReadAsAbsentOrConverted) {
  // What another hand may leave in the optional columns once the columns' affinities have had
  // their say: each row's one odd field, and what the sample shows of it.
  struct Case {
    const char* uuid;
    const char* column;
    const char* stored;
    std::function<void(const Sample&)> expect;
  };
  // SQLite keeps what it cannot convert: a word in a REAL column stays text, and 2.9 in an INTEGER
  // column stays a real number. It does turn 5 in a TEXT column into '5'. The expected results
  // follow from that: text columns show the digits, a fractional stage is cut towards zero, and a
  // stage beyond 32 bits is absent.
  const Case cases[] = {
      {"V", "value", "'many'", [](const Sample& s) { EXPECT_FALSE(s.value); }},
      {"V2", "secondaryValue", "x'01'", [](const Sample& s) { EXPECT_FALSE(s.secondaryValue); }},
      {"U", "unit", "5", [](const Sample& s) { EXPECT_EQ(s.unit, "5"); }},
      {"N", "sourceName", "x'41'", [](const Sample& s) { EXPECT_FALSE(s.sourceName); }},
      {"M", "metadataData", "'text'", [](const Sample& s) { EXPECT_FALSE(s.metadataData); }},
      {"M0", "metadataData", "x''",
       [](const Sample& s) { EXPECT_EQ(s.metadataData, core::Data{}); }},
      {"S", "sleepStage", "2.9", [](const Sample& s) { EXPECT_EQ(s.sleepStage, 2); }},
      {"S-", "sleepStage", "-2.9", [](const Sample& s) { EXPECT_EQ(s.sleepStage, -2); }},
      {"SI", "sleepStage", "5000000000", [](const Sample& s) { EXPECT_FALSE(s.sleepStage); }},
      {"SF", "sleepStage", "1e300", [](const Sample& s) { EXPECT_FALSE(s.sleepStage); }},
      {"ST", "sleepStage", "'deep'", [](const Sample& s) { EXPECT_FALSE(s.sleepStage); }},
      {"R", "appRecordID", "7", [](const Sample& s) { EXPECT_EQ(s.appRecordID, "7"); }},
      {"D", "startDate", "1767225600",
       [](const Sample& s) {
         EXPECT_EQ(s.startDate.secondsSince1970, kStoreT0);  // an integer date is a date
       }},
  };
  ASSERT_TRUE(store()->readSamples(Kind::sleep));  // the file and its table made
  {
    PlantedFile file(Store::storeURL());
    for (const Case& c : cases) {
      // startDate is already in the column list, so its case replaces the value there and leaves
      // out the extra column that the other cases add.
      const bool date = std::string(c.column) == "startDate";
      file.run(
          std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, ") +
          (date ? "" : std::string(c.column) + ", ") + "appRecordID) VALUES('" + c.uuid + "', '" +
          std::string(rawValue(Kind::sleep)) + "', " + (date ? c.stored : "9e8") + ", 9e8" +
          (date ? "" : std::string(", ") + c.stored) + ", 'P')");
    }
  }
  const auto read = store()->samples(Kind::sleep);
  // No row is dropped for an odd optional field; the field alone is lost or converted.
  ASSERT_EQ(read.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    const auto found =
        std::find_if(read.begin(), read.end(), [&](const Sample& s) { return s.uuid == c.uuid; });
    ASSERT_NE(found, read.end());
    EXPECT_EQ(found->dataType, Kind::sleep);
    c.expect(*found);
  }
}

TEST_F(HealthDataStoreTest, SampleValuesAreTheSamplesValuesInTheirOrder) {
  Sample own = storeSample("OWN", Kind::bloodPressure, kStoreT0 + 60, 120);
  own.secondaryValue = 80;
  own.appRecordID = "REC";
  Sample other = storeSample("OTHER", Kind::bloodPressure, kStoreT0 + 120, 130);
  // An infinite value must come back from the file as it went in and not as an absent one.
  other.secondaryValue = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(store()->upsertSamples(
      {own, other, storeSample("BARE", Kind::bloodPressure, kStoreT0, std::nullopt),
       storeSample("HR", Kind::heartRate, kStoreT0 + 999)}));
  {
    PlantedFile file(Store::storeURL());
    // Rows that are no sample, a deleted one, and odd storage classes in the read columns.
    const char* rows[] = {
        "'X1', 'bloodPressure', 'soon', 9e8, NULL, NULL, 0",
        "x'00ff', 'bloodPressure', 9e8, 9e8, NULL, NULL, 0",
        "'X2', 'bloodPressure', 9e8, 'later', NULL, NULL, 0",
        "'GONE', 'bloodPressure', 9e8, 9e8, 1, NULL, 1",
        "'TXT', 'bloodPressure', 9e8, 9e8, 'many', NULL, 0",
        "'INT', 'bloodPressure', 1767225000, 9e8, 5, 7, 0",
        "'NUMREC', 'bloodPressure', 9e8, 9e8, 1, 2, 0",
    };
    for (const char* row : rows)
      file.run(std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, "
                           "value, appRecordID, deleted) VALUES(") +
               row + ")");
  }
  std::vector<Tavrillon_HealthSampleValue_QX> expected;
  // The expected list is derived from the full samples, so the shorter read is held to the same
  // rows, conversions and order. Its last field says merely whether the sample has a record; the
  // record 7 of a planted row, stored as the text '7', counts as one.
  for (const auto& sample : store()->samples(Kind::bloodPressure))
    expected.push_back(
        {sample.startDate, sample.value, sample.secondaryValue, sample.appRecordID.has_value()});
  // OWN, OTHER, BARE, TXT, INT and NUMREC. TXT counts although its value is a word, since that
  // makes just the value absent.
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(store()->sampleValues(Kind::bloodPressure), expected);
  EXPECT_EQ(store()->sampleValues(Kind::sleep), std::vector<Tavrillon_HealthSampleValue_QX>{});
}

TEST_F(HealthDataStoreTest, ReadsOfASpanOrOfTheFirstWantedValueAgreeWithTheWholeRead) {
  ASSERT_TRUE(store()->upsertSamples({storeSample("A", Kind::stepCount, kStoreT0, 10),
                                      storeSample("B", Kind::stepCount, kStoreT0 + 600, 0),
                                      storeSample("C", Kind::stepCount, kStoreT0 + 1200, 30),
                                      storeSample("D", Kind::stepCount, kStoreT0 + 1200, 40),
                                      storeSample("E", Kind::stepCount, kStoreT0 + 1800, 50),
                                      storeSample("HR", Kind::heartRate, kStoreT0 + 900, 60)}));
  {
    PlantedFile file(Store::storeURL());
    // Rows that are no sample, a deleted one and an integer date among them.
    const char* rows[] = {
        "'X1', 'stepCount', 'soon', 9e8, 5, 0",
        "'X2', 'stepCount', 1767226000, 'later', 5, 0",
        "'GONE', 'stepCount', 1767226000, 9e8, 5, 1",
        "'INT', 'stepCount', 1767226500, 9e8, 7, 0",
    };
    for (const char* row : rows)
      file.run(std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, "
                           "value, deleted) VALUES(") +
               row + ")");
  }
  const auto whole = store()->samples(Kind::stepCount);
  // A to E and INT, whose start is 900 s after kStoreT0. X1 and X2 lack a date and GONE is marked
  // deleted.
  ASSERT_EQ(whole.size(), 6u);
  const auto uuids = [](const std::vector<Sample>& samples) {
    std::vector<std::string> out;
    for (const auto& s : samples) out.push_back(s.uuid);
    return out;
  };
  const double spans[][2] = {
      {kStoreT0, kStoreT0 + 1200},         // the end belongs to the next span
      {kStoreT0 + 1200, kStoreT0 + 1201},  // two samples of one start
      {kStoreT0 + 600, kStoreT0 + 9e4},    // the integer date with the others
      {kStoreT0 - 9e4, kStoreT0},          // nothing
  };
  for (const auto& span : spans) {
    SCOPED_TRACE(span[0] - kStoreT0);
    std::vector<Sample> expected;
    std::copy_if(whole.begin(), whole.end(), std::back_inserter(expected), [&](const Sample& s) {
      // The start belongs to the span and the end does not, so two spans that meet share no
      // sample. The first span holds A, B and INT but neither C nor D, which start at its very
      // end.
      return s.startDate.secondsSince1970 >= span[0] && s.startDate.secondsSince1970 < span[1];
    });
    EXPECT_EQ(uuids(store()->samplesStartingIn(Kind::stepCount, core::Date{span[0]},
                                               core::Date{span[1]})),
              uuids(expected));
    // The uuids are compared first for a short message; this compares every field.
    EXPECT_EQ(store()->samplesStartingIn(Kind::stepCount, core::Date{span[0]}, core::Date{span[1]}),
              expected);
  }

  using Value = Tavrillon_HealthSampleValue_QX;
  // The predicates stop at different depths of the list: at the first value, partway, at the
  // oldest one, at a value of 0 that must not be taken for an absent one, and nowhere at all.
  const std::function<bool(const Value&)> wanted[] = {
      [](const Value&) { return true; },
      [](const Value& v) { return v.value && *v.value < 45; },
      [](const Value& v) { return v.value && *v.value == 10; },
      [](const Value& v) { return v.value && *v.value == 0; },
      [](const Value& v) { return v.value && *v.value > 99; },
  };
  const auto values = store()->sampleValues(Kind::stepCount);
  for (std::size_t i = 0; i < std::size(wanted); ++i) {
    SCOPED_TRACE(i);
    // The values come latest first, so the first match in the list is the latest one, and the
    // store's own search must stop at the same.
    const auto found = std::find_if(values.begin(), values.end(), wanted[i]);
    EXPECT_EQ(store()->firstSampleValue(Kind::stepCount, wanted[i]),
              found == values.end() ? std::nullopt : std::optional(*found));
  }
  EXPECT_EQ(store()->firstSampleValue(Kind::sleep, wanted[0]), std::nullopt);
}

// Start and end are seconds from kStoreT0 and are not checked against each other, which lets a
// test build a period that ends before it starts.
Sample sleepPeriod(const char* uuid, double start, double end, std::int32_t stage) {
  Sample s = storeSample(uuid, Kind::sleep, kStoreT0 + start, std::nullopt);
  s.endDate = core::Date{kStoreT0 + end};
  s.sleepStage = stage;
  return s;
}

TEST_F(HealthDataStoreTest, OverlapsAndSpansOfSleepAgreeWithTheWholeRead) {
  ASSERT_TRUE(store()->upsertSamples(
      {sleepPeriod("BED", 0, 9000, 0), sleepPeriod("CORE", 600, 3600, 3),
       sleepPeriod("DEEP", 3600, 5400, 4), sleepPeriod("REM", 5400, 9000, 5),
       sleepPeriod("BACK", 7000, 6000, 3), sleepPeriod("LATE", 20000, 20000, 2)}));
  // Opens and closes a connection for each row, so every planted row is committed on its own
  // before the store reads again.
  const auto plant = [](const char* row) {
    PlantedFile(Store::storeURL())
        .run(std::string("INSERT INTO TavrillonHealthSample(uuid, dataType, startDate, endDate, "
                         "sleepStage, deleted) VALUES(") +
             row + ")");
  };
  // Rows that are no sample, a deleted one, stages of other storage classes and integer dates.
  for (const char* row : {
           "'X1', 'sleep', 'soon', 1767226000, 3, 0",
           "x'00ff', 'sleep', 1767226000, 1767227000, 3, 0",
           "'GONE', 'sleep', 1767226000, 1767236000, 3, 1",
           "'FRACTION', 'sleep', 1767226100, 1767226900, 2.9, 0",
           "'WORD', 'sleep', 1767226200, 1767226800, 'deep', 0",
           "'INT', 'sleep', 1767226300, 1767226700, NULL, 0",
       }) {
    plant(row);
  }

  const double windows[][2] = {
      {3600, 3601},  // DEEP starts, CORE ends: only what reaches into it
      {5000, 8000},  // BACK ends before it starts
      {0, 600},      // BED alone, and what began before it
      {-600, 0},     // nothing, unless begun before
      {-4e5, 3e5},   // everything
  };
  using Span = Tavrillon_HealthSampleSpan_QX;
  const std::function<bool(const Span&)> wanted[] = {
      [](const Span&) { return true; },
      [](const Span& s) { return s.sleepStage == 3; },
      [](const Span& s) { return s.sleepStage && *s.sleepStage > 0 && s.endDate > s.startDate; },
      [](const Span& s) { return s.endDate.secondsSince1970 < kStoreT0 + 5000; },
      [](const Span&) { return false; },
  };
  // Derives the expected answers from the plain read of every sample and compares the narrower
  // reads with them. It runs again after each change of the file, so what the store remembers from
  // an earlier round is put to the test.
  const auto agree = [&](std::size_t count) {
    const auto whole = store()->samples(Kind::sleep);
    ASSERT_EQ(whole.size(), count);
    std::vector<Span> spans;
    for (const auto& s : whole) spans.push_back({s.startDate, s.endDate, s.sleepStage});
    for (const auto& window : windows) {
      SCOPED_TRACE(window[0]);
      std::vector<Sample> expected;
      std::copy_if(whole.begin(), whole.end(), std::back_inserter(expected), [&](const Sample& s) {
        // Both comparisons are strict: a period that ends as the window starts, or starts as it
        // ends, does not overlap. For the window from 3600 to 3601, CORE ends at 3600 and is left
        // out while DEEP starts there and is in.
        return s.startDate.secondsSince1970 < kStoreT0 + window[1] &&
               s.endDate.secondsSince1970 > kStoreT0 + window[0];
      });
      EXPECT_EQ(store()->samplesOverlapping(Kind::sleep, core::Date{kStoreT0 + window[0]},
                                            core::Date{kStoreT0 + window[1]}),
                expected);
    }
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
      SCOPED_TRACE(i);
      std::optional<Span> latest;
      for (const Span& span : spans) {
        // A later end replaces the span and an equal one does not. Of several that end together,
        // the one met first stays, which is the one with the latest start.
        if (wanted[i](span) && (!latest || span.endDate > latest->endDate)) latest = span;
      }
      EXPECT_EQ(store()->latestEndingSpan(Kind::sleep, wanted[i]), latest);
    }
  };
  // Six periods of the store's own and the planted FRACTION, WORD and INT, whose odd stages do not
  // keep them from being samples.
  agree(9);
  // Longer periods than any before, reaching into the windows from days earlier: one that
  // another connection wrote, one of this one's own, then a row whose end is no date.
  plant("'LONG', 'sleep', 1767052800, 1767229600, 3, 0");
  agree(10);
  // Starts 900000 s, over ten days, before kStoreT0 and ends after every other period. A store
  // that took an earlier longest length as its bound would start its search too late to find it.
  ASSERT_TRUE(store()->upsert(sleepPeriod("LONGER", -9e5, 25000, 4)));
  agree(11);
  // SQLite orders any text after any number, so an end of 'later' passes a plain comparison with a
  // date. The count stays at 11 because the row must be refused by the type of its end.
  plant("'X2', 'sleep', 1766000000, 'later', 3, 0");
  agree(11);

  EXPECT_EQ(store()->latestEndingSpan(Kind::heartRate, wanted[0]), std::nullopt);
}

TEST_F(HealthDataStoreTest, AnOperationInsidePerformAndWaitRunsWhileOtherThreadsWait) {
  auto s = store();
  std::size_t seenByOther = 0;
  // The thread is declared outside the block and joined after it. Joining inside would hang, as
  // the thread waits for a lock that the block holds until it returns.
  std::thread other;
  s->performAndWait([&] {
    std::latch started(1);
    other = std::thread([&] {
      started.count_down();
      seenByOther = s->samples(Kind::heartRate).size();
    });
    // Makes sure the other thread is running before the first write, so that its read has a real
    // chance to come between the writes if the lock did not hold.
    started.wait();
    // Reentrant: the operations take the lock the block already holds.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(s->upsert(storeSample("R" + std::to_string(i))));
    s->performAndWait([&] { EXPECT_TRUE(s->deleteSample("R0")); });
    // Twenty were added and R0 was deleted, so the inner block's work is seen at once. Any other
    // number in seenByOther would mean a read of a half-done state.
    EXPECT_EQ(s->samples(Kind::heartRate).size(), 19u);
  });
  other.join();
  EXPECT_EQ(seenByOther, 19u) << "the other thread's read waited for the whole block";
}

TEST_F(HealthDataStoreTest, AFailedCommitIsRolledBackReportedAndNotKeptForLater) {
  auto s = store();
  ASSERT_TRUE(s->upsert(storeSample("KEEP", Kind::heartRate, kStoreT0, 70)));
  core::LogCapture log;
  s->failNextCommitForTesting();
  // The batch both changes a stored row and adds new ones, so the checks below cover the two kinds
  // of rollback: KEEP is 70 again, and neither LOST1 nor LOST2 is there.
  EXPECT_FALSE(s->upsertSamples({storeSample("KEEP", Kind::heartRate, kStoreT0, 99),
                                 storeSample("LOST1"), storeSample("LOST2")}));
  EXPECT_TRUE(log.contains("[HealthKit] Core Data save failed: "));
  const auto kept = s->samples(Kind::heartRate);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].value, 70.0);

  // The failure was asked for one commit and is used up. This one goes through and must carry
  // nothing over from the batch that failed.
  ASSERT_TRUE(s->upsert(storeSample("NEXT")));
  EXPECT_EQ(s->samples(Kind::heartRate).size(), 2u) << "the failed batch does not come back";

  s->failNextCommitForTesting();
  EXPECT_FALSE(s->deleteSample("KEEP"));
  EXPECT_EQ(rowsOf("KEEP"), 1);
}

TEST_F(HealthDataStoreTest, SamplesMissingFromAWindowAreRemovedForTheirKindOnly) {
  auto s = store();
  // The window reaches from here on without an end, and a sample belongs to it if it ends at this
  // moment or later, not if it merely starts there.
  const double window = kStoreT0 + 3600;
  // Each ends 60 s after its start.
  ASSERT_TRUE(s->upsertSamples({
      storeSample("ENDS-BEFORE", Kind::heartRate, window - 61),
      storeSample("ENDS-AT-START", Kind::heartRate, window - 60),
      storeSample("RETURNED", Kind::heartRate, window + 10),
      storeSample("GONE", Kind::heartRate, window + 20),
      storeSample("OTHER-KIND", Kind::stepCount, window + 30),
  }));
  s->resetStatistics();
  // Removed are ENDS-AT-START, which ends exactly at the window's start, and GONE. ENDS-BEFORE
  // ends one second too early to belong, and ELSE names no row and changes nothing.
  EXPECT_EQ(s->deleteSamplesMissing(Kind::heartRate, core::Date{window}, {"RETURNED", "ELSE"}),
            std::optional<std::size_t>(2));
  EXPECT_EQ(s->statistics().transactions, 1u);
  std::vector<std::string> left;
  for (const auto& sample : s->samples(Kind::heartRate)) left.push_back(sample.uuid);
  EXPECT_EQ(left, (std::vector<std::string>{"RETURNED", "ENDS-BEFORE"}));
  EXPECT_EQ(s->samples(Kind::stepCount).size(), 1u);
  s->resetStatistics();
  EXPECT_EQ(s->deleteSamplesMissing(Kind::heartRate, core::Date{window}, {"RETURNED"}),
            std::optional<std::size_t>(0));
  EXPECT_EQ(s->statistics().transactions, 0u) << "nothing to remove writes nothing";

  // A failed removal keeps every sample.
  core::LogCapture log;
  s->failNextCommitForTesting();
  // An empty kept list means that the window holds nothing any more, so RETURNED would go. The
  // empty result stands for a failure, unlike a count of 0.
  EXPECT_EQ(s->deleteSamplesMissing(Kind::heartRate, core::Date{window}, {}), std::nullopt);
  EXPECT_TRUE(log.contains("[HealthKit] Core Data save failed: "));
  EXPECT_EQ(rowsOf("RETURNED"), 1);
  // The same call without the failure removes the row, which shows that it had been due for
  // removal.
  EXPECT_EQ(s->deleteSamplesMissing(Kind::heartRate, core::Date{window}, {}),
            std::optional<std::size_t>(1));
}

TEST_F(HealthDataStoreTest, AReconcileWalksAsFarAfterAMonthOfHistoryAsAfterTwoDays) {
  auto s = store();
  // A window of heart rates every five minutes; a history of them before it, up to ten minutes
  // before it begins, of two days and then of a month; steps of an hour beside them.
  const double windowStart = kStoreT0 + 40 * 86400.0;
  std::vector<Sample> window;
  std::vector<std::string> uuids;
  for (int i = 0; i < 600; ++i) {
    window.push_back(
        storeSample("W" + std::to_string(i), Kind::heartRate, windowStart + 300.0 * i));
    uuids.push_back(window.back().uuid);
  }
  ASSERT_TRUE(s->upsertSamples(window));
  const auto storeHistory = [&](int fromDay, int toDay) {
    std::vector<Sample> history;
    for (int d = fromDay; d < toDay; ++d) {
      // Day 0 is the one just before the window, and higher numbers lie further back, so the
      // second call adds older days without touching those already stored.
      const double day = windowStart - (d + 1) * 86400.0;
      for (int i = 0; i < 142; ++i) {
        history.push_back(storeSample("H" + std::to_string(d) + "-" + std::to_string(i),
                                      Kind::heartRate, day + 600.0 * i));
      }
      Sample steps = storeSample("S" + std::to_string(d), Kind::stepCount, day);
      // Longer than any heart rate here: were the longest duration taken over both kinds, it would
      // widen the search for heart rates.
      steps.endDate = core::Date{day + 3600};
      history.push_back(steps);
    }
    ASSERT_TRUE(s->upsertSamples(history));
  };
  // The rows each stepped through and the steps SQLite took: what it walked.
  using Walked = std::pair<std::size_t, std::size_t>;
  struct Pass {
    const char* what;
    std::function<std::optional<std::size_t>()> run;
  };
  // The first pass is what a sync does, a batch and then the removal; the second leaves the batch
  // out, so the cost of the removal shows by itself. Both take the store by reference and so use
  // whichever connection is open at the time.
  const Pass passes[] = {
      {"the reconcile",
       [&]() -> std::optional<std::size_t> {
         if (!s->upsertSamples(window)) return std::nullopt;
         return s->deleteSamplesMissing(Kind::heartRate, core::Date{windowStart}, uuids);
       }},
      {"the removal alone",
       [&] { return s->deleteSamplesMissing(Kind::heartRate, core::Date{windowStart}, uuids); }},
  };
  // Each pass first on a connection of its own, as at a launch, then again on it.
  const auto walkOfEachPass = [&] {
    std::vector<Walked> walks;
    for (const Pass& pass : passes) {
      SCOPED_TRACE(pass.what);
      // The test's own pointer has to go first. While it is held, resetting the shared one would
      // leave the old connection alive, and the pass would not start on a new one.
      s.reset();
      Store::resetShared();
      s = store();
      for (const char* run : {"first", "again"}) {
        SCOPED_TRACE(run);
        s->resetStatistics();
        EXPECT_EQ(pass.run(), std::optional<std::size_t>(0));
        // Neither pass has anything to write, so the figures are pure reading.
        EXPECT_EQ(s->statistics().rowsWritten, 0u);
        walks.emplace_back(s->statistics().rowsVisited, s->statistics().vmSteps);
      }
    }
    return walks;
  };
  storeHistory(0, 2);
  const std::vector<Walked> afterTwoDays = walkOfEachPass();
  storeHistory(2, 30);
  // The numbers must be equal, not just close: 28 more days of history may not add a single row or
  // step to a pass over the same window.
  EXPECT_EQ(walkOfEachPass(), afterTwoDays);
}

// Reconciles the window on one file and on a copy of it, there as upsertSamples and then
// deleteSamplesMissing, here at once: both files must end with the same rows.
TEST(HealthDataStoreReconcile, AWindowsRemovalFindsWhatItNoLongerHoldsAmongPlantedRows) {
  // Heart rates of a minute every ten minutes; the window begins with H5.
  const double windowStart = kStoreT0 + 3000;
  const auto heart = [](const char* uuid, double start) {
    return storeSample(uuid, Kind::heartRate, kStoreT0 + start);
  };
  std::vector<Sample> stored;
  // H0 to H9 start every 600 s, so H5 starts at 3000 s, where the window begins, and H4 is over at
  // 2460 s, before it.
  for (int i = 0; i < 10; ++i)
    stored.push_back(heart(("H" + std::to_string(i)).c_str(), 600.0 * i));
  Sample steps = storeSample("STEPS", Kind::stepCount, kStoreT0 + 3600);
  stored.push_back(steps);
  const std::vector<Sample> asStored(stored.begin() + 5, stored.begin() + 10);
  const auto uuidsOf = [](const std::vector<Sample>& samples) {
    std::vector<std::string> uuids;
    for (const auto& x : samples) uuids.push_back(x.uuid);
    return uuids;
  };
  const auto plant = [](const std::string& row) {
    // The row is captured by value because the setup runs later, when the argument is gone. The
    // setup opens its own connection while the store is open, as another program would.
    return [row](Store&, const std::filesystem::path& file) {
      PlantedFile(file).run(
          "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate, deleted) "
          "VALUES(" +
          row + ")");
    };
  };
  using Setup = std::function<void(Store&, const std::filesystem::path&)>;
  const auto both = [](Setup first, Setup second) {
    return [first, second](Store& s, const std::filesystem::path& f) {
      first(s, f);
      second(s, f);
    };
  };
  const auto changed = [&] {
    std::vector<Sample> batch = asStored;
    // H5 is changed, NEW is added and then positions 3 and 4, H8 and H9, are taken out, which
    // leaves H5, H6, H7 and NEW.
    batch[0].value = 99;
    batch.push_back(heart("NEW", 9000));
    batch.erase(batch.begin() + 3, batch.begin() + 5);  // H8 and H9 are gone
    return batch;
  }();
  struct Case {
    const char* what;
    Setup setup;  // on each file before the reconcile, its store opened
    std::vector<Sample> batch;
    std::vector<std::string> kept;
    double windowStart;
    std::optional<std::size_t> removed;
  };
  std::vector<std::string> changedKept = uuidsOf(changed);
  // A uuid the window is said to hold but which has no row in the file. It must neither count nor
  // disturb the removal.
  changedKept.push_back("RETURNED-UNREAD");
  // For the row whose length rounds down, end minus start is 1e17 + 16.1, and doubles of that size
  // lie 16 apart, so it is held as 1e17 + 16. The window's start less that length is 0, above the
  // row's own start of -0.1. A search bounded by the longest length alone would pass the row by.
  const Case cases[] = {
      {"all stored as they are", {}, asStored, uuidsOf(asStored), windowStart, 0},
      {"one changed, one new, two gone", {}, changed, changedKept, windowStart, 2},
      {"rows planted by another hand",
       both(both(plant("x'00ff', 'heartRate', 1, 1767229000, 1767229000, 0"),  // no text uuid
                 plant("'INT', 'heartRate', 1, 1767229100, 1767229160, 0")),   // integer dates
            both(both(plant("'GONE', 'heartRate', 1, 1767229200, 1767229260, 1"),
                      plant("'SOON', 'heartRate', 1, 'soon', 1767229300, 0")),
                 both(plant("'BARE', 'heartRate', NULL, 1767229400, 1767229460, 0"),
                      plant("'OLD', 'heartRate', 1, 0, 60, 0")))),
       [&] {
         // 3800 s after kStoreT0 is 1767229400, the start of the planted BARE, so the batch meets
         // that row and gives it a value.
         std::vector<Sample> batch = asStored;
         batch.push_back(heart("BARE", 3800));
         return batch;
       }(),
       [&] {
         // BARE is kept and OLD ends long before the window. The four that go are the row with a
         // blob for a uuid, INT, GONE and SOON: the removal also takes rows that a read leaves
         // out.
         std::vector<std::string> kept = uuidsOf(asStored);
         kept.push_back("BARE");
         return kept;
       }(),
       windowStart, 4},
      {"a row whose end is no date", plant("'LATER', 'heartRate', 1, 0, 'later', 0"), asStored,
       uuidsOf(asStored), windowStart, 1},
      {"a long row another connection wrote after the store looked",
       both(
           [&](Store& s, const std::filesystem::path&) {
             // A first removal that keeps everything and finds nothing to do. It lets the store
             // learn how long its rows are before the other connection adds one of about two
             // weeks.
             ASSERT_EQ(
                 s.deleteSamplesMissing(Kind::heartRate, core::Date{windowStart}, uuidsOf(stored)),
                 std::optional<std::size_t>(0));
           },
           plant("'LONG', 'heartRate', 1, 1766000000, 1767229000, 0")),
       asStored, uuidsOf(asStored), windowStart, 1},
      {"a row whose length rounds down",
       plant("'ROUND', 'heartRate', 1, -0.1, 100000000000000016, 0"), asStored, uuidsOf(asStored),
       1e17 + 16, 1},
      {"a uuid stored twice", plant("'H6', 'heartRate', 5, 0, 60, 0"), asStored, uuidsOf(asStored),
       windowStart, 0},
      {"rows moved before the window and to another kind",
       [](Store&, const std::filesystem::path& file) {
         // The batch that follows has both samples and puts the rows back into the window and
         // under their kind. The removal, which runs after it, then finds nothing missing.
         PlantedFile planted(file);
         planted.run("UPDATE TavrillonHealthSample SET startDate = 0 WHERE uuid = 'H6'");
         planted.run("UPDATE TavrillonHealthSample SET dataType = 'stepCount' WHERE uuid = 'H7'");
       },
       asStored, uuidsOf(asStored), windowStart, 0},
      {"a sample the kept uuids lack",
       {},
       [&] {
         std::vector<Sample> batch = asStored;
         // The batch stores this sample and the removal takes it out again at once, since the kept
         // list decides and not the batch.
         batch.push_back(heart("UNKEPT", 8000));
         return batch;
       }(),
       uuidsOf(asStored),
       windowStart,
       1},
      {"a sample of another kind",
       {},
       [&] {
         std::vector<Sample> batch = asStored;
         // Its uuid is missing from the kept list, too, but the removal is for heart rates and
         // leaves a step count alone.
         batch.push_back(storeSample("STEPS", Kind::stepCount, kStoreT0 + 3600, 7));
         return batch;
       }(),
       uuidsOf(asStored),
       windowStart,
       0},
      {"nothing returned", {}, {}, {}, windowStart, 5},
      {"a commit that fails",
       [](Store& s, const std::filesystem::path&) { s.failNextCommitForTesting(); }, changed,
       changedKept, windowStart, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::testing::TempDir dir;
    const auto file = dir / "window.sqlite";
    {
      // Filled by one store and closed, then reconciled by another, so the second starts with no
      // knowledge of the rows but what the file gives it.
      Store s(file);
      ASSERT_TRUE(s.upsertSamples(stored));
    }
    std::optional<std::size_t> removed;
    {
      Store s(file);
      if (c.setup) c.setup(s, file);
      // The removal runs only after a batch that succeeded. After a failed commit the result stays
      // empty, which is what that case expects.
      if (s.upsertSamples(c.batch))
        removed = s.deleteSamplesMissing(Kind::heartRate, core::Date{c.windowStart}, c.kept);
    }
    EXPECT_EQ(removed, c.removed);
  }
}

// Overwrites every page after the header's and the schema's with bytes that are no b-tree
// page: the file opens, and the first read of its rows finds it malformed.
void damagePagesAfterTheFirst(const std::filesystem::path& file) {
  const auto size = std::filesystem::file_size(file);
  ASSERT_GT(size, 4096u * 4);
  // The schema can take more than one page, and those must stay readable or the file would not
  // open at all. Pages are counted from 1, so their last number times 4096 is the offset of the
  // first byte to overwrite. The count is -1 if SQLite was built without the dbstat table, and the
  // check then ends the damage here.
  const std::int64_t schemaPages =
      PlantedFile(file).count("SELECT max(pageno) FROM dbstat WHERE name = 'sqlite_schema'");
  ASSERT_GE(schemaPages, 1);
  std::string bytes = core::testing::readFile(file);
  for (auto i = static_cast<std::size_t>(schemaPages) * 4096; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(0xA5 ^ (i % 251));
  core::testing::writeFile(file, bytes);
}

// A file of 400 heart rates with every kind read whole, closed with its write-ahead log
// checkpointed into it.
void fillAndClose(const std::filesystem::path& file) {
  {
    // The block ends the store's life before the file is looked at.
    Store filled(file);
    std::vector<Sample> samples;
    for (int i = 0; i < 400; ++i)
      samples.push_back(storeSample("S" + std::to_string(i), Kind::heartRate, kStoreT0 + i));
    ASSERT_TRUE(filled.upsertSamples(samples));
    for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) filled.markImported(kind);
  }
  // The tests damage the main file alone. If a write-ahead log were left beside it, SQLite could
  // read good pages from there and the damage would go unseen.
  ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

TEST(HealthDataStoreOpening, ADamagedFileIsSetAsideForANewOneThatWantsEveryKindReadAgain) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    const char* why;
  };
  // The two kinds are found at different points: a file without SQLite's header is refused
  // outright, whereas one with a good schema opens. The last field is the start of the reason
  // expected in the log.
  const Case cases[] = {
      {"not a database",
       [](const std::filesystem::path& f) { core::testing::writeFile(f, std::string(8192, 'x')); },
       "file is not a database"},
      {"malformed pages", damagePagesAfterTheFirst, "quick check: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::testing::TempDir dir;
    const auto file = dir / "TavrillonHealth.sqlite";
    fillAndClose(file);
    c.damage(file);
    const std::string damaged = core::testing::readFile(file);

    core::LogCapture log;
    // Built without a check of isLoaded, because the point at which the damage shows depends on
    // its kind. The reopen is what both cases must come through.
    Store s(file);
    // Whatever the damage, the first read finds it, and the sync's reopen replaces the file.
    s.readSamples(Kind::heartRate);
    ASSERT_TRUE(s.reopenIfNeeded());
    EXPECT_TRUE(s.isLoaded());
    // An empty list and not an empty optional: the new file reads well and has no rows.
    EXPECT_EQ(s.readSamples(Kind::heartRate), std::vector<Sample>{});
    for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
      EXPECT_TRUE(s.needsFullImport(kind)) << rawValue(kind);
    }
    EXPECT_TRUE(s.upsert(storeSample("NEW")));
    EXPECT_EQ(s.samples(Kind::heartRate).size(), 1u);

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with("TavrillonHealth.sqlite.corrupt-"))
        aside.push_back(entry.path());
    }
    // One file set aside, compared byte for byte with the damaged one, so that nothing of the old
    // data is lost or altered.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(core::testing::readFile(aside[0]), damaged) << "kept as it was";
    const auto lines = log.lines();
    // A single line for the whole recovery. It must carry the reason at its start and the new name
    // of the old file at its end.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(std::string("[HealthKit] Local store damaged (") + c.why))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with("): set aside as " + aside[0].filename().string() +
                                   ", imported again from Apple Health at the next sync"))
        << lines[0];
  }
}

// Two bytes of a leaf page's cell pointers changed: SQLite opens the file and answers reads, and
// only a look at every page finds that cell out of its page.
void damageACellOfALeafPage(const std::filesystem::path& file) {
  std::string bytes = core::testing::readFile(file);
  // The header of a database file holds the page size in bytes 16 and 17, high byte first.
  const std::size_t pageSize =
      (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  // Goes from the last page down to the second. The first is left out because its tree header
  // comes after the 100 bytes of the file header, and because it holds the schema.
  for (std::size_t page = bytes.size() / pageSize; page > 1; --page) {
    const std::size_t at = (page - 1) * pageSize;
    const auto type = static_cast<unsigned char>(bytes[at]);
    const auto cells = (static_cast<unsigned char>(bytes[at + 3]) << 8) |
                       static_cast<unsigned char>(bytes[at + 4]);
    // 0x0D marks a leaf of a table and 0x0A a leaf of an index. The header of a leaf is eight
    // bytes, with the number of cells in bytes 3 and 4, and the cell pointers of two bytes each
    // follow it.
    if ((type == 0x0D || type == 0x0A) && cells > 2) {
      // Bytes 10 and 11 are the second cell pointer. It now says 0xFFF0, which is 65520 and far
      // outside a page of 4096 bytes.
      bytes[at + 10] = static_cast<char>(0xFF);
      bytes[at + 11] = static_cast<char>(0xF0);
      core::testing::writeFile(file, bytes);
      return;
    }
  }
  FAIL() << "no leaf page with cells";
}

TEST(HealthDataStoreOpening, AFileWhosePagesDoNotHoldTogetherIsSetAsideAsItOpens) {
  core::testing::TempDir dir;
  const auto file = dir / "TavrillonHealth.sqlite";
  fillAndClose(file);
  damageACellOfALeafPage(file);
  // Taken before another connection opens the file, and compared later with the one set aside.
  const std::string damaged = core::testing::readFile(file);
  // Still a database to SQLite, which reads it.
  PlantedFile(file).run("SELECT count(*) FROM TavrillonHealthSample WHERE dataType = 'heartRate'");

  core::LogCapture log;
  // Unlike damage that a first read finds, this has to be caught while the store opens: nothing
  // here calls reopenIfNeeded, and the store must be loaded at once with a new file.
  Store s(file);
  EXPECT_TRUE(s.isLoaded());
  EXPECT_EQ(s.readSamples(Kind::heartRate), std::vector<Sample>{}) << "nothing of the damaged file";
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    EXPECT_TRUE(s.needsFullImport(kind)) << rawValue(kind);
  }
  EXPECT_TRUE(s.upsert(storeSample("NEW")));
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().starts_with("TavrillonHealth.sqlite.corrupt-"))
      aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(core::testing::readFile(aside[0]), damaged) << "kept as it was";
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("[HealthKit] Local store damaged (quick check: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("out of range"), std::string::npos) << lines[0];
}

// A link that leads to no file holds nothing: the store is made anew in its place, or beside a
// write-ahead log that is such a link, with a line naming it.
TEST(HealthDataStoreOpening, ALinkThatLoopsIsSetAsideAndTheStoreOpens) {
  struct Case {
    const char* linked;
    const char* logged;
  };
  const Case cases[] = {
      {"TavrillonHealth.sqlite",
       "[HealthKit] Local store damaged (a symbolic link that leads to no file): set aside as "
       "TavrillonHealth.sqlite.corrupt-"},
      {"TavrillonHealth.sqlite-wal",
       "TavrillonHealth.sqlite-wal is a symbolic link that leads to "
       "no file; set aside as TavrillonHealth.sqlite-wal.corrupt-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    core::testing::TempDir dir;
    const auto file = dir / "TavrillonHealth.sqlite";
    // The link's target is its own name in the same folder, so following it leads back to the
    // link. It exists as an entry, but nothing can be opened through it.
    std::filesystem::create_symlink(c.linked, dir / c.linked);
    core::LogCapture log;
    Store s(file);
    EXPECT_TRUE(s.isLoaded());
    EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
    // Writing and reading back show that the store made a working file and did not just report
    // itself loaded.
    EXPECT_TRUE(s.upsert(storeSample("NEW")));
    EXPECT_EQ(s.samples(Kind::heartRate).size(), 1u);
  }
}

TEST(HealthDataStoreOpening, AFileHeldByAnotherConnectionIsOpenedOnceItIsFree) {
  core::testing::TempDir dir;
  const auto file = dir / "TavrillonHealth.sqlite";
  {
    Store filled(file);
    ASSERT_TRUE(filled.upsert(storeSample("KEPT")));
    for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) filled.markImported(kind);
  }
  // A short wait lets the locked attempts fail in milliseconds. The setting is static and outlasts
  // this test's store, so it is put back to 5000 once the file is free.
  Store::setBusyTimeoutForTesting(20);
  PlantedFile other(file);
  // Under a write-ahead log, readers may go on beside an exclusive transaction. Changing to a
  // rollback journal first makes the lock keep out readers as well.
  other.run("PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;");
  core::LogCapture log;
  Store s(file);
  EXPECT_FALSE(s.isLoaded());
  EXPECT_TRUE(log.contains("[HealthKit] Core Data store failed: database is locked"));
  EXPECT_FALSE(s.reopenIfNeeded()) << "still held";
  other.run("COMMIT");
  EXPECT_TRUE(s.reopenIfNeeded());
  Store::setBusyTimeoutForTesting(5000);
  EXPECT_EQ(s.samples(Kind::heartRate).size(), 1u);
  EXPECT_FALSE(s.needsFullImport(Kind::heartRate)) << "the same file, not a new one";
  // A locked file is not a damaged one, so nothing may be set aside.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("TavrillonHealth.sqlite.corrupt-"));
}

TEST(HealthDataStoreOpening, AFileThatCannotBeOpenedIsLoggedOnceLeftAloneAndFailsEveryOperation) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Case cases[] = {
      {"a directory in its place",
       [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
      {"a newer layout",
       [](const std::filesystem::path& f) { PlantedFile(f).run("PRAGMA user_version = 7"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::testing::TempDir dir;
    const auto file = dir / "TavrillonHealth.sqlite";
    c.plant(file);
    // A directory has no size to compare, so 0 stands in and the comparison at the end is made for
    // regular files.
    const auto sizeBefore =
        std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0;
    core::LogCapture log;
    {
      Store s(file);
      // From here on each operation has to fail by its return value. The plain reads have no way
      // to say so and give empty lists, while the optional ones give nothing at all.
      EXPECT_FALSE(s.isLoaded());
      EXPECT_FALSE(s.upsert(storeSample("A")));
      EXPECT_FALSE(s.upsertSamples({storeSample("B")}));
      EXPECT_FALSE(s.deleteSample("A"));
      EXPECT_FALSE(s.readSamples(Kind::heartRate));
      EXPECT_FALSE(s.readSamplesForAppRecord("R"));
      EXPECT_TRUE(s.samples(Kind::heartRate).empty());
      EXPECT_TRUE(s.samplesForAppRecord("R").empty());
    }
    const auto lines = log.lines();
    // Eight calls on the store follow its failed opening, but the log holds one line: the reason
    // is told when the file is opened, not at each call.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[HealthKit] Core Data store failed: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), std::string("[HealthKit] Core Data store failed: ").size());
    ASSERT_TRUE(std::filesystem::exists(file));
    if (std::filesystem::is_regular_file(file)) {
      EXPECT_EQ(std::filesystem::file_size(file), sizeBefore);
    }
  }
}

}  // namespace

namespace {

// The default file system of SQLite, with a process that ends at its `limit`-th write or sync of
// a file, before it happens: as a kill at that point leaves the disk.
struct KilledAtWrite {
  // The state is static because SQLite calls plain function pointers, for which lambdas without
  // captures are used. It belongs to the process, and since each forked child installs its own,
  // the counts start at zero every time.
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  static inline const sqlite3_io_methods* realMethods = nullptr;
  static inline long count = 0;
  static inline long limit = 0;

  // SQLite knows just the base, so it has to be the first member for the casts to hold. inner
  // points to the real file system's own object, which lies directly behind this one in the memory
  // SQLite sets aside.
  struct File {
    sqlite3_file base;
    sqlite3_file* inner;
  };
  static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
  static void step() {
    // _exit ends the process without destructors or flushing, so SQLite has no chance to roll back
    // or close. The operation being counted is not carried out.
    if (++count == limit) _exit(kKilled);
  }

  static constexpr int kKilled = 9;

  // Makes the counting file system the default of this process (a forked child's).
  static void install(long at) {
    limit = at;
    real = sqlite3_vfs_find(nullptr);
    // A copy of the real file system with its name, its file size and its open replaced. The other
    // entries, such as deleting a file, go straight to the real one and are not counted.
    vfs = *real;
    vfs.zName = "killed-at-write";
    // SQLite allocates this many bytes per file, enough for the wrapper and the real object behind
    // it.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
      auto* file = reinterpret_cast<File*>(f);
      file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
      const int rc = real->xOpen(real, name, file->inner, flags, out);
      if (rc != SQLITE_OK || !file->inner->pMethods) {
        // A null method table tells SQLite that there is nothing to close, which is the rule for a
        // file that did not open.
        f->pMethods = nullptr;
        return rc;
      }
      // The table is copied once, from the first file opened, and then serves every file. The copy
      // keeps the version number, so SQLite sees the same set of features as before.
      if (!realMethods) {
        realMethods = file->inner->pMethods;
        methods = *realMethods;
        methods.xClose = [](sqlite3_file* g) { return realMethods->xClose(inner(g)); };
        methods.xRead = [](sqlite3_file* g, void* p, int n, sqlite3_int64 o) {
          return realMethods->xRead(inner(g), p, n, o);
        };
        // Writes, truncations and syncs go through step first. The remaining methods just pass on
        // to the inner file, which is needed because the real ones expect their own object and not
        // the wrapper.
        methods.xWrite = [](sqlite3_file* g, const void* p, int n, sqlite3_int64 o) {
          step();
          return realMethods->xWrite(inner(g), p, n, o);
        };
        methods.xTruncate = [](sqlite3_file* g, sqlite3_int64 n) {
          step();
          return realMethods->xTruncate(inner(g), n);
        };
        methods.xSync = [](sqlite3_file* g, int flags) {
          step();
          return realMethods->xSync(inner(g), flags);
        };
        methods.xFileSize = [](sqlite3_file* g, sqlite3_int64* n) {
          return realMethods->xFileSize(inner(g), n);
        };
        methods.xLock = [](sqlite3_file* g, int l) { return realMethods->xLock(inner(g), l); };
        methods.xUnlock = [](sqlite3_file* g, int l) { return realMethods->xUnlock(inner(g), l); };
        methods.xCheckReservedLock = [](sqlite3_file* g, int* r) {
          return realMethods->xCheckReservedLock(inner(g), r);
        };
        methods.xFileControl = [](sqlite3_file* g, int op, void* a) {
          return realMethods->xFileControl(inner(g), op, a);
        };
        methods.xSectorSize = [](sqlite3_file* g) { return realMethods->xSectorSize(inner(g)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* g) {
          return realMethods->xDeviceCharacteristics(inner(g));
        };
        // The shared memory methods serve the index of the write-ahead log. What is written
        // through the mapped memory is not counted as a write.
        methods.xShmMap = [](sqlite3_file* g, int i, int n, int e, void volatile** p) {
          return realMethods->xShmMap(inner(g), i, n, e, p);
        };
        methods.xShmLock = [](sqlite3_file* g, int o, int n, int fl) {
          return realMethods->xShmLock(inner(g), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file* g) { realMethods->xShmBarrier(inner(g)); };
        methods.xShmUnmap = [](sqlite3_file* g, int d) {
          return realMethods->xShmUnmap(inner(g), d);
        };
        methods.xFetch = [](sqlite3_file* g, sqlite3_int64 o, int n, void** p) {
          return realMethods->xFetch(inner(g), o, n, p);
        };
        methods.xUnfetch = [](sqlite3_file* g, sqlite3_int64 o, void* p) {
          return realMethods->xUnfetch(inner(g), o, p);
        };
      }
      f->pMethods = &methods;
      return SQLITE_OK;
    };
    // The 1 makes it the default, so a store opened afterwards uses it without knowing.
    sqlite3_vfs_register(&vfs, 1);
  }
};

// A file of the layout before the uuid index went by week, as that build left it: rows of many
// weeks, a uuid with two rows in weeks apart, and a row whose start is text.
void plantSecondLayout(const std::filesystem::path& file) {
  std::string rows;
  // 300 rows half a day apart cover 150 days, more than 21 weeks. ROW-3 starts a day and a half
  // after kStoreT0, and its second row, added below, 90 days after it.
  for (int i = 0; i < 300; ++i) {
    const double start = kStoreT0 + i * 0.5 * 86400.0;
    rows +=
        "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) VALUES "
        "('ROW-" +
        std::to_string(i) + "', 'heartRate', " + std::to_string(60 + i % 30) + ", " +
        std::to_string(start) + ", " + std::to_string(start + 60) + ");";
  }
  rows +=
      "INSERT INTO TavrillonHealthSample(uuid, dataType, value, startDate, endDate) VALUES "
      "('ROW-3', 'heartRate', 99, " +
      std::to_string(kStoreT0 + 90 * 86400.0) + ", " +
      std::to_string(kStoreT0 + 90 * 86400.0 + 60) +
      "), ('WORDS', 'heartRate', 70, 'soon', 'later');";
  // The connection is a temporary and closes here. As the last one on the file it folds the
  // write-ahead log into it, so copying the main file alone copies every row.
  PlantedFile(file).run(std::string("PRAGMA journal_mode=WAL;") + kSecondLayout + rows +
                        "PRAGMA user_version = 2;");
}

}  // namespace

TEST(HealthDataStoreOpening, AFileOfTheLayoutBeforeIsMigratedWholeOrNotAtAllWhereverItIsKilled) {
  core::testing::TempDir dir;
  const auto planted = dir / "planted.sqlite";
  plantSecondLayout(planted);
  // The rows with their row ids, taken once and compared after every kill. 300 and the two added
  // ones make 302.
  const auto before = PlantedFile(planted).rows();
  ASSERT_EQ(before.size(), 302u);
  const auto file = dir / "TavrillonHealth.sqlite";
  long killedAt = 0;
  // Kills the child before its first write, then its second and so on, until one child gets
  // through without reaching the limit. The number of writes thus need not be known and may change
  // with the migration.
  for (long k = 1;; ++k) {
    SCOPED_TRACE("killed before write " + std::to_string(k));
    // Each round starts from the same old file. A log or shared memory file left by the last kill
    // would otherwise be applied to the new copy.
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    std::filesystem::copy_file(planted, file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Must come before the store is opened, as a connection picks its file system at that time.
      // The child leaves through _exit so that it does not go on to run the parent's tests.
      KilledAtWrite::install(k);
      const Store opened(file);
      _exit(opened.isLoaded() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The planned kill is an ordinary exit with status 9. A crash by a signal fails here, and so
    // does a store that did not load, which exits with 1.
    ASSERT_TRUE(WIFEXITED(status));
    const bool killed = WEXITSTATUS(status) == KilledAtWrite::kKilled;
    ASSERT_TRUE(killed || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);

    // The next start finds the rows as they were, in the layout of this build.
    {
      Store store(file);
      ASSERT_TRUE(store.isLoaded());
      PlantedFile look(file);
      // Whether the child was killed early, late or not at all, the rows and their ids must be
      // those of the planted file. The new column uuidLookedFor is not part of this comparison.
      EXPECT_EQ(look.rows(), before);
      EXPECT_EQ(look.count("PRAGMA user_version"), 5);
      EXPECT_EQ(look.count("SELECT count(*) FROM sqlite_schema WHERE name = "
                           "'TavrillonHealthSample_uuid'"),
                0);
      // Every row of a uuid is found by it, whatever week it started in.
      EXPECT_TRUE(
          store.upsert(storeSample("ROW-100", Kind::heartRate, kStoreT0 + 50 * 86400.0, 5)));
      // This row's start is a text and belongs to no week, but its uuid must still lead to it. The
      // total of 302 shows that both upserts updated a row and added none.
      EXPECT_TRUE(store.upsert(storeSample("WORDS", Kind::heartRate, kStoreT0, 6)));
      EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample"), 302);
      EXPECT_EQ(look.count("SELECT value FROM TavrillonHealthSample WHERE uuid = 'WORDS'"), 6);
      // A batch that meets a uuid of two rows merges them.
      std::vector<Sample> batch;
      for (int i = 0; i < 100; ++i)
        batch.push_back(storeSample("ROW-" + std::to_string(i), Kind::heartRate,
                                    kStoreT0 + i * 0.5 * 86400.0, 60 + i % 30));
      // ROW-0 to ROW-99 include ROW-3 with its two rows, so the total falls by one to 301.
      // Deleting ROW-3 then leaves 300.
      EXPECT_TRUE(store.upsertSamples(batch));
      EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample"), 301);
      EXPECT_TRUE(store.deleteSample("ROW-3"));
      EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample WHERE uuid = 'ROW-3'"), 0);
      EXPECT_EQ(look.count("SELECT count(*) FROM TavrillonHealthSample"), 300);
    }
    // A child that finished has tried every write there is. The checks above have run for it as
    // well, as the case of an undisturbed migration.
    if (!killed) break;
    killedAt = k;
  }
  EXPECT_GT(killedAt, 2) << "the migration writes";
}

// A hundred days of heart rates with some metadata each: a file of some megabytes, closed.
std::vector<Sample> fillHundredDays(const std::filesystem::path& file) {
  // The store is local, so the file is closed when the function returns. The samples are handed
  // back for tests that store the same ones again.
  Store filled(file);
  RandomUUIDs uuids;
  std::vector<Sample> samples;
  for (int day = 0; day < 100; ++day) {
    for (auto& sample : heartRatesOfDay(day, uuids)) {
      // 200 bytes on each of 28800 samples come to 5.76 million bytes, which brings the file to
      // the size the memory tests ask for.
      sample.metadataData = core::Data(200, static_cast<std::uint8_t>(day));
      samples.push_back(std::move(sample));
    }
  }
  EXPECT_TRUE(filled.upsertSamples(samples));
  return samples;
}

TEST(HealthDataStoreOpening, TheCheckOfAFilesPagesLeavesThemOutOfTheProcessesMemory) {
  core::testing::TempDir dir;
  const auto file = dir / "TavrillonHealth.sqlite";
  fillHundredDays(file);
  const long fileKilobytes = static_cast<long>(std::filesystem::file_size(file) / 1024);
  ASSERT_GT(fileKilobytes, 8 * 1024);
  const long before = core::testing::mappedFileKilobytes();
  // A negative figure would mean that the mapping could not be measured and would make the
  // difference below meaningless.
  ASSERT_GE(before, 0);
  Store opened(file);
  ASSERT_TRUE(opened.isLoaded());
  // Every page was read; what stays is no more than a read of some rows keeps.
  EXPECT_LT(core::testing::mappedFileKilobytes() - before, fileKilobytes / 8)
      << "of a file of " << fileKilobytes << " kB";
}

TEST(HealthDataStoreWrites, ABatchLeavesThePagesItLookedAtOutOfTheProcessesMemory) {
  core::testing::TempDir dir;
  const auto file = dir / "TavrillonHealth.sqlite";
  auto stored = fillHundredDays(file);
  const long fileKilobytes = static_cast<long>(std::filesystem::file_size(file) / 1024);
  Store store(file);
  ASSERT_TRUE(store.isLoaded());
  // A window's batch: the hundred days as stored, found by one pass over their rows, and a day of
  // new samples looked up by uuid.
  std::vector<Sample> batch = stored;
  RandomUUIDs uuids;
  for (auto& sample : heartRatesOfDay(100, uuids)) {
    // The generator starts from the same seed as the one in fillHundredDays, so its first 288
    // uuids are those of day 0. The prefix makes them new; without it they would be taken for
    // stored samples.
    sample.uuid = "NEW-" + sample.uuid;
    batch.push_back(std::move(sample));
  }
  const long before = core::testing::mappedFileKilobytes();
  ASSERT_GE(before, 0);
  // Nor in a cache of the store's own: what SQLite held at most while the batch ran.
  sqlite3_int64 used = 0;
  sqlite3_int64 most = 0;
  // The last argument resets SQLite's high-water mark to what is in use now, so the peak read
  // after the batch belongs to the batch. used keeps this starting level.
  ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &most, 1), SQLITE_OK);
  store.resetStatistics();
  ASSERT_TRUE(store.upsertSamples(batch));
  // The 28800 samples that are already stored cost no write; the new day's do.
  EXPECT_EQ(store.statistics().rowsWritten, 288u);
  EXPECT_LT(core::testing::mappedFileKilobytes() - before, fileKilobytes / 8)
      << "of a file of " << fileKilobytes << " kB";
  sqlite3_int64 after = 0;
  ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &after, &most, 0), SQLITE_OK);
  // The peak above the starting level must stay under 3 MB, well below the size of the file, so
  // the batch cannot have kept the pages it passed over in SQLite's own cache.
  EXPECT_LT((most - used) / 1024, 3 * 1024)
      << "kB held at most, of a file of " << fileKilobytes << " kB";
}
