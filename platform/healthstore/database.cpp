#include "platform/healthstore/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/core/clock.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/paths.h"
#include "platform/healthstore/sqlite.h"
#include "platform/system/uuid.h"

// The store's file: opening it (a file it cannot read is moved aside), its schema, transactions,
// the change sequence, and the listeners told of commits, this process's or another's.

namespace healthstore {

namespace {

// How often commits of other processes are looked for.
constexpr double kPollInterval = 0.5;

constexpr const char* kSchema = R"(
CREATE TABLE store(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE objects(
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  type TEXT NOT NULL,
  parent INTEGER REFERENCES objects(id) ON DELETE CASCADE,
  start REAL NOT NULL,
  end REAL NOT NULL,
  value REAL,
  unit TEXT,
  source_name TEXT NOT NULL,
  bundle TEXT NOT NULL,
  source_version TEXT,
  product_type TEXT,
  device_name TEXT,
  device_manufacturer TEXT,
  device_model TEXT,
  metadata TEXT,
  sync_id TEXT,
  sync_version INTEGER,
  seq INTEGER NOT NULL,
  added REAL NOT NULL);
CREATE INDEX objects_type_start ON objects(type, start);
CREATE INDEX objects_type_seq ON objects(type, seq);
CREATE INDEX objects_seq ON objects(seq);
CREATE INDEX objects_sync ON objects(bundle, sync_id) WHERE sync_id IS NOT NULL;
CREATE INDEX objects_parent ON objects(parent) WHERE parent IS NOT NULL;
CREATE TABLE tombstones(
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL,
  type TEXT NOT NULL,
  start REAL NOT NULL,
  end REAL NOT NULL,
  source_name TEXT NOT NULL,
  bundle TEXT NOT NULL,
  metadata TEXT,
  seq INTEGER NOT NULL,
  deleted REAL NOT NULL);
CREATE INDEX tombstones_type_seq ON tombstones(type, seq);
CREATE INDEX tombstones_seq ON tombstones(seq);
CREATE TABLE access(
  app TEXT NOT NULL,
  type TEXT NOT NULL,
  write INTEGER NOT NULL DEFAULT 0,
  read INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(app, type)) WITHOUT ROWID;
CREATE TABLE background(
  app TEXT NOT NULL,
  type TEXT NOT NULL,
  frequency INTEGER NOT NULL,
  missed INTEGER NOT NULL DEFAULT 0,
  stopped INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(app, type)) WITHOUT ROWID;
CREATE TABLE faults(
  id INTEGER PRIMARY KEY,
  operation TEXT NOT NULL,
  type TEXT,
  app TEXT,
  times INTEGER NOT NULL,
  code TEXT);
)";

struct Registry {
  std::mutex mutex;
  std::map<std::filesystem::path, std::weak_ptr<detail::Database>> open;
};

// Never destroyed: a store held by a static object may close its file during the exit.
Registry& registry() {
  static core::NeverDestroyed<Registry> r;
  return *r;
}

std::string lastError(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "no database";
}

// Whether the last call on `db` failed because the file could not grow (SQLite's code for a
// write that met ENOSPC or EDQUOT).
bool wantsSpace(sqlite3* db) {
  return db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL;
}

// What SQLite says of a file whose pages it cannot read as a store (extended codes included).
bool isDamage(int code) {
  code &= 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

}  // namespace

namespace detail {

std::shared_ptr<Database> Database::open(const std::filesystem::path& file) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto existing = r.open[file].lock()) return existing;
  auto db = std::make_shared<Database>(file);
  r.open[file] = db;
  return db;
}

Database::Database(std::filesystem::path file)
    : file_(std::move(file)),
      queue_(core::DispatchQueue::make("healthstore.database")),
      readQueues_{core::DispatchQueue::make("healthstore.read.1"),
                  core::DispatchQueue::make("healthstore.read.2")} {
  queue_->sync([this] {
    if (!openFile()) {
      core::log("[healthstore] cannot open " + file_.string() + ": " + lastError(db_));
      sqlite3_close(db_);
      db_ = nullptr;
    }
  });
}

Database::~Database() {
  {
    std::lock_guard lock(besideMutex_);
    sqlite3_close(beside_);
    beside_ = nullptr;
  }
  {
    std::lock_guard lock(readersMutex_);
    for (sqlite3* reader : idleReaders_) sqlite3_close(reader);
    idleReaders_.clear();
  }
  sqlite3* db = db_;
  db_ = nullptr;
  // Work still queued finds no connection and fails as inaccessible.
  queue_->sync([db] { sqlite3_close(db); });
}

const std::shared_ptr<core::DispatchQueue>& Database::readQueue() {
  return readQueues_[readsGiven_++ % readQueues_.size()];
}

std::optional<std::variant<SampleList, Error>> Database::samplesBeside(
    const Client& client, bool readable, const SampleType& type,
    const std::optional<Predicate>& predicate, const std::vector<SortDescriptor>& sort,
    std::size_t limit) {
  // A file queue() could not open answers nothing, whatever it holds.
  if (!accessible()) return std::nullopt;
  sqlite3* reader = nullptr;
  {
    std::lock_guard lock(readersMutex_);
    if (!idleReaders_.empty()) {
      reader = idleReaders_.back();
      idleReaders_.pop_back();
    }
  }
  // The file is queue()'s to make and lay out; these connections only read what it committed.
  if (!reader && sql::openPrivate(file_, &reader, kBusyTimeoutMs) != SQLITE_OK) {
    sqlite3_close(reader);
    return std::nullopt;
  }
  auto answer = samplesOn(reader, client, readable, type, predicate, sort, limit);
  // A sync reads months of every kind one window after another: held on to, their pages would
  // add up to the whole file in this process's memory.
  sql::releaseMappedPages(reader);
  std::lock_guard lock(readersMutex_);
  idleReaders_.push_back(reader);
  return answer;
}

bool Database::openFile() {
  if (file_.has_parent_path() && !core::Paths::ensurePrivateDirectory(file_.parent_path())) {
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Looked at without following a link: a link that loops back on itself is there all the
    // same, and is no store SQLite could ever open.
    std::error_code ec;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file_, ec));
    if (existed && core::isLinkLoop(file_)) {
      if (!moveAside("a symbolic link that leads to no file")) return false;
      continue;
    }
    sql::setAsideLoopingSideFiles(
        file_, "unreadable", [](const std::string& line) { core::log("[healthstore] " + line); });
    const bool wasEmpty = existed && std::filesystem::is_regular_file(file_, ec) &&
                          std::filesystem::file_size(file_, ec) == 0 && !ec;
    if (sql::openPrivate(file_, &db_, kBusyTimeoutMs) != SQLITE_OK) return false;

    // Only a file SQLite finds damaged is set aside. Any other failure (a full disk, an I/O
    // error, a file it cannot open, another program's lock) fails the open and leaves the file
    // for a later one; the connection stays for the caller to read SQLite's message.
    std::int64_t userVersion = -1;
    std::int64_t tableCount = -1;
    int failure = SQLITE_OK;
    {
      // Scoped: a statement left open would hold a read transaction, and the journal mode
      // cannot change inside one.
      sql::Statement version(db_, "PRAGMA user_version");
      if (version.step()) {
        userVersion = version.integer(0);
      } else {
        failure = sqlite3_extended_errcode(db_);
      }
    }
    if (failure == SQLITE_OK) {
      sql::Statement tables(db_, "SELECT count(*) FROM sqlite_master");
      if (tables.step()) {
        tableCount = tables.integer(0);
      } else {
        failure = sqlite3_extended_errcode(db_);
      }
    }
    if (failure != SQLITE_OK && !isDamage(failure)) return false;

    std::string problem;
    if (failure != SQLITE_OK) {
      problem = "not a database (" + lastError(db_) + ")";
    } else if (userVersion == 0 && tableCount == 0) {
      // A store cut to nothing has lost what it held; only a file made just now starts empty.
      if (wasEmpty) {
        core::log("[healthstore] " + file_.string() + " is empty; a new store is made in it");
      }
      // WAL first, so that making the tables is already one cheap commit.
      sql::exec(db_, "PRAGMA journal_mode=WAL");
      sql::exec(db_, "PRAGMA synchronous=NORMAL");
      // A file that cannot take its tables now is left as it is for the next open.
      if (!createSchema()) return false;
    } else if (userVersion == 1) {
      // Once per file; one that cannot take it now is left as it is for the next open.
      if (!migrateSchema()) return false;
    } else if (userVersion != kSchemaVersion) {
      problem = "an unknown layout (version " + std::to_string(userVersion) + ")";
    }
    if (problem.empty()) {
      sql::exec(db_, "PRAGMA journal_mode=WAL");
      sql::exec(db_, "PRAGMA synchronous=NORMAL");
      sql::exec(db_, "PRAGMA foreign_keys=ON");
      sql::Statement id(db_, "SELECT value FROM store WHERE key = 'identifier'");
      if (id.step() && !id.isNull(0)) {
        storeIdentifier_ = id.text(0);
      } else if (id.failed() && !isDamage(sqlite3_extended_errcode(db_))) {
        return false;
      } else {
        problem = "no store identifier";
      }
    }
    if (problem.empty()) {
      seenSequence_ = sequence().value_or(0);
      sql::Statement dv(db_, "PRAGMA data_version");
      dataVersion_ = dv.step() ? dv.integer(0) : 0;
      return true;
    }
    sqlite3_close(db_);
    db_ = nullptr;
    if (!existed || !moveAside(problem)) return false;
  }
  return false;
}

bool Database::moveAside(const std::string& why) {
  // The file is kept for whoever wants to look into it; the store starts over beside it.
  const auto stamp =
      std::to_string(static_cast<long long>(std::floor(core::Date::now().secondsSince1970)));
  std::filesystem::path aside = file_;
  aside += ".unreadable-" + stamp;
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    core::log("[healthstore] " + file_.string() + " is " + why + " and cannot be moved aside");
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file_;
    side += suffix;
    if (std::filesystem::exists(side, ec)) {
      std::filesystem::path sideAside = aside;
      sideAside += suffix;
      std::filesystem::rename(side, sideAside, ec);
    }
  }
  core::log("[healthstore] " + file_.string() + " is " + why + "; moved aside to " +
            aside.string() + " and replaced by a new store");
  return true;
}

bool Database::createSchema() {
  return changeSchema([this] {
    if (!sql::exec(db_, kSchema) || !addSpans()) return false;
    sql::Statement id(db_, "INSERT INTO store(key, value) VALUES ('identifier', ?)");
    sql::Statement seq(db_, "INSERT INTO store(key, value) VALUES ('sequence', 0)");
    return id.bind(1, sys::makeUUIDString()).run() && seq.run();
  });
}

bool Database::migrateSchema() {
  return changeSchema([this] {
    // Another process may have taken the file to this layout while this one waited for it.
    sql::Statement version(db_, "PRAGMA user_version");
    if (!version.step()) return false;
    if (version.integer(0) == kSchemaVersion) return true;
    return version.integer(0) == 1 && addSpans();
  });
}

bool Database::changeSchema(const std::function<bool()>& steps) {
  return sql::exec(db_, "BEGIN IMMEDIATE") && steps() &&
         sql::exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) &&
         sql::exec(db_, "COMMIT");
}

bool Database::begin() {
  return sql::exec(db_, "BEGIN IMMEDIATE");
}

bool Database::commit() {
  if (sql::exec(db_, "COMMIT")) return true;
  // Asked before the rollback, which clears it.
  commitWantedSpace_ = wantsSpace(db_);
  rollback();
  return false;
}

void Database::rollback() {
  sql::exec(db_, "ROLLBACK");
}

Error Database::abandonWrite() {
  const bool full = wantsSpace(db_);
  rollback();
  return writeFailure(full);
}

Error Database::writeFailure(bool storageFull) const {
  Error error = Error::make(ErrorCode::databaseInaccessible);
  error.storageFull = storageFull;
  return error;
}

std::optional<std::int64_t> Database::sequence() {
  sql::Statement s(db_, "SELECT value FROM store WHERE key = 'sequence'");
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

std::optional<std::int64_t> Database::nextSequence() {
  return ++sequence_;
}

bool Database::writeSequence() {
  sql::Statement s(db_, "UPDATE store SET value = ? WHERE key = 'sequence'");
  return s.bind(1, sequence_).run();
}

std::shared_ptr<void> Database::addListener(Listener listener) {
  auto token = std::make_shared<int>(0);
  bool startPolling = false;
  {
    std::lock_guard lock(listenersMutex_);
    listeners_.emplace_back(token, std::move(listener));
    startPolling = !polling_;
    polling_ = true;
  }
  if (startPolling) schedulePoll();
  return token;
}

void Database::notify(const ChangeSet& changes) {
  if (changes.empty()) return;
  std::vector<Listener> targets;
  {
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [](const auto& entry) { return entry.first.expired(); });
    for (const auto& entry : listeners_) targets.push_back(entry.second);
  }
  for (const auto& listener : targets) listener(changes);
}

namespace {

// Marks the poll chain as gone when its next step is dropped unrun (a virtual clock that ends
// discards what it had scheduled), so the next listener starts a new one.
struct PollGuard {
  std::weak_ptr<Database> db;
  std::mutex* mutex;
  bool* polling;
  bool ran = false;
  ~PollGuard() {
    if (ran) return;
    if (auto alive = db.lock()) {
      std::lock_guard lock(*mutex);
      *polling = false;
    }
  }
};

}  // namespace

void Database::schedulePoll() {
  auto guard = std::make_shared<PollGuard>();
  guard->db = weak_from_this();
  guard->mutex = &listenersMutex_;
  guard->polling = &polling_;
  std::weak_ptr<Database> weak = weak_from_this();
  queue_->asyncAfter(kPollInterval, [weak, guard] {
    guard->ran = true;
    if (auto self = weak.lock()) self->poll();
  });
}

void Database::poll() {
  {
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [](const auto& entry) { return entry.first.expired(); });
    if (listeners_.empty()) {
      polling_ = false;
      return;
    }
  }
  if (db_) {
    sql::Statement dv(db_, "PRAGMA data_version");
    const std::int64_t version = dv.step() ? dv.integer(0) : dataVersion_;
    if (version != dataVersion_) {
      dataVersion_ = version;
      ChangeSet changes;
      sql::Statement s(db_,
                       "SELECT type, bundle FROM objects WHERE seq > ?1 UNION "
                       "SELECT type, bundle FROM tombstones WHERE seq > ?1");
      s.bind(1, seenSequence_);
      while (s.step()) changes.emplace(s.text(0), s.text(1));
      seenSequence_ = sequence().value_or(seenSequence_);
      notify(changes);
    }
  }
  schedulePoll();
}

bool Database::bury(std::int64_t id, double now, ChangeSet& changes) {
  // Members first, then the object: each leaves its own tombstone.
  std::vector<std::int64_t> ids;
  {
    sql::Statement members(db_, "SELECT id FROM objects WHERE parent = ?");
    members.bind(1, id);
    while (members.step()) ids.push_back(members.integer(0));
    if (members.failed()) return false;
  }
  ids.push_back(id);
  for (std::int64_t victim : ids) {
    sql::Statement stone(db_,
                         "INSERT INTO tombstones(uuid, type, start, end, source_name, bundle, "
                         "metadata, seq, deleted) SELECT uuid, type, start, end, source_name, "
                         "bundle, metadata, ?, ? FROM objects WHERE id = ?");
    stone.bind(1, *nextSequence()).bind(2, now).bind(3, victim);
    if (!stone.run()) return false;
    sql::Statement touched(db_, "SELECT type, bundle FROM objects WHERE id = ?");
    touched.bind(1, victim);
    if (touched.step()) changes.emplace(touched.text(0), touched.text(1));
  }
  sql::Statement del(db_, "DELETE FROM objects WHERE id = ? OR parent = ?");
  return del.bind(1, id).bind(2, id).run();
}

}  // namespace detail
}  // namespace healthstore
