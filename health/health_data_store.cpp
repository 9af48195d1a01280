#include "health/health_data_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "basics/console_log.h"
#include "health/start_order_walk.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/healthstore/sqlite.h"
#include "platform/views/application.h"

namespace {

using Sample = Tavrillon_HealthSample_QX;
using healthstore::sql::Statement;

constexpr const char* kStoreFailed = "[HealthKit] Core Data store failed: ";
constexpr const char* kSaveFailed = "[HealthKit] Core Data save failed: ";

constexpr std::size_t kChunkSize = 500;
// From how many samples of one kind a batch looks for its stored rows in one pass over the kind's
// rows in its stretch of starts, instead of by uuid: a lookup walks the uuid index down to a leaf
// of its own for each, where a pass reads neighbouring rows (a month of a window's heart-rate
// variability is a few hundred samples).
constexpr std::size_t kScanFrom = 64;
std::atomic<int> busyTimeoutMs{5000};

// How long a row lasts from start to end, as SQLite subtracts. Infinite when its end is no number
// (text sorts after every number, so it ends after any date) or the difference is none (of two
// infinities), or its start is missing; nothing for a start that is text or bytes, which sorts
// after every number and so is in every search from a start on.
constexpr const char* kRowSpan =
    "CASE WHEN typeof(endDate) NOT IN ('integer', 'real') OR startDate IS NULL THEN 9e999 "
    "WHEN typeof(startDate) NOT IN ('integer', 'real') THEN NULL "
    "ELSE coalesce(endDate - startDate, 9e999) END";

// Keeps, for every row a statement of `event` leaves, its kind's longest span.
std::string spanTrigger(const char* name, const char* event) {
  return std::string("CREATE TRIGGER ") + name + " AFTER " + event +
         " ON TavrillonHealthSample BEGIN INSERT INTO TavrillonHealthSpan(dataType, longest) "
         "SELECT dataType, span FROM (SELECT dataType, " +
         kRowSpan +
         " AS span FROM TavrillonHealthSample WHERE rowid = NEW.rowid) WHERE span IS NOT NULL "
         "ON CONFLICT(dataType) DO UPDATE SET longest = max(longest, excluded.longest); END;";
}

// Keeps every uuid a statement of `event` gives a second row.
std::string twinTrigger(const char* name, const char* event) {
  return std::string("CREATE TRIGGER ") + name + " AFTER " + event +
         " ON TavrillonHealthSample WHEN EXISTS (SELECT 1 FROM TavrillonHealthSample WHERE uuid = "
         "NEW.uuid AND rowid <> NEW.rowid) BEGIN INSERT OR IGNORE INTO TavrillonHealthTwin(uuid) "
         "VALUES (NEW.uuid); END;";
}

// The layout versions of the file (PRAGMA user_version). Version N is reached from N-1 by the
// N-th step; a later version only adds to it, so older files keep their rows.
const std::vector<std::string>& migrations() {
  static const std::vector<std::string> steps{
      R"(CREATE TABLE TavrillonHealthSample(
  uuid TEXT NOT NULL,
  dataType TEXT NOT NULL,
  value REAL,
  secondaryValue REAL,
  unit TEXT,
  startDate REAL NOT NULL,
  endDate REAL NOT NULL,
  sourceName TEXT,
  sourceBundleIdentifier TEXT,
  sourceVersion TEXT,
  sourceProductType TEXT,
  deviceName TEXT,
  deviceManufacturer TEXT,
  deviceModel TEXT,
  metadataData BLOB,
  sleepStage INTEGER,
  appRecordID TEXT,
  deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX TavrillonHealthSample_uuid ON TavrillonHealthSample(uuid);
CREATE INDEX TavrillonHealthSample_type_start ON TavrillonHealthSample(dataType, startDate);)",
      // The kinds still to be read whole into this file.
      "CREATE TABLE TavrillonHealthImport(dataType TEXT PRIMARY KEY NOT NULL)",
      // What would otherwise take a walk of every row at each launch, kept by the file itself
      // whoever writes it: each kind's longest row (what bounds a search by end on the indexed
      // start; deletions leave it, as it only has to be at least that long) and the uuids that
      // have had a second row (the few a batch's one pass cannot answer for).
      std::string("CREATE TABLE TavrillonHealthSpan(dataType TEXT PRIMARY KEY NOT NULL, longest "
                  "REAL NOT NULL) WITHOUT ROWID;"
                  "CREATE TABLE TavrillonHealthTwin(uuid TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
                  "INSERT INTO TavrillonHealthSpan(dataType, longest) SELECT dataType, span FROM "
                  "(SELECT dataType, max(") +
          kRowSpan +
          ") AS span FROM TavrillonHealthSample GROUP BY dataType) WHERE span IS NOT NULL;"
          "INSERT INTO TavrillonHealthTwin(uuid) SELECT uuid FROM TavrillonHealthSample GROUP BY "
          "uuid HAVING count(*) > 1;" +
          spanTrigger("TavrillonHealthSample_spanAdded", "INSERT") +
          spanTrigger("TavrillonHealthSample_spanChanged",
                      "UPDATE OF dataType, startDate, endDate") +
          twinTrigger("TavrillonHealthSample_twinAdded", "INSERT") +
          twinTrigger("TavrillonHealthSample_twinChanged", "UPDATE OF uuid"),
  };
  return steps;
}

// The attributes in entity order; statements and conversions go by these positions.
enum Column {
  cUuid,
  cDataType,
  cValue,
  cSecondaryValue,
  cUnit,
  cStartDate,
  cEndDate,
  cSourceName,
  cSourceBundleIdentifier,
  cSourceVersion,
  cSourceProductType,
  cDeviceName,
  cDeviceManufacturer,
  cDeviceModel,
  cMetadataData,
  cSleepStage,
  cAppRecordID,
  cDeleted,
  kColumnCount,
};

constexpr const char* kColumns =
    "uuid, dataType, value, secondaryValue, unit, startDate, endDate, sourceName, "
    "sourceBundleIdentifier, sourceVersion, sourceProductType, deviceName, deviceManufacturer, "
    "deviceModel, metadataData, sleepStage, appRecordID, deleted";

constexpr const char* kInsert =
    "INSERT INTO TavrillonHealthSample(uuid, dataType, value, secondaryValue, unit, startDate, "
    "endDate, sourceName, sourceBundleIdentifier, sourceVersion, sourceProductType, deviceName, "
    "deviceManufacturer, deviceModel, metadataData, sleepStage, appRecordID, deleted) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)";

constexpr const char* kUpdate =
    "UPDATE TavrillonHealthSample SET uuid = ?1, dataType = ?2, value = ?3, secondaryValue = ?4, "
    "unit = ?5, startDate = ?6, endDate = ?7, sourceName = ?8, sourceBundleIdentifier = ?9, "
    "sourceVersion = ?10, sourceProductType = ?11, deviceName = ?12, deviceManufacturer = ?13, "
    "deviceModel = ?14, metadataData = ?15, sleepStage = ?16, appRecordID = ?17, deleted = ?18 "
    "WHERE rowid = ?19";

std::string errorOf(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "no database";
}

// What SQLite says of a file whose pages it cannot read as a database.
bool isDamage(int code) {
  code &= 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Every attribute is written, so an absent field clears what an earlier sample stored.
void fillObject(Statement& s, const Sample& sample) {
  s.bind(cUuid + 1, sample.uuid)
      .bind(cDataType + 1, rawValue(sample.dataType))
      .bind(cValue + 1, sample.value)
      .bind(cSecondaryValue + 1, sample.secondaryValue)
      .bind(cUnit + 1, sample.unit)
      .bind(cStartDate + 1, sample.startDate.secondsSince1970)
      .bind(cEndDate + 1, sample.endDate.secondsSince1970)
      .bind(cSourceName + 1, sample.sourceName)
      .bind(cSourceBundleIdentifier + 1, sample.sourceBundleIdentifier)
      .bind(cSourceVersion + 1, sample.sourceVersion)
      .bind(cSourceProductType + 1, sample.sourceProductType)
      .bind(cDeviceName + 1, sample.deviceName)
      .bind(cDeviceManufacturer + 1, sample.deviceManufacturer)
      .bind(cDeviceModel + 1, sample.deviceModel)
      .bind(cAppRecordID + 1, sample.appRecordID)
      .bind(cDeleted + 1, std::int64_t{sample.deleted ? 1 : 0});
  if (sample.metadataData) {
    s.bind(cMetadataData + 1, *sample.metadataData);
  } else {
    s.bindNull(cMetadataData + 1);
  }
  if (sample.sleepStage) {
    s.bind(cSleepStage + 1, std::int64_t{*sample.sleepStage});
  } else {
    s.bindNull(cSleepStage + 1);
  }
}

using Cell = Statement::Cell;

bool holdsText(const Cell& c, std::string_view text) {
  return c.type == SQLITE_TEXT && c.bytes == text;
}
bool holdsText(const Cell& c, const std::optional<std::string>& text) {
  return text ? holdsText(c, std::string_view(*text)) : c.type == SQLITE_NULL;
}
// Bit for bit: a value that reads back equal but is stored otherwise is written again.
bool holdsReal(const Cell& c, double value) {
  return c.type == SQLITE_FLOAT && std::memcmp(&c.real, &value, sizeof value) == 0;
}
bool holdsReal(const Cell& c, const std::optional<double>& value) {
  return value ? holdsReal(c, *value) : c.type == SQLITE_NULL;
}
bool holdsInteger(const Cell& c, std::int64_t value) {
  return c.type == SQLITE_INTEGER && c.integer == value;
}

// Whether the row read by `s` from column `first` on (in kColumns order) holds exactly what
// fillObject would write for the sample; anything else, a row written by another hand among
// them, counts as different.
bool holdsSample(const Statement& s, int first, const Sample& sample) {
  auto cell = [&](Column column) { return s.cell(first + column); };
  if (!holdsText(cell(cUuid), std::string_view(sample.uuid)) ||
      !holdsText(cell(cDataType), rawValue(sample.dataType)) ||
      !holdsReal(cell(cValue), sample.value) ||
      !holdsReal(cell(cSecondaryValue), sample.secondaryValue) ||
      !holdsText(cell(cUnit), sample.unit) ||
      !holdsReal(cell(cStartDate), sample.startDate.secondsSince1970) ||
      !holdsReal(cell(cEndDate), sample.endDate.secondsSince1970) ||
      !holdsText(cell(cSourceName), sample.sourceName) ||
      !holdsText(cell(cSourceBundleIdentifier), sample.sourceBundleIdentifier) ||
      !holdsText(cell(cSourceVersion), sample.sourceVersion) ||
      !holdsText(cell(cSourceProductType), sample.sourceProductType) ||
      !holdsText(cell(cDeviceName), sample.deviceName) ||
      !holdsText(cell(cDeviceManufacturer), sample.deviceManufacturer) ||
      !holdsText(cell(cDeviceModel), sample.deviceModel) ||
      !holdsText(cell(cAppRecordID), sample.appRecordID) ||
      !holdsInteger(cell(cDeleted), sample.deleted ? 1 : 0)) {
    return false;
  }
  const Cell metadata = cell(cMetadataData);
  if (sample.metadataData) {
    const auto& bytes = *sample.metadataData;
    if (metadata.type != SQLITE_BLOB || metadata.bytes.size() != bytes.size() ||
        (!bytes.empty() && std::memcmp(metadata.bytes.data(), bytes.data(), bytes.size()) != 0)) {
      return false;
    }
  } else if (metadata.type != SQLITE_NULL) {
    return false;
  }
  const Cell stage = cell(cSleepStage);
  return sample.sleepStage ? holdsInteger(stage, *sample.sleepStage) : stage.type == SQLITE_NULL;
}

std::optional<std::string> textOf(const Cell& c) {
  if (c.type != SQLITE_TEXT) return std::nullopt;
  return std::string(c.bytes);
}

std::optional<double> numberOf(const Cell& c) {
  if (c.type != SQLITE_INTEGER && c.type != SQLITE_FLOAT) return std::nullopt;
  return c.real;
}

// The rows the full read takes for samples of the kind bound to ?1: a text uuid and two numbers
// for dates (the kind is its raw text by the filter).
constexpr const char* kValueRows =
    " FROM TavrillonHealthSample WHERE dataType = ?1 AND deleted = 0 AND typeof(uuid) = 'text' "
    "AND typeof(startDate) IN ('integer', 'real') AND typeof(endDate) IN ('integer', 'real')";

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The least start of a row that ends at or after `end` when no row lasts longer than `longest`;
// minus infinity when that bounds nothing.
double earliestStart(double end, double longest) {
  if (!std::isfinite(end) || !std::isfinite(longest)) return -kInfinity;
  // The spans were subtracted in floating point, and so is this: a second and a billionth of
  // the magnitudes more keep a row whose span was rounded down.
  return end - longest - 1 - (std::fabs(end) + std::fabs(longest)) * 1e-9;
}

// A read that asks the file more than once (what bounds it, then its rows) sees one state of
// it, whatever another connection commits meanwhile. Inside a transaction it is that one's.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(sqlite3* db)
      : db_(sqlite3_get_autocommit(db) != 0 && healthstore::sql::exec(db, "BEGIN") ? db : nullptr) {
  }
  ~ReadSnapshot() {
    if (db_ && !healthstore::sql::exec(db_, "COMMIT")) healthstore::sql::exec(db_, "ROLLBACK");
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  sqlite3* db_;
};

// One use of a cached statement: reset when the use ends, so that it keeps no read of the file
// open and no value bound.
class Reused {
 public:
  explicit Reused(Statement& statement) : statement_(statement) {}
  ~Reused() { statement_.reset(); }
  Reused(const Reused&) = delete;
  Reused& operator=(const Reused&) = delete;

  Statement& operator*() const { return statement_; }
  Statement* operator->() const { return &statement_; }

 private:
  Statement& statement_;
};

// A whole number in the range of a stage, or a fraction cut to one.
std::optional<std::int32_t> sleepStageOf(const Cell& stage) {
  if (stage.type == SQLITE_INTEGER) {
    if (stage.integer >= std::numeric_limits<std::int32_t>::min() &&
        stage.integer <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(stage.integer);
    }
  } else if (stage.type == SQLITE_FLOAT) {
    const double whole = std::trunc(stage.real);
    if (std::isfinite(whole) && whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(whole);
    }
  }
  return std::nullopt;
}

// Turns the rows of one read into samples. The rows of a read nearly always share their kind, so
// its text is parsed once for as long as it repeats.
class SampleReader {
 public:
  // A row written by another hand may hold anything; a field of the wrong kind reads as absent,
  // and a row without its required fields is no sample.
  std::optional<Sample> sampleFromObject(const Statement& s) {
    Cell c[kColumnCount];
    for (int i = 0; i < kColumnCount; ++i) c[i] = s.cell(i);
    if (c[cUuid].type != SQLITE_TEXT || c[cDataType].type != SQLITE_TEXT) return std::nullopt;
    if (!kind_ || c[cDataType].bytes != kindText_) {
      kindText_ = c[cDataType].bytes;
      kind_ = healthDataTypeFromRawValue(kindText_);
    }
    auto start = numberOf(c[cStartDate]);
    auto end = numberOf(c[cEndDate]);
    if (!*kind_ || !start || !end) return std::nullopt;
    Sample sample;
    sample.uuid = std::string(c[cUuid].bytes);
    sample.dataType = **kind_;
    sample.value = numberOf(c[cValue]);
    sample.secondaryValue = numberOf(c[cSecondaryValue]);
    sample.unit = textOf(c[cUnit]);
    sample.startDate = core::Date{*start};
    sample.endDate = core::Date{*end};
    sample.sourceName = textOf(c[cSourceName]);
    sample.sourceBundleIdentifier = textOf(c[cSourceBundleIdentifier]);
    sample.sourceVersion = textOf(c[cSourceVersion]);
    sample.sourceProductType = textOf(c[cSourceProductType]);
    sample.deviceName = textOf(c[cDeviceName]);
    sample.deviceManufacturer = textOf(c[cDeviceManufacturer]);
    sample.deviceModel = textOf(c[cDeviceModel]);
    if (c[cMetadataData].type == SQLITE_BLOB) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(c[cMetadataData].bytes.data());
      sample.metadataData = core::Data(bytes, bytes + c[cMetadataData].bytes.size());
    }
    sample.sleepStage = sleepStageOf(c[cSleepStage]);
    sample.appRecordID = textOf(c[cAppRecordID]);
    const auto deleted = numberOf(c[cDeleted]);
    sample.deleted = deleted && *deleted != 0;
    return sample;
  }

 private:
  std::string kindText_;
  std::optional<std::optional<Tavrillon_HealthDataType_QX>> kind_;
};

std::string placeholders(std::size_t count) {
  std::string text;
  text.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}

struct Shared {
  std::mutex mutex;
  std::shared_ptr<Tavrillon_HealthDataStore_QX> store;
  core::ObserverToken foreground;
};

// Never destroyed: its observer token would reach a notification centre built after it.
Shared& sharedSlot() {
  static core::NeverDestroyed<Shared> slot;
  return *slot;
}

}  // namespace

// The statements of one write transaction, prepared once and run per sample.
struct Tavrillon_HealthDataStore_QX::Writer {
  Tavrillon_HealthDataStore_QX& store;
  std::optional<Statement> insert;
  std::optional<Statement> update;

  Statement prepare(const std::string& text) {
    ++store.statistics_.statements;
    return Statement(store.db_, text);
  }

  void emplace(std::optional<Statement>& slot, const std::string& text) {
    ++store.statistics_.statements;
    slot.emplace(store.db_, text);
  }

  bool insertObject(const Sample& sample) {
    if (!insert) emplace(insert, kInsert);
    insert->reset();
    fillObject(*insert, sample);
    ++store.statistics_.rowsWritten;
    return insert->run();
  }

  bool updateObject(std::int64_t rowid, const Sample& sample) {
    if (!update) emplace(update, kUpdate);
    update->reset();
    fillObject(*update, sample);
    ++store.statistics_.rowsWritten;
    update->bind(kColumnCount + 1, rowid);
    return update->run();
  }

  bool deleteObject(std::int64_t rowid) {
    auto s = prepare("DELETE FROM TavrillonHealthSample WHERE rowid = ?1");
    s.bind(1, rowid);
    return s.run();
  }
};

std::shared_ptr<Tavrillon_HealthDataStore_QX> Tavrillon_HealthDataStore_QX::shared() {
  auto& slot = sharedSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.store) {
    slot.store = std::make_shared<Tavrillon_HealthDataStore_QX>(storeURL());
    // A file another program held at launch is tried again when the user comes back, also while
    // no sync runs; off the main thread, which must not wait out a busy timeout.
    std::weak_ptr<Tavrillon_HealthDataStore_QX> weak = slot.store;
    slot.foreground = core::NotificationCenter::defaultCenter().addObserver(
        views::kApplicationWillEnterForegroundNotification, nullptr,
        [weak](const core::Notification&) {
          core::DispatchQueue::global()->async([weak] {
            if (auto store = weak.lock()) store->reopenIfNeeded();
          });
        });
  }
  return slot.store;
}

void Tavrillon_HealthDataStore_QX::resetShared() {
  std::shared_ptr<Tavrillon_HealthDataStore_QX> old;
  core::ObserverToken foreground;
  {
    auto& slot = sharedSlot();
    std::lock_guard lock(slot.mutex);
    old = std::move(slot.store);
    foreground = std::move(slot.foreground);
  }
}

std::filesystem::path Tavrillon_HealthDataStore_QX::storeURL() {
  return core::Paths::dataDirectory() / kFileName;
}

Tavrillon_HealthDataStore_QX::Tavrillon_HealthDataStore_QX(std::filesystem::path file)
    : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  load();
}

void Tavrillon_HealthDataStore_QX::setBusyTimeoutForTesting(int milliseconds) {
  busyTimeoutMs = milliseconds;
}

bool Tavrillon_HealthDataStore_QX::load() {
  healthstore::sql::setAsideLoopingSideFiles(
      file_, "corrupt", [](const std::string& line) { consoleLog("[HealthKit] " + line); });
  if (core::isLinkLoop(file_)) return rebuild("a symbolic link that leads to no file");
  if (open()) {
    // A file with bits flipped still opens and reads, wrong rows among them, and takes writes into
    // pages that no longer hold together: its pages are checked once, as it is opened.
    const auto damage = pagesDamage();
    if (!damage) return true;
    closeConnection();
    return rebuild(*damage);
  }
  const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
  const std::string why = errorOf(db_);
  closeConnection();
  if (isDamage(code)) return rebuild(why);
  consoleLog(kStoreFailed + why);
  return false;
}

std::optional<std::string> Tavrillon_HealthDataStore_QX::pagesDamage() {
  // The quick check walks every page and cell (what flipped bits break) but not whether each
  // index entry has its row, which costs a lookup per row: a few tens of milliseconds at a year
  // of samples, against several times that.
  Statement check(db_, "PRAGMA quick_check(1)");
  if (!check.step()) {
    if (isDamage(sqlite3_errcode(db_))) return errorOf(db_);
    return std::nullopt;  // a file another program holds is no damage; the reads will say
  }
  std::string answer = check.text(0);
  if (answer == "ok") return std::nullopt;
  // The first finding, without the line that names the schema.
  if (answer.starts_with("***") && answer.find('\n') != std::string::npos)
    answer.erase(0, answer.find('\n') + 1);
  return "quick check: " + answer.substr(0, answer.find('\n'));
}

bool Tavrillon_HealthDataStore_QX::rebuild(const std::string& why) {
  // Kept rather than removed, for whoever wants to look into it; its write-ahead log and index go
  // with it, or SQLite would replay them into the new file.
  const auto aside = core::moveAside(file_, "corrupt");
  if (aside.empty()) {
    consoleLog(kStoreFailed + why + " (and it could not be set aside)");
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    const std::filesystem::path part = file_.string() + suffix;
    if (std::filesystem::exists(part, ec)) {
      std::filesystem::rename(part, aside.string() + suffix, ec);
      if (ec) std::filesystem::remove(part, ec);
    }
  }
  if (!open()) {
    consoleLog(kStoreFailed + errorOf(db_));
    closeConnection();
    return false;
  }
  consoleLog("[HealthKit] Local store damaged (" + why + "): set aside as " +
             aside.filename().string() + ", imported again from Apple Health at the next sync");
  return true;
}

bool Tavrillon_HealthDataStore_QX::reopenIfNeeded() {
  std::lock_guard lock(mutex_);
  if (db_ && !damage_) return true;
  if (db_) {
    const std::string why = *damage_;
    damage_.reset();
    closeConnection();
    return rebuild(why);
  }
  return load();
}

void Tavrillon_HealthDataStore_QX::noteFailure() {
  if (db_ && !damage_ && isDamage(sqlite3_errcode(db_))) damage_ = errorOf(db_);
}

bool Tavrillon_HealthDataStore_QX::needsFullImport(Tavrillon_HealthDataType_QX type) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  ++statistics_.statements;
  const Reused s(cached("SELECT 1 FROM TavrillonHealthImport WHERE dataType = ?1"));
  s->bind(1, rawValue(type));
  const bool pending = s->step();
  if (s->failed()) noteFailure();
  return pending;
}

bool Tavrillon_HealthDataStore_QX::markImported(Tavrillon_HealthDataType_QX type) {
  std::lock_guard lock(mutex_);
  // Every full read of a kind ends here; only the first one has anything to write.
  if (!needsFullImport(type)) return db_ != nullptr;
  return write([&](Writer& w) {
    auto s = w.prepare("DELETE FROM TavrillonHealthImport WHERE dataType = ?1");
    s.bind(1, rawValue(type));
    return s.run();
  });
}

Tavrillon_HealthDataStore_QX::~Tavrillon_HealthDataStore_QX() {
  std::lock_guard lock(mutex_);
  closeConnection();
}

void Tavrillon_HealthDataStore_QX::closeConnection() {
  // A connection with statements left open would not close.
  statements_.clear();
  unprepared_.reset();
  sqlite3_close(db_);
  db_ = nullptr;
}

Statement& Tavrillon_HealthDataStore_QX::cached(const std::string& text) {
  if (const auto found = statements_.find(text); found != statements_.end()) return *found->second;
  auto made = std::make_unique<Statement>(db_, text);
  if (!made->ok()) {
    unprepared_ = std::move(made);
    return *unprepared_;
  }
  return *statements_.emplace(text, std::move(made)).first->second;
}

bool Tavrillon_HealthDataStore_QX::open() {
  if (file_.has_parent_path()) core::Paths::ensurePrivateDirectory(file_.parent_path());
  if (healthstore::sql::openPrivate(file_, &db_, busyTimeoutMs) != SQLITE_OK) return false;
  sqlite3_trace_v2(db_, SQLITE_TRACE_PROFILE, &Tavrillon_HealthDataStore_QX::noteStatementDone,
                   this);
  // WAL keeps readers of other connections (a tool looking in) from blocking the writes.
  if (!healthstore::sql::exec(db_, "PRAGMA journal_mode=WAL")) return false;
  healthstore::sql::exec(db_, "PRAGMA synchronous=NORMAL");
  return migrate();
}

bool Tavrillon_HealthDataStore_QX::migrate() {
  std::int64_t version = -1;
  {
    Statement s(db_, "PRAGMA user_version");
    if (!s.step()) return false;
    version = s.integer(0);
  }
  const auto& steps = migrations();
  const auto latest = static_cast<std::int64_t>(steps.size());
  if (version == latest) return true;
  if (version < 0 || version > latest) {
    // A newer layout is not ours to change; leave the file for the build that wrote it.
    closeConnection();
    return false;
  }
  if (!healthstore::sql::exec(db_, "BEGIN IMMEDIATE")) return false;
  for (auto step = version; step < latest; ++step) {
    if (!healthstore::sql::exec(db_, steps[static_cast<std::size_t>(step)].c_str())) {
      const std::string why = errorOf(db_);
      healthstore::sql::exec(db_, "ROLLBACK");
      consoleLog(kStoreFailed + why);
      closeConnection();
      return false;
    }
  }
  // A new file holds nothing yet; a file of an earlier layout keeps what it was given.
  if (version == 0) {
    Statement pending(db_, "INSERT INTO TavrillonHealthImport(dataType) VALUES(?1)");
    for (const auto kind : kTavrillon_HealthDataType_QX_allCases) {
      pending.reset();
      pending.bind(1, rawValue(kind));
      if (!pending.run()) {
        healthstore::sql::exec(db_, "ROLLBACK");
        return false;
      }
    }
  }
  const std::string setVersion = "PRAGMA user_version = " + std::to_string(latest);
  if (!healthstore::sql::exec(db_, setVersion.c_str()) || !healthstore::sql::exec(db_, "COMMIT")) {
    healthstore::sql::exec(db_, "ROLLBACK");
    return false;
  }
  return true;
}

bool Tavrillon_HealthDataStore_QX::isLoaded() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

void Tavrillon_HealthDataStore_QX::performAndWait(const std::function<void()>& block) {
  std::lock_guard lock(mutex_);
  if (block) block();
}

bool Tavrillon_HealthDataStore_QX::write(const std::function<bool(Writer&)>& work) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  ++statistics_.transactions;
  // An operation called from inside another one's transaction joins it.
  const bool outer = sqlite3_get_autocommit(db_) != 0;
  if (outer && !healthstore::sql::exec(db_, "BEGIN IMMEDIATE")) {
    noteFailure();
    consoleLog(kSaveFailed + errorOf(db_));
    return false;
  }
  bool ok = false;
  std::string why;
  {
    Writer writer{*this, std::nullopt, std::nullopt};
    ok = work(writer);
    if (!ok) {
      why = errorOf(db_);
      noteFailure();
    }
  }
  if (ok && outer) {
    if (failNextCommit_) {
      failNextCommit_ = false;
      ok = false;
      why = "disk I/O error";
    } else if (!healthstore::sql::exec(db_, "COMMIT")) {
      ok = false;
      why = errorOf(db_);
      noteFailure();
    }
  }
  if (!ok) {
    // Half a batch is worse than none: the caller reads the platform again and retries.
    if (outer) healthstore::sql::exec(db_, "ROLLBACK");
    consoleLog(kSaveFailed + why);
  }
  return ok;
}

bool Tavrillon_HealthDataStore_QX::upsert(const Sample& sample) {
  return write([&](Writer& w) {
    auto fetch =
        w.prepare("SELECT rowid FROM TavrillonHealthSample WHERE uuid = ?1 ORDER BY rowid LIMIT 1");
    fetch.bind(1, sample.uuid);
    if (fetch.step()) return w.updateObject(fetch.integer(0), sample);
    // Nothing stored, or the fetch failed: a new object, as a store that lost its index would.
    return w.insertObject(sample);
  });
}

bool Tavrillon_HealthDataStore_QX::upsertSamples(const std::vector<Sample>& samples) {
  if (samples.empty()) return true;
  // The later sample of a uuid wins; first appearance keeps the order stable.
  std::vector<const Sample*> distinct;
  std::unordered_map<std::string_view, std::size_t> position;
  distinct.reserve(samples.size());
  position.reserve(samples.size());
  for (const auto& sample : samples) {
    auto [it, added] = position.emplace(sample.uuid, distinct.size());
    if (added) {
      distinct.push_back(&sample);
    } else {
      distinct[it->second] = &sample;
    }
  }
  return write([&](Writer& w) {
    // The row each sample lands in (the oldest of its uuid) and whether that row holds the
    // sample already, as the update would write it.
    struct Stored {
      std::int64_t rowid;
      bool same;
    };
    // A reconcile hands over its kind's whole window, nearly all of it stored as it is: one pass
    // over the kind's rows from the batch's earliest start on finds them, where a lookup per uuid
    // walks the index for each. A row found so is the only one of its uuid when no two rows of
    // the file share one; the samples it does not find are looked up by uuid.
    const bool oneKind = std::all_of(distinct.begin(), distinct.end(), [&](const Sample* x) {
      return x->dataType == distinct.front()->dataType;
    });
    if (distinct.size() >= kScanFrom && oneKind && uuidsAreUnique()) {
      // The batch in order of start, as the pass meets the rows: a row is looked for among the
      // samples that start with it, and by its uuid only where it starts elsewhere.
      std::vector<std::size_t> byStart(distinct.size());
      std::iota(byStart.begin(), byStart.end(), std::size_t{0});
      // A start that is no number goes last, where no row's start equals it.
      auto startOf = [&](std::size_t i) {
        const double start = distinct[i]->startDate.secondsSince1970;
        return std::isnan(start) ? kInfinity : start;
      };
      std::stable_sort(byStart.begin(), byStart.end(),
                       [&](std::size_t a, std::size_t b) { return startOf(a) < startOf(b); });
      double earliest = startOf(byStart.front());
      double latest = earliest;
      for (const Sample* x : distinct) {
        earliest = std::min(earliest, x->startDate.secondsSince1970);
        latest = std::max(latest, x->startDate.secondsSince1970);
      }
      static const std::string kScan = std::string("SELECT rowid, ") + kColumns +
                                       " FROM TavrillonHealthSample WHERE dataType = ?1 AND "
                                       "startDate >= ?2 AND startDate <= ?3 ORDER BY startDate";
      ++statistics_.statements;
      const Reused reused(cached(kScan));
      Statement& scan = *reused;
      scan.bind(1, rawValue(distinct.front()->dataType)).bind(2, earliest).bind(3, latest);
      std::vector<Stored> found(distinct.size(), Stored{-1, false});
      Tavrillon_HealthStartOrderWalk walk;
      while (nextRow(scan)) {
        const Cell uuid = scan.cell(cUuid + 1);
        if (uuid.type != SQLITE_TEXT) continue;
        std::optional<std::size_t> index = walk.find(
            scan.cell(cStartDate + 1).real, uuid.bytes, byStart.size(),
            [&](std::size_t k) { return startOf(byStart[k]); },
            [&](std::size_t k) { return std::string_view(distinct[byStart[k]]->uuid); });
        if (index) {
          index = byStart[*index];
        } else {
          const auto it = position.find(uuid.bytes);
          if (it == position.end()) continue;
          index = it->second;
        }
        found[*index] = Stored{scan.integer(0), holdsSample(scan, 1, *distinct[*index])};
      }
      // A failed pass answers for none of them.
      if (!scan.failed()) {
        for (std::size_t i = 0; i < distinct.size(); ++i) {
          if (found[i].rowid >= 0 && !found[i].same &&
              !w.updateObject(found[i].rowid, *distinct[i])) {
            return false;
          }
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < distinct.size(); ++i) {
          if (found[i].rowid < 0) distinct[kept++] = distinct[i];
        }
        distinct.resize(kept);
      }
    }
    std::optional<Statement> fullChunk;
    for (std::size_t first = 0; first < distinct.size(); first += kChunkSize) {
      const std::size_t count = std::min(kChunkSize, distinct.size() - first);
      const std::string text = std::string("SELECT rowid, ") + kColumns +
                               " FROM TavrillonHealthSample WHERE uuid IN (" + placeholders(count) +
                               ") ORDER BY rowid";
      std::optional<Statement> partial;
      Statement* fetch = nullptr;
      if (count == kChunkSize) {
        if (!fullChunk) w.emplace(fullChunk, text);
        fetch = &*fullChunk;
        fetch->reset();
      } else {
        w.emplace(partial, text);
        fetch = &*partial;
      }
      statistics_.chunkFetches.push_back(count);
      std::unordered_map<std::string_view, const Sample*> chunk;
      chunk.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        fetch->bind(static_cast<int>(i + 1), distinct[first + i]->uuid);
        chunk.emplace(distinct[first + i]->uuid, distinct[first + i]);
      }
      std::unordered_map<std::string, Stored> stored;
      std::vector<std::int64_t> duplicates;
      // A failed fetch leaves the map empty: the chunk is added as new.
      while (nextRow(*fetch)) {
        const Cell uuid = fetch->cell(cUuid + 1);
        if (uuid.type != SQLITE_TEXT) continue;
        const std::int64_t rowid = fetch->integer(0);
        if (stored.contains(std::string(uuid.bytes))) {
          duplicates.push_back(rowid);
          continue;
        }
        const auto sample = chunk.find(uuid.bytes);
        const bool same = sample != chunk.end() && holdsSample(*fetch, 1, *sample->second);
        stored.emplace(std::string(uuid.bytes), Stored{rowid, same});
      }
      fetch->reset();
      for (const auto rowid : duplicates) {
        if (!w.deleteObject(rowid)) return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        const Sample& sample = *distinct[first + i];
        const auto it = stored.find(sample.uuid);
        // A row that holds the sample already is left alone: a reconcile hands over its whole
        // window every run, nearly all of it unchanged, and rewriting it would cost the disk
        // the window's size every time.
        if (it != stored.end() && it->second.same) continue;
        const bool ok =
            it != stored.end() ? w.updateObject(it->second.rowid, sample) : w.insertObject(sample);
        if (!ok) return false;
      }
    }
    return true;
  });
}

bool Tavrillon_HealthDataStore_QX::nextRow(Statement& s) {
  if (!s.step()) return false;
  ++statistics_.rowsVisited;
  return true;
}

double Tavrillon_HealthDataStore_QX::longestSpan(Tavrillon_HealthDataType_QX type) {
  ++statistics_.statements;
  const Reused s(cached("SELECT longest FROM TavrillonHealthSpan WHERE dataType = ?1"));
  s->bind(1, rawValue(type));
  if (s->step()) {
    const Cell longest = s->cell(0);
    return numberOf(longest) ? std::max(0.0, longest.real) : kInfinity;
  }
  if (s->failed()) {
    noteFailure();
    return kInfinity;
  }
  // A kind without rows bounds nothing yet.
  return 0;
}

int Tavrillon_HealthDataStore_QX::noteStatementDone(unsigned event, void* store, void* statement,
                                                    void*) {
  if (event == SQLITE_TRACE_PROFILE) {
    static_cast<Tavrillon_HealthDataStore_QX*>(store)->statistics_.vmSteps +=
        static_cast<std::size_t>(sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement),
                                                     SQLITE_STMTSTATUS_VM_STEP, 1));
  }
  return 0;
}

bool Tavrillon_HealthDataStore_QX::uuidsAreUnique() {
  ++statistics_.statements;
  // The file keeps each uuid that has had a second row: nearly always none, and then this looks
  // at no row at all.
  const Reused twins(
      cached("SELECT 1 FROM TavrillonHealthTwin AS twin WHERE (SELECT count(*) FROM "
             "TavrillonHealthSample WHERE uuid = twin.uuid) > 1 LIMIT 1"));
  const bool found = twins->step();
  if (twins->failed()) {
    noteFailure();
    return false;
  }
  return !found;
}

bool Tavrillon_HealthDataStore_QX::deleteSample(const std::string& uuid) {
  return write([&](Writer& w) {
    auto s = w.prepare("DELETE FROM TavrillonHealthSample WHERE uuid = ?1");
    s.bind(1, uuid);
    return s.run();
  });
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::deleteSamplesMissing(
    Tavrillon_HealthDataType_QX type, core::Date windowStart,
    const std::vector<std::string>& keptUUIDs) {
  const std::unordered_set<std::string_view> kept(keptUUIDs.begin(), keptUUIDs.end());
  return deleteSamplesNotKept(
      type, windowStart,
      [&kept](std::string_view uuid, core::Date, core::Date) { return kept.contains(uuid); });
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::deleteSamplesNotKept(
    Tavrillon_HealthDataType_QX type, core::Date windowStart, const KeptSample& kept) {
  // Held from the look to the removal, so that no write of this process comes between them.
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  std::vector<std::int64_t> victims;
  {
    const ReadSnapshot snapshot(db_);
    const double earliest = earliestStart(windowStart.secondsSince1970, longestSpan(type));
    ++statistics_.statements;
    // Nothing indexes the end: the indexed start bounds the walk to the rows that can reach
    // into the window.
    const Reused reused(
        cached("SELECT rowid, uuid, startDate, endDate FROM TavrillonHealthSample WHERE "
               "dataType = ?1 AND startDate >= ?3 AND endDate >= ?2 ORDER BY startDate"));
    Statement& select = *reused;
    select.bind(1, rawValue(type)).bind(2, windowStart.secondsSince1970).bind(3, earliest);
    while (nextRow(select)) {
      // A uuid that is not text cannot be one the platform returned.
      const Cell uuid = select.cell(1);
      const Cell start = select.cell(2);
      const Cell end = select.cell(3);
      if (uuid.type == SQLITE_TEXT &&
          kept(uuid.bytes, core::Date{start.real}, core::Date{end.real}))
        continue;
      victims.push_back(select.integer(0));
    }
    if (select.failed()) {
      noteFailure();
      return std::nullopt;
    }
  }
  return removeRows(victims);
}

std::optional<std::size_t> Tavrillon_HealthDataStore_QX::removeRows(
    const std::vector<std::int64_t>& rowids) {
  // Nearly every run finds nothing to remove, and then writes nothing.
  if (rowids.empty()) return 0;
  const bool ok = write([&](Writer& w) {
    auto remove = w.prepare("DELETE FROM TavrillonHealthSample WHERE rowid = ?1");
    for (const auto rowid : rowids) {
      remove.reset();
      remove.bind(1, rowid);
      if (!remove.run()) return false;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return rowids.size();
}

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::read(
    const char* where, const std::string& argument, bool newestFirst,
    const std::vector<double>& numbers) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  const std::string rows =
      std::string(" FROM TavrillonHealthSample WHERE ") + where + " AND deleted = 0";
  std::string text = std::string("SELECT ") + kColumns + rows;
  if (newestFirst) text += " ORDER BY startDate DESC";
  const auto bind = [&](Statement& s) {
    s.bind(1, argument);
    for (std::size_t i = 0; i < numbers.size(); ++i) s.bind(static_cast<int>(i + 2), numbers[i]);
  };
  ++statistics_.statements;
  Statement s(db_, text);
  bind(s);
  std::vector<Sample> result;
  // Samples are large; counting first spares the copies and fresh pages of a growing vector.
  {
    Statement count(db_, "SELECT COUNT(*)" + rows);
    bind(count);
    if (count.step())
      result.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, count.integer(0))));
  }
  SampleReader reader;
  while (nextRow(s)) {
    if (auto sample = reader.sampleFromObject(s)) result.push_back(std::move(*sample));
  }
  if (s.failed()) {
    noteFailure();
    return std::nullopt;
  }
  statistics_.samplesRead += result.size();
  return result;
}

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::readSamples(
    Tavrillon_HealthDataType_QX type) {
  return read("dataType = ?1", std::string(rawValue(type)), true);
}

std::optional<std::vector<Sample>> Tavrillon_HealthDataStore_QX::readSamplesForAppRecord(
    const std::string& appRecordID) {
  return read("appRecordID = ?1", appRecordID, false);
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samples(Tavrillon_HealthDataType_QX type) {
  return readSamples(type).value_or(std::vector<Sample>{});
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesStartingIn(
    Tavrillon_HealthDataType_QX type, core::Date from, core::Date to) {
  return read("dataType = ?1 AND startDate >= ?2 AND startDate < ?3", std::string(rawValue(type)),
              true, {from.secondsSince1970, to.secondsSince1970})
      .value_or(std::vector<Sample>{});
}

bool Tavrillon_HealthDataStore_QX::visitSampleValues(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& each) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  ++statistics_.statements;
  Statement s(db_, std::string("SELECT startDate, value, secondaryValue, appRecordID") +
                       kValueRows + " ORDER BY startDate DESC");
  const std::string kind(rawValue(type));
  s.bind(1, kind);
  while (nextRow(s)) {
    Tavrillon_HealthSampleValue_QX value;
    value.startDate = core::Date{s.cell(0).real};
    value.value = numberOf(s.cell(1));
    value.secondaryValue = numberOf(s.cell(2));
    value.hasAppRecordID = s.cell(3).type == SQLITE_TEXT;
    if (!each(value)) return true;
  }
  if (s.failed()) {
    noteFailure();
    return false;
  }
  return true;
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesOverlapping(
    Tavrillon_HealthDataType_QX type, core::Date from, core::Date to) {
  std::lock_guard lock(mutex_);
  if (!db_) return {};
  const ReadSnapshot snapshot(db_);
  // Nothing indexes the end: the start bounds it from below too, so that a night's read walks
  // the rows near it and not every one before it.
  const double earliest = earliestStart(from.secondsSince1970, longestSpan(type));
  return read("dataType = ?1 AND endDate > ?2 AND startDate < ?3 AND startDate >= ?4",
              std::string(rawValue(type)), true,
              {from.secondsSince1970, to.secondsSince1970, earliest})
      .value_or(std::vector<Sample>{});
}

std::optional<Tavrillon_HealthSampleSpan_QX> Tavrillon_HealthDataStore_QX::latestEndingSpan(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleSpan_QX&)>& wanted) {
  std::lock_guard lock(mutex_);
  if (!db_) return std::nullopt;
  const ReadSnapshot snapshot(db_);
  const double longest = longestSpan(type);
  ++statistics_.statements;
  Statement s(db_, std::string("SELECT startDate, endDate, sleepStage") + kValueRows +
                       " ORDER BY startDate DESC");
  const std::string kind(rawValue(type));
  s.bind(1, kind);
  std::optional<Tavrillon_HealthSampleSpan_QX> latest;
  // A row that starts before this ends before the latest end found.
  double from = -kInfinity;
  while (nextRow(s)) {
    const Tavrillon_HealthSampleSpan_QX span{core::Date{s.cell(0).real}, core::Date{s.cell(1).real},
                                             sleepStageOf(s.cell(2))};
    if (span.startDate.secondsSince1970 < from) break;
    if (latest && !(span.endDate > latest->endDate)) continue;
    if (!wanted(span)) continue;
    latest = span;
    from = earliestStart(span.endDate.secondsSince1970, longest);
  }
  if (s.failed()) {
    noteFailure();
    return std::nullopt;
  }
  return latest;
}

std::vector<Tavrillon_HealthSampleValue_QX> Tavrillon_HealthDataStore_QX::sampleValues(
    Tavrillon_HealthDataType_QX type) {
  std::vector<Tavrillon_HealthSampleValue_QX> result;
  // Unlike a whole sample these are small: a growing vector costs less than counting the rows
  // first, which would walk them twice.
  const bool read = visitSampleValues(type, [&result](const Tavrillon_HealthSampleValue_QX& v) {
    result.push_back(v);
    return true;
  });
  if (!read) result.clear();
  return result;
}

std::optional<Tavrillon_HealthSampleValue_QX> Tavrillon_HealthDataStore_QX::firstSampleValue(
    Tavrillon_HealthDataType_QX type,
    const std::function<bool(const Tavrillon_HealthSampleValue_QX&)>& wanted) {
  std::optional<Tavrillon_HealthSampleValue_QX> found;
  const bool read = visitSampleValues(type, [&](const Tavrillon_HealthSampleValue_QX& v) {
    if (wanted(v)) found = v;
    return !found;
  });
  return read ? found : std::nullopt;
}

std::vector<Sample> Tavrillon_HealthDataStore_QX::samplesForAppRecord(
    const std::string& appRecordID) {
  return readSamplesForAppRecord(appRecordID).value_or(std::vector<Sample>{});
}

Tavrillon_HealthDataStore_QX::Statistics Tavrillon_HealthDataStore_QX::statistics() const {
  std::lock_guard lock(mutex_);
  return statistics_;
}

void Tavrillon_HealthDataStore_QX::resetStatistics() {
  std::lock_guard lock(mutex_);
  statistics_ = {};
}

void Tavrillon_HealthDataStore_QX::failNextCommitForTesting() {
  std::lock_guard lock(mutex_);
  failNextCommit_ = true;
}
