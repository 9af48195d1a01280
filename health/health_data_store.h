#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "health/health_types.h"

struct sqlite3;
namespace healthstore::sql {
class Statement;
}

// What a chart plots of one sample: when it started, its values and whether it was written from
// one of the application's own records.
struct Tavrillon_HealthSampleValue_QX {
  core::Date startDate;
  std::optional<double> value;
  std::optional<double> secondaryValue;
  bool hasAppRecordID = false;

  friend bool operator==(const Tavrillon_HealthSampleValue_QX&,
                         const Tavrillon_HealthSampleValue_QX&) = default;
};

// When a sample began and ended, and its sleep stage: what tells which night it belongs to.
struct Tavrillon_HealthSampleSpan_QX {
  core::Date startDate;
  core::Date endDate;
  std::optional<std::int32_t> sleepStage;

  friend bool operator==(const Tavrillon_HealthSampleSpan_QX&,
                         const Tavrillon_HealthSampleSpan_QX&) = default;
};

// The local copy of health samples: imports from the health store and the samples the
// application wrote there. One SQLite connection behind one recursive lock; every operation runs
// on the caller's thread while holding it and returns when done, so it may be called from any
// thread, also from inside performAndWait.
class Tavrillon_HealthDataStore_QX {
 public:
  static constexpr const char* kFileName = "TavrillonHealth.sqlite";
  static constexpr const char* kEntityName = "TavrillonHealthSample";

  // Created on first use, in the data directory of that moment.
  static std::shared_ptr<Tavrillon_HealthDataStore_QX> shared();
  // Tests: the next shared() opens the file anew (under the data directory then in force).
  static void resetShared();
  // Where shared() keeps its file.
  static std::filesystem::path storeURL();

  // Opens (or creates, mode 0600) the file. A damaged file ("file is not a database",
  // "malformed") is set aside as "<file>.corrupt-<unix seconds>" for a new, empty one. A file that
  // cannot be opened otherwise (held by another connection past the busy timeout, a newer layout)
  // is logged and left as it is; every operation then fails until reopenIfNeeded succeeds.
  explicit Tavrillon_HealthDataStore_QX(std::filesystem::path file);
  ~Tavrillon_HealthDataStore_QX();
  Tavrillon_HealthDataStore_QX(const Tavrillon_HealthDataStore_QX&) = delete;
  Tavrillon_HealthDataStore_QX& operator=(const Tavrillon_HealthDataStore_QX&) = delete;

  bool isLoaded() const;
  // Opens again a file that could not be opened, and sets aside a file that a statement found
  // damaged since, for a new one. True when the store is loaded. The sync calls it at the start of
  // every run, and the shared store at every foreground entry.
  bool reopenIfNeeded();
  // A file begins without any kind read whole from the health store, so anchors stored for an
  // earlier file (one set aside, or removed) must not be used for it: true until markImported.
  bool needsFullImport(Tavrillon_HealthDataType_QX type);
  bool markImported(Tavrillon_HealthDataType_QX type);
  // Tests: the busy timeout of files opened from now on (5 s otherwise).
  static void setBusyTimeoutForTesting(int milliseconds);
  const std::filesystem::path& file() const { return file_; }

  // Runs `block` on the calling thread with the store's lock held: other callers wait, and the
  // block may call the store's operations itself.
  void performAndWait(const std::function<void()>& block);

  // Each write is one transaction; false when it failed and was rolled back (logged).
  // Updates the first stored sample of the uuid, or adds one; other samples of it stay.
  bool upsert(const Tavrillon_HealthSample_QX& sample);
  // A later sample of a uuid replaces an earlier one in the list; one stored sample per uuid
  // remains, the others are removed. An empty list touches nothing.
  bool upsertSamples(const std::vector<Tavrillon_HealthSample_QX>& samples);
  // Removes every stored sample of the uuid.
  bool deleteSample(const std::string& uuid);
  // Removes, in one transaction, the samples of the kind that end at or after `windowStart` and
  // whose uuid is not among `keptUUIDs`: what a full re-read of that window no longer holds. The
  // number removed; none when it failed and was rolled back (logged).
  std::optional<std::size_t> deleteSamplesMissing(Tavrillon_HealthDataType_QX type,
                                                  core::Date windowStart,
                                                  const std::vector<std::string>& keptUUIDs);
  // Whether a stored sample, by its uuid, start and end, is one to keep.
  using KeptSample =
      std::function<bool(std::string_view uuid, core::Date startDate, core::Date endDate)>;
  // The same, keeping the samples `kept` answers true for (a uuid that is not text is not kept),
  // asked in order of start.
  std::optional<std::size_t> deleteSamplesNotKept(Tavrillon_HealthDataType_QX type,
                                                  core::Date windowStart, const KeptSample& kept);

  // Samples of the kind, latest start first; empty also when the read failed.
  std::vector<Tavrillon_HealthSample_QX> samples(Tavrillon_HealthDataType_QX type);
  // Samples written from the application's record; empty also when the read failed.
  std::vector<Tavrillon_HealthSample_QX> samplesForAppRecord(const std::string& appRecordID);
  // Of the samples samples() reads, in the same order, only what a chart plots: a year of heart
  // rates reads in a fraction of the time. Empty also when the read failed.
  std::vector<Tavrillon_HealthSampleValue_QX> sampleValues(Tavrillon_HealthDataType_QX type);
  // The first of sampleValues(type) that `wanted` takes, read no further than it; none without
  // one, or when the read failed.
  std::optional<Tavrillon_HealthSampleValue_QX> firstSampleValue(
      Tavrillon_HealthDataType_QX type,
      const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& wanted);
  // Of the samples samples() reads, in the same order, those that start at or after `from` and
  // before `to`; empty also when the read failed.
  std::vector<Tavrillon_HealthSample_QX> samplesStartingIn(Tavrillon_HealthDataType_QX type,
                                                           core::Date from, core::Date to);
  // Of the samples samples() reads, in the same order, those that start before `to` and end
  // after `from`; empty also when the read failed.
  std::vector<Tavrillon_HealthSample_QX> samplesOverlapping(Tavrillon_HealthDataType_QX type,
                                                            core::Date from, core::Date to);
  // Of the spans of the samples samples() reads that `wanted` takes, the first of those that end
  // latest; none without one, or when the read failed. Reads back from the latest start only as
  // far as a sample of the kind could start and still end later.
  std::optional<Tavrillon_HealthSampleSpan_QX> latestEndingSpan(
      Tavrillon_HealthDataType_QX type,
      const std::function<bool(const Tavrillon_HealthSampleSpan_QX&)>& wanted);
  // The same reads telling a failed read (nullopt) from an empty one.
  std::optional<std::vector<Tavrillon_HealthSample_QX>> readSamples(
      Tavrillon_HealthDataType_QX type);
  std::optional<std::vector<Tavrillon_HealthSample_QX>> readSamplesForAppRecord(
      const std::string& appRecordID);

  // What the store ran since the last reset, for tests.
  struct Statistics {
    std::size_t statements = 0;             // statements prepared
    std::size_t transactions = 0;           // write transactions begun
    std::vector<std::size_t> chunkFetches;  // uuids asked for by each batch fetch
    std::size_t rowsWritten = 0;            // samples inserted or updated
    std::size_t samplesRead = 0;            // whole samples the reads returned
    std::size_t rowsVisited = 0;            // rows the reads and passes stepped through
    // Steps of SQLite's programs for the statements run: they grow with the rows a statement
    // walks, whether it hands them back or not.
    std::size_t vmSteps = 0;
    // Pages of the file written to its log: what a write costs the disk.
    std::size_t pagesWritten = 0;
  };
  Statistics statistics() const;
  void resetStatistics();
  // Tests: the next commit fails as if the disk refused it.
  void failNextCommitForTesting();

 private:
  struct Writer;

  bool open();
  bool migrate();
  // open(), or the damaged file set aside and a new one opened; logs what failed.
  bool load();
  bool rebuild(const std::string& why);
  // What the quick check of the open file's pages found wrong; none when they hold together.
  std::optional<std::string> pagesDamage();
  // After a failed statement: whether SQLite found the file damaged.
  void noteFailure();
  // Runs `work` inside one transaction; commits when it returns true, else rolls back. Failures
  // are logged with SQLite's message.
  bool write(const std::function<bool(Writer&)>& work);
  // The samples of the rows `where` selects, its ?1 bound to `argument` and ?2, ?3... to
  // `numbers`.
  std::optional<std::vector<Tavrillon_HealthSample_QX>> read(
      const char* where, const std::string& argument, bool newestFirst,
      const std::vector<double>& numbers = {});
  // sampleValues() one at a time, newest first, until `each` returns false. False when the read
  // failed.
  bool visitSampleValues(Tavrillon_HealthDataType_QX type,
                         const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& each);
  // Whether no two rows of the file share a uuid.
  bool uuidsAreUnique();
  // Steps `s` to its next row, counting it.
  bool nextRow(healthstore::sql::Statement& s);
  // Removes the rows in one transaction: how many, or none when it failed and was rolled back.
  std::optional<std::size_t> removeRows(const std::vector<std::int64_t>& rowids);
  // No row of the kind lasts longer from start to end than this (infinite when a row's end is no
  // number, or it could not be looked up): what bounds a search by end on the indexed start.
  double longestSpan(Tavrillon_HealthDataType_QX type);
  // SQLite's report of a finished statement (its profile trace): counts its steps.
  static int noteStatementDone(unsigned event, void* store, void* statement, void*);
  // The statement of the text, prepared once per connection: for those every batch and removal
  // runs, where preparing a statement costs about what comparing a batch's rows does. Used
  // through a `Reused`, never by two uses at once.
  healthstore::sql::Statement& cached(const std::string& text);
  // Closes the connection, its cached statements first.
  void closeConnection();

  std::filesystem::path file_;
  mutable std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<healthstore::sql::Statement>> statements_;
  // The last text that could not be prepared: kept only until the next, to be tried again.
  std::unique_ptr<healthstore::sql::Statement> unprepared_;
  // What a statement found wrong with the open file; set aside at the next reopenIfNeeded.
  std::optional<std::string> damage_;
  Statistics statistics_;
  bool failNextCommit_ = false;
};
