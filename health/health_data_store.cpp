#include "health/health_data_store.h"

#include <sqlite3.h>

#include <atomic>

#include "basics/console_log.h"
#include "health/health_data_store_internal.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/file_io.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/healthstore/sqlite.h"
#include "platform/views/application.h"

namespace {

constexpr const char* kStoreFailed = "[HealthKit] Core Data store failed: ";
constexpr const char* kSaveFailed = "[HealthKit] Core Data save failed: ";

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

// Keeps every uuid a statement of `event` gives a second row; `uuidOfRow` is how the other rows'
// uuid is compared, "uuid" or inAnyWeek(); `unless` names the rows it need not look at.
std::string twinTrigger(const char* name, const char* event, const std::string& uuidOfRow = "uuid",
                        const std::string& unless = "") {
  return std::string("CREATE TRIGGER ") + name + " AFTER " + event +
         " ON TavrillonHealthSample WHEN " + (unless.empty() ? "" : "NOT (" + unless + ") AND ") +
         "EXISTS (SELECT 1 FROM TavrillonHealthSample WHERE " + uuidOfRow +
         " = NEW.uuid AND rowid <> NEW.rowid) BEGIN INSERT OR IGNORE INTO "
         "TavrillonHealthTwin(uuid) "
         "VALUES (NEW.uuid); END;";
}

// Keeps the week of every start a statement of `event` leaves among the weeks a uuid is looked
// for in; deletions leave it, as a week without rows costs a lookup only its one probe.
std::string weekTrigger(const char* name, const char* event) {
  const std::string week = weekOf("NEW.startDate");
  return std::string("CREATE TRIGGER ") + name + " AFTER " + event +
         " ON TavrillonHealthSample BEGIN INSERT OR IGNORE INTO TavrillonHealthWeek(week) SELECT " +
         week + " WHERE " + week + " IS NOT NULL; END;";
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
      // The uuid index ordered by week of start (see inAnyWeek), and the weeks the file holds.
      "CREATE TABLE TavrillonHealthWeek(week INTEGER PRIMARY KEY);"
      "INSERT OR IGNORE INTO TavrillonHealthWeek(week) SELECT DISTINCT " +
          weekOf("startDate") + " FROM TavrillonHealthSample WHERE " + weekOf("startDate") +
          " IS NOT NULL;"
          "DROP INDEX IF EXISTS TavrillonHealthSample_uuid;"
          "CREATE INDEX TavrillonHealthSample_week_uuid ON TavrillonHealthSample(" +
          weekOf("startDate") +
          ", uuid);"
          "DROP TRIGGER IF EXISTS TavrillonHealthSample_twinAdded;"
          "DROP TRIGGER IF EXISTS TavrillonHealthSample_twinChanged;" +
          weekTrigger("TavrillonHealthSample_weekAdded", "INSERT") +
          weekTrigger("TavrillonHealthSample_weekChanged", "UPDATE OF startDate") +
          twinTrigger("TavrillonHealthSample_twinAdded", "INSERT", inAnyWeek()) +
          twinTrigger("TavrillonHealthSample_twinChanged", "UPDATE OF uuid", inAnyWeek()),
      // A row this store adds once it found no row of its uuid where one could be says so:
      // looking for one again as it is added would cost every week of the file once more. A row
      // another hand adds is still looked at.
      // The strays: every uuid that another hand added a row of, or whose row moved to another
      // week or took another uuid, is kept. A health store's sample keeps its uuid and its start,
      // so a uuid outside it has its rows in the week of its start (see inItsWeek).
      "ALTER TABLE TavrillonHealthSample ADD COLUMN uuidLookedFor INTEGER;"
      "CREATE TABLE TavrillonHealthStray(uuid TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;"
      "CREATE TRIGGER TavrillonHealthSample_strayAdded AFTER INSERT ON TavrillonHealthSample "
      "WHEN NEW.uuidLookedFor IS NOT 1 BEGIN INSERT OR IGNORE INTO TavrillonHealthStray(uuid) "
      "VALUES (NEW.uuid); END;"
      "CREATE TRIGGER TavrillonHealthSample_strayMoved AFTER UPDATE OF uuid, startDate ON "
      "TavrillonHealthSample WHEN NEW.uuid IS NOT OLD.uuid OR " +
          weekOf("NEW.startDate") + " IS NOT " + weekOf("OLD.startDate") +
          " BEGIN INSERT OR IGNORE INTO TavrillonHealthStray(uuid) VALUES (NEW.uuid); END;"
      // An update that leaves a row's uuid as it was gives no uuid a second row either.
      "DROP TRIGGER TavrillonHealthSample_twinAdded;"
      "DROP TRIGGER TavrillonHealthSample_twinChanged;" +
          twinTrigger("TavrillonHealthSample_twinAdded", "INSERT", inAnyWeek(),
                      "NEW.uuidLookedFor IS 1") +
          twinTrigger("TavrillonHealthSample_twinChanged", "UPDATE OF uuid", inAnyWeek(),
                      "NEW.uuid IS OLD.uuid"),
  };
  return steps;
}

std::string errorOf(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "no database";
}

// What SQLite says of a file whose pages it cannot read as a database.
bool isDamage(int code) {
  code &= 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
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
  // Through the file's mapping every page would stay in this process's memory for the rest of its
  // run, as much as the file grows to with the years; the reads after it touch a few months.
  std::string answer;
  {
    const healthstore::sql::UnmappedReads unmapped(db_, 1024);
    Statement check(db_, "PRAGMA quick_check(1)");
    if (!check.step()) {
      if (isDamage(sqlite3_errcode(db_))) return errorOf(db_);
      return std::nullopt;  // a file another program holds is no damage; the reads will say
    }
    answer = check.text(0);
  }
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

int Tavrillon_HealthDataStore_QX::noteStatementDone(unsigned event, void* store, void* statement,
                                                    void*) {
  if (event == SQLITE_TRACE_PROFILE) {
    static_cast<Tavrillon_HealthDataStore_QX*>(store)->statistics_.vmSteps +=
        static_cast<std::size_t>(sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement),
                                                     SQLITE_STMTSTATUS_VM_STEP, 1));
  }
  return 0;
}

Tavrillon_HealthDataStore_QX::Statistics Tavrillon_HealthDataStore_QX::statistics() const {
  std::lock_guard lock(mutex_);
  Statistics now = statistics_;
  int written = 0;
  int highest = 0;
  if (db_ &&
      sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0) == SQLITE_OK)
    now.pagesWritten = static_cast<std::size_t>(written);
  return now;
}

void Tavrillon_HealthDataStore_QX::resetStatistics() {
  std::lock_guard lock(mutex_);
  statistics_ = {};
  int written = 0;
  int highest = 0;
  if (db_) sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 1);
}

void Tavrillon_HealthDataStore_QX::failNextCommitForTesting() {
  std::lock_guard lock(mutex_);
  failNextCommit_ = true;
}
