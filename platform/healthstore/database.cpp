#include "platform/healthstore/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/healthstore/sqlite.h"
#include "platform/system/uuid.h"

namespace healthstore {

namespace {

constexpr const char* kOperationNames[] = {"authorize", "save",     "delete",    "samples",
                                           "anchored",  "observer", "background"};

constexpr int kBusyTimeoutMs = 5000;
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

constexpr const char* kObjectColumns =
    "id, uuid, type, parent, start, end, value, unit, source_name, bundle, source_version, "
    "product_type, device_name, device_manufacturer, device_model, metadata, seq";

enum Column {
  cId,
  cUuid,
  cType,
  cParent,
  cStart,
  cEnd,
  cValue,
  cUnit,
  cSourceName,
  cBundle,
  cSourceVersion,
  cProductType,
  cDeviceName,
  cDeviceManufacturer,
  cDeviceModel,
  cMetadata,
  cSeq,
};

struct Registry {
  std::mutex mutex;
  std::map<std::filesystem::path, std::weak_ptr<detail::Database>> open;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::optional<std::string> metadataText(const Metadata& metadata) {
  if (metadata.empty()) return std::nullopt;
  return core::dumpJson(metadataToValue(metadata));
}

Metadata parseMetadata(const std::optional<std::string>& text) {
  if (!text) return {};
  auto value = core::parseJson(*text);
  return value ? metadataFromValue(*value) : Metadata{};
}

std::string lastError(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "no database";
}

double nowSeconds() {
  return core::Date::now().secondsSince1970;
}

// One row of the objects table, before it becomes an object.
struct Row {
  std::int64_t id = 0;
  ObjectFactory::Fields fields;
  SampleType type;
  std::optional<double> value;
  std::optional<std::string> unit;
  std::int64_t seq = 0;
};

// `known`: the type every row of the statement has, which spares looking it up row by row.
std::optional<Row> readRow(const sql::Statement& s, const SampleType* known = nullptr) {
  std::optional<SampleType> type;
  if (known) {
    type = *known;
  } else {
    type = SampleType::withIdentifier(s.text(cType));
    if (!type) return std::nullopt;  // a type this build does not know, or one withheld
  }
  Row row{s.integer(cId), {}, *type, s.optionalReal(cValue), s.optionalText(cUnit),
          s.integer(cSeq)};
  row.fields.uuid = s.text(cUuid);
  row.fields.start = core::Date{s.real(cStart)};
  row.fields.end = core::Date{s.real(cEnd)};
  row.fields.sourceRevision =
      SourceRevision{Source{s.text(cSourceName), s.text(cBundle)}, s.optionalText(cSourceVersion),
                     s.optionalText(cProductType)};
  auto name = s.optionalText(cDeviceName);
  auto manufacturer = s.optionalText(cDeviceManufacturer);
  auto model = s.optionalText(cDeviceModel);
  if (name || manufacturer || model) row.fields.device = Device{name, manufacturer, model};
  row.fields.metadata = parseMetadata(s.optionalText(cMetadata));
  return row;
}

std::shared_ptr<const QuantitySample> quantityFromRow(Row row, std::optional<Unit>& lastUnit) {
  if (!row.value || !row.unit) return nullptr;
  // The rows of one query nearly always share their unit.
  if (!lastUnit || lastUnit->unitString() != *row.unit) lastUnit = Unit::fromString(*row.unit);
  if (!lastUnit) return nullptr;
  return ObjectFactory::quantitySample(std::move(row.fields), row.type,
                                       Quantity(*lastUnit, *row.value));
}

// Date bounds the index can narrow the scan with; the predicate itself decides afterwards.
struct Bounds {
  std::optional<double> startFrom;    // start >= x
  std::optional<double> startBefore;  // start < x
};

Bounds boundsOf(const std::optional<Predicate>& predicate) {
  Bounds b;
  if (!predicate) return b;
  for (const auto& clause : predicate->clauses()) {
    const auto* range = std::get_if<Predicate::DateRange>(&clause);
    if (!range) continue;
    const bool strictStart = range->options & kQueryOptionStrictStartDate;
    const bool strictEnd = range->options & kQueryOptionStrictEndDate;
    // A sample never ends before it starts, so start < range end holds for every option.
    if (range->end) {
      b.startBefore = b.startBefore ? std::min(*b.startBefore, range->end->secondsSince1970)
                                    : range->end->secondsSince1970;
    }
    if (strictStart && range->start) {
      b.startFrom = b.startFrom ? std::max(*b.startFrom, range->start->secondsSince1970)
                                : range->start->secondsSince1970;
    }
    (void)strictEnd;
  }
  return b;
}

bool matches(const std::optional<Predicate>& predicate, const Row& row) {
  if (!predicate) return true;
  return predicate->matches({row.fields.uuid, row.fields.start, row.fields.end, row.fields.metadata,
                             row.fields.sourceRevision.source.bundleIdentifier});
}

}  // namespace

std::string_view operationName(Operation operation) {
  return kOperationNames[static_cast<int>(operation)];
}

std::optional<Operation> operationFromName(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kOperationNames)); ++i) {
    if (name == kOperationNames[i]) return static_cast<Operation>(i);
  }
  return std::nullopt;
}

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
    : file_(std::move(file)), queue_(core::DispatchQueue::make("healthstore.database")) {
  queue_->sync([this] {
    if (!openFile()) {
      core::log("[healthstore] cannot open " + file_.string() + ": " + lastError(db_));
      sqlite3_close(db_);
      db_ = nullptr;
    }
  });
}

Database::~Database() {
  sqlite3* db = db_;
  db_ = nullptr;
  // Work still queued finds no connection and fails as inaccessible.
  queue_->sync([db] { sqlite3_close(db); });
}

bool Database::openFile() {
  if (file_.has_parent_path() && !core::Paths::ensurePrivateDirectory(file_.parent_path())) {
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool existed = std::filesystem::exists(file_);
    if (sql::openPrivate(file_, &db_, kBusyTimeoutMs) != SQLITE_OK) return false;

    bool readable = false;
    std::int64_t userVersion = -1;
    std::int64_t tableCount = -1;
    {
      // Scoped: a statement left open would hold a read transaction, and the journal mode
      // cannot change inside one.
      sql::Statement version(db_, "PRAGMA user_version");
      readable = version.step();
      if (readable) userVersion = version.integer(0);
    }
    {
      sql::Statement tables(db_, "SELECT count(*) FROM sqlite_master");
      if (tables.step()) tableCount = tables.integer(0);
    }

    std::string problem;
    if (!readable || tableCount < 0) {
      problem = "not a database";
    } else if (userVersion == 0 && tableCount == 0) {
      // WAL first, so that making the tables is already one cheap commit.
      sql::exec(db_, "PRAGMA journal_mode=WAL");
      sql::exec(db_, "PRAGMA synchronous=NORMAL");
      if (!createSchema()) problem = "cannot be set up";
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
  const auto stamp = std::to_string(static_cast<long long>(std::floor(nowSeconds())));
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
  if (!sql::exec(db_, "BEGIN IMMEDIATE")) return false;
  bool ok = sql::exec(db_, kSchema);
  if (ok) {
    sql::Statement id(db_, "INSERT INTO store(key, value) VALUES ('identifier', ?)");
    ok = id.bind(1, sys::makeUUIDString()).run();
    sql::Statement seq(db_, "INSERT INTO store(key, value) VALUES ('sequence', 0)");
    ok = ok && seq.run();
  }
  ok = ok && sql::exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  if (ok && sql::exec(db_, "COMMIT")) return true;
  sql::exec(db_, "ROLLBACK");
  return false;
}

bool Database::begin() {
  return sql::exec(db_, "BEGIN IMMEDIATE");
}

bool Database::commit() {
  if (sql::exec(db_, "COMMIT")) return true;
  rollback();
  return false;
}

void Database::rollback() {
  sql::exec(db_, "ROLLBACK");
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

std::optional<bool> Database::deviceAvailable() {
  if (!db_) return std::nullopt;
  sql::Statement s(db_, "SELECT value FROM store WHERE key = 'available'");
  if (s.step()) return s.integer(0) != 0;
  if (s.failed()) return std::nullopt;
  return true;
}

bool Database::setDeviceAvailable(bool available) {
  sql::Statement s(db_, "INSERT OR REPLACE INTO store(key, value) VALUES ('available', ?)");
  return s.bind(1, std::int64_t{available ? 1 : 0}).run();
}

std::optional<std::pair<AccessStatus, AccessStatus>> Database::access(const std::string& app,
                                                                      const std::string& type) {
  sql::Statement s(db_, "SELECT write, read FROM access WHERE app = ? AND type = ?");
  s.bind(1, app).bind(2, type);
  if (s.step()) {
    auto status = [](std::int64_t v) {
      return v == 2   ? AccessStatus::authorized
             : v == 1 ? AccessStatus::denied
                      : AccessStatus::notDetermined;
    };
    return std::pair{status(s.integer(0)), status(s.integer(1))};
  }
  if (s.failed()) return std::nullopt;
  return std::pair{AccessStatus::notDetermined, AccessStatus::notDetermined};
}

bool Database::setAccess(const std::string& app, const std::string& type,
                         std::optional<AccessStatus> write, std::optional<AccessStatus> read) {
  sql::Statement s(db_,
                   "INSERT INTO access(app, type, write, read) VALUES (?1, ?2, coalesce(?3, 0), "
                   "coalesce(?4, 0)) ON CONFLICT(app, type) DO UPDATE SET "
                   "write = coalesce(?3, write), read = coalesce(?4, read)");
  s.bind(1, app).bind(2, type);
  if (write) {
    s.bind(3, static_cast<std::int64_t>(*write));
  } else {
    s.bindNull(3);
  }
  if (read) {
    s.bind(4, static_cast<std::int64_t>(*read));
  } else {
    s.bindNull(4);
  }
  return s.run();
}

bool Database::resetAccess(const std::string& app) {
  sql::Statement s(db_, "DELETE FROM access WHERE app = ?");
  return s.bind(1, app).run();
}

std::optional<Fault> Database::takeFault(Operation operation, const std::vector<std::string>& types,
                                         const std::string& app) {
  sql::Statement s(db_,
                   "SELECT id, type, app, times, code FROM faults WHERE operation = ? AND "
                   "(app IS NULL OR app = ?) ORDER BY id");
  s.bind(1, operationName(operation)).bind(2, app);
  while (s.step()) {
    Fault fault;
    fault.id = s.integer(0);
    fault.operation = operation;
    fault.type = s.optionalText(1);
    fault.application = s.optionalText(2);
    fault.times = s.integer(3);
    if (auto code = s.optionalText(4)) fault.code = faultCodeFromName(*code);
    if (fault.type && std::find(types.begin(), types.end(), *fault.type) == types.end()) continue;
    s.reset();
    if (fault.times == 1) {
      sql::Statement del(db_, "DELETE FROM faults WHERE id = ?");
      del.bind(1, fault.id).run();
    } else if (fault.times > 1) {
      sql::Statement dec(db_, "UPDATE faults SET times = times - 1 WHERE id = ?");
      dec.bind(1, fault.id).run();
    }
    return fault;
  }
  return std::nullopt;
}

std::optional<std::int64_t> Database::addFault(const Fault& fault) {
  sql::Statement s(db_,
                   "INSERT INTO faults(operation, type, app, times, code) VALUES (?, ?, ?, ?, ?)");
  s.bind(1, operationName(fault.operation)).bind(2, fault.type).bind(3, fault.application);
  s.bind(4, std::max<std::int64_t>(fault.times, 0));
  if (fault.code) {
    s.bind(5, faultCodeName(*fault.code));
  } else {
    s.bindNull(5);
  }
  if (!s.run()) return std::nullopt;
  return sqlite3_last_insert_rowid(db_);
}

std::vector<Fault> Database::faults() {
  std::vector<Fault> out;
  sql::Statement s(db_, "SELECT id, operation, type, app, times, code FROM faults ORDER BY id");
  while (s.step()) {
    auto op = operationFromName(s.text(1));
    if (!op) continue;
    Fault f{s.integer(0), *op, s.optionalText(2), s.optionalText(3), s.integer(4), std::nullopt};
    if (auto code = s.optionalText(5)) f.code = faultCodeFromName(*code);
    out.push_back(std::move(f));
  }
  return out;
}

bool Database::clearFaults(std::optional<std::int64_t> id) {
  if (id) {
    sql::Statement s(db_, "DELETE FROM faults WHERE id = ?");
    return s.bind(1, *id).run() && sqlite3_changes(db_) > 0;
  }
  return sql::exec(db_, "DELETE FROM faults");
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

std::variant<Database::SaveResult, Error> Database::save(
    const Client& client, const std::vector<std::shared_ptr<const Sample>>& objects) {
  if (!db_ || !begin()) return Error::make(ErrorCode::databaseInaccessible);
  auto fail = [&](Error error) -> std::variant<SaveResult, Error> {
    rollback();
    return error;
  };
  auto storedSequence = sequence();
  if (!storedSequence) return fail(Error::make(ErrorCode::databaseInaccessible));
  sequence_ = *storedSequence;
  const std::int64_t firstSequence = sequence_ + 1;

  SaveResult result;
  ChangeSet changes;
  const double now = nowSeconds();
  const SourceRevision revision = client.application.sourceRevision();
  std::set<std::string> uuids;

  auto insert = [&](const Sample& sample, std::optional<std::int64_t> parent) -> bool {
    sql::Statement s(db_,
                     "INSERT INTO objects(uuid, type, parent, start, end, value, unit, "
                     "source_name, bundle, source_version, product_type, device_name, "
                     "device_manufacturer, device_model, metadata, sync_id, sync_version, seq, "
                     "added) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, sample.uuid()).bind(2, sample.sampleType().identifier());
    if (parent) {
      s.bind(3, *parent);
    } else {
      s.bindNull(3);
    }
    s.bind(4, sample.startDate().secondsSince1970).bind(5, sample.endDate().secondsSince1970);
    if (const auto* q = dynamic_cast<const QuantitySample*>(&sample)) {
      s.bind(6, q->quantity().doubleValue(q->quantity().unit()));
      s.bind(7, q->quantity().unit().unitString());
    } else if (const auto* c = dynamic_cast<const CategorySample*>(&sample)) {
      s.bind(6, static_cast<double>(c->value())).bindNull(7);
    } else {
      s.bindNull(6).bindNull(7);
    }
    s.bind(8, revision.source.name).bind(9, revision.source.bundleIdentifier);
    s.bind(10, revision.version).bind(11, revision.productType);
    const auto& device = sample.device();
    s.bind(12, device ? device->name : std::nullopt);
    s.bind(13, device ? device->manufacturer : std::nullopt);
    s.bind(14, device ? device->model : std::nullopt);
    s.bind(15, metadataText(sample.metadata()));
    const auto syncId = parent ? std::nullopt : sample.syncIdentifier();
    s.bind(16, syncId);
    if (syncId) {
      s.bind(17, *sample.syncVersion());
    } else {
      s.bindNull(17);
    }
    s.bind(18, *nextSequence()).bind(19, now);
    if (!s.run()) return false;
    changes.emplace(sample.sampleType().identifier(), revision.source.bundleIdentifier);
    return true;
  };

  for (const auto& object : objects) {
    if (!object) return fail(Error::invalidArgument("no object"));
    std::vector<const Sample*> parts{object.get()};
    const auto* correlation = dynamic_cast<const Correlation*>(object.get());
    if (correlation) {
      for (const auto& member : correlation->objects()) parts.push_back(member.get());
    }
    for (const Sample* part : parts) {
      sql::Statement exists(db_, "SELECT 1 FROM objects WHERE uuid = ?");
      exists.bind(1, part->uuid());
      if (exists.step() || !uuids.insert(part->uuid()).second) {
        return fail(Error::invalidArgument("object " + part->uuid() + " is already saved"));
      }
      if (exists.failed()) return fail(Error::make(ErrorCode::databaseInaccessible));
    }
    const auto& metadata = object->metadata();
    std::optional<std::string> syncId;
    if (metadata.count(kMetadataKeySyncIdentifier)) {
      syncId = object->syncIdentifier();
      if (!syncId || !object->syncVersion()) {
        return fail(Error::invalidArgument(std::string(kMetadataKeySyncIdentifier) +
                                           " needs a text and a whole " + kMetadataKeySyncVersion));
      }
    }
    if (syncId) {
      sql::Statement same(db_,
                          "SELECT id, sync_version FROM objects WHERE bundle = ? AND sync_id = ? "
                          "AND type = ? AND parent IS NULL");
      same.bind(1, revision.source.bundleIdentifier).bind(2, *syncId);
      same.bind(3, object->sampleType().identifier());
      std::vector<std::int64_t> older;
      bool newerKept = false;
      while (same.step()) {
        if (same.integer(1) >= *object->syncVersion()) {
          newerKept = true;
        } else {
          older.push_back(same.integer(0));
        }
      }
      if (same.failed()) return fail(Error::make(ErrorCode::databaseInaccessible));
      if (newerKept) {
        result.ignored.push_back(object->uuid());
        continue;
      }
      for (std::int64_t id : older) {
        if (!bury(id, now, changes)) return fail(Error::make(ErrorCode::databaseInaccessible));
      }
    }
    if (!insert(*object, std::nullopt)) return fail(Error::make(ErrorCode::databaseInaccessible));
    if (correlation) {
      const std::int64_t parent = sqlite3_last_insert_rowid(db_);
      for (const auto& member : correlation->objects()) {
        if (!insert(*member, parent)) return fail(Error::make(ErrorCode::databaseInaccessible));
      }
    }
    result.stored.push_back(object->uuid());
  }
  if (sequence_ >= firstSequence && !writeSequence()) {
    return fail(Error::make(ErrorCode::databaseInaccessible));
  }
  if (!commit()) return Error::make(ErrorCode::databaseInaccessible);
  if (seenSequence_ == firstSequence - 1) seenSequence_ = sequence_;
  notify(changes);
  return result;
}

std::variant<std::size_t, Error> Database::removeSelected(
    const std::function<bool(std::vector<std::int64_t>& victims)>& select) {
  if (!db_ || !begin()) return Error::make(ErrorCode::databaseInaccessible);
  auto fail = [&]() -> std::variant<std::size_t, Error> {
    rollback();
    return Error::make(ErrorCode::databaseInaccessible);
  };
  auto storedSequence = sequence();
  if (!storedSequence) return fail();
  sequence_ = *storedSequence;
  const std::int64_t firstSequence = sequence_ + 1;

  std::vector<std::int64_t> victims;
  if (!select(victims)) return fail();
  ChangeSet changes;
  const double now = nowSeconds();
  for (std::int64_t id : victims) {
    if (!bury(id, now, changes)) return fail();
  }
  if (!victims.empty() && !writeSequence()) return fail();
  if (!commit()) return Error::make(ErrorCode::databaseInaccessible);
  if (seenSequence_ == firstSequence - 1) seenSequence_ = sequence_;
  notify(changes);
  return victims.size();
}

std::variant<std::size_t, Error> Database::remove(const Client& client, const SampleType& type,
                                                  const std::optional<Predicate>& predicate) {
  return removeSelected([&](std::vector<std::int64_t>& victims) {
    std::string text =
        std::string("SELECT ") + kObjectColumns + " FROM objects WHERE type = ? AND parent IS NULL";
    if (!client.isTool) text += " AND bundle = ?";
    sql::Statement s(db_, text);
    s.bind(1, type.identifier());
    if (!client.isTool) s.bind(2, client.application.bundleIdentifier);
    while (s.step()) {
      auto row = readRow(s, &type);
      if (row && matches(predicate, *row)) victims.push_back(row->id);
    }
    return !s.failed();
  });
}

namespace {

// Builds the objects of the rows a statement yields, correlations with their members.
class ObjectReader {
 public:
  explicit ObjectReader(sqlite3* db)
      : members_(db, std::string("SELECT ") + kObjectColumns +
                         " FROM objects WHERE parent = ? ORDER BY seq") {}

  std::shared_ptr<const Sample> build(Row row) {
    switch (row.type.kind()) {
      case TypeKind::quantity:
        return quantityFromRow(std::move(row), unit_);
      case TypeKind::category:
        if (!row.value) return nullptr;
        return ObjectFactory::categorySample(std::move(row.fields), row.type,
                                             static_cast<int>(*row.value));
      case TypeKind::correlation: {
        std::vector<std::shared_ptr<const QuantitySample>> objects;
        members_.reset();
        members_.bind(1, row.id);
        while (members_.step()) {
          auto member = readRow(members_);
          if (!member) continue;
          if (auto q = quantityFromRow(std::move(*member), memberUnit_)) {
            objects.push_back(std::move(q));
          }
        }
        return ObjectFactory::correlation(std::move(row.fields), row.type, std::move(objects));
      }
    }
    return nullptr;
  }

 private:
  sql::Statement members_;
  std::optional<Unit> unit_;
  std::optional<Unit> memberUnit_;
};

}  // namespace

std::variant<SampleList, Error> Database::samples(const Client& client, bool readable,
                                                  const SampleType& type,
                                                  const std::optional<Predicate>& predicate,
                                                  const std::vector<SortDescriptor>& sort,
                                                  std::size_t limit) {
  if (!db_) return Error::make(ErrorCode::databaseInaccessible);
  const Bounds bounds = boundsOf(predicate);
  std::string text = std::string("SELECT ") + kObjectColumns + " FROM objects WHERE type = ?1";
  if (!readable) text += " AND bundle = ?2";
  if (bounds.startFrom) text += " AND start >= ?3";
  if (bounds.startBefore) text += " AND start < ?4";
  text += " ORDER BY ";
  for (const auto& d : sort) {
    text += d.key == SortKey::startDate ? "start" : "end";
    text += d.ascending ? " ASC, " : " DESC, ";
  }
  // Ties go in store order along the first key's direction, so that the (type, start) index
  // yields the rows already sorted.
  text += sort.empty() || sort.front().ascending ? "id" : "id DESC";
  sql::Statement s(db_, text);
  s.bind(1, type.identifier());
  if (!readable) s.bind(2, client.application.bundleIdentifier);
  if (bounds.startFrom) s.bind(3, *bounds.startFrom);
  if (bounds.startBefore) s.bind(4, *bounds.startBefore);
  SampleList out;
  ObjectReader reader(db_);
  while ((limit == kObjectQueryNoLimit || out.size() < limit) && s.step()) {
    auto row = readRow(s, &type);
    if (!row || !matches(predicate, *row)) continue;
    if (auto object = reader.build(std::move(*row))) out.push_back(std::move(object));
  }
  if (s.failed()) return Error::make(ErrorCode::databaseInaccessible);
  return out;
}

std::variant<Database::AnchoredResult, Error> Database::anchored(
    const Client& client, bool readable, const SampleType& type,
    const std::optional<Predicate>& predicate, const std::optional<QueryAnchor>& anchor,
    std::size_t limit) {
  if (!db_ || !sql::exec(db_, "BEGIN")) return Error::make(ErrorCode::databaseInaccessible);
  auto fail = [&]() -> std::variant<AnchoredResult, Error> {
    rollback();
    return Error::make(ErrorCode::databaseInaccessible);
  };
  const auto current = sequence();
  if (!current) return fail();
  // An anchor of another store (or from a future this file never had) counts as none.
  const bool continues =
      anchor && anchor->storeIdentifier() == storeIdentifier_ && anchor->sequence() <= *current;
  const std::int64_t after = continues ? anchor->sequence() : 0;

  std::string objectsText =
      std::string("SELECT ") + kObjectColumns + " FROM objects WHERE type = ?1 AND seq > ?2";
  if (!readable) objectsText += " AND bundle = ?3";
  objectsText += " ORDER BY seq";
  sql::Statement objects(db_, objectsText);
  objects.bind(1, type.identifier()).bind(2, after);
  if (!readable) objects.bind(3, client.application.bundleIdentifier);

  std::string stonesText =
      "SELECT uuid, start, end, bundle, metadata, seq FROM tombstones WHERE type = ?1 AND seq > ?2";
  if (!readable) stonesText += " AND bundle = ?3";
  stonesText += " ORDER BY seq";
  sql::Statement stones(db_, stonesText);
  stones.bind(1, type.identifier()).bind(2, after);
  if (!readable) stones.bind(3, client.application.bundleIdentifier);

  AnchoredResult result{{}, {}, QueryAnchor(storeIdentifier_, *current)};
  ObjectReader reader(db_);
  // The two lists are merged by sequence, so that a limit cuts both at one point.
  std::optional<Row> nextObject;
  bool objectsDone = false;
  auto pullObject = [&] {
    while (!nextObject && !objectsDone) {
      if (!objects.step()) {
        objectsDone = true;
        break;
      }
      auto row = readRow(objects, &type);
      if (row && matches(predicate, *row)) nextObject = std::move(row);
    }
  };
  struct Stone {
    DeletedObject object;
    std::int64_t seq;
  };
  std::optional<Stone> nextStone;
  bool stonesDone = !continues;
  auto pullStone = [&] {
    while (!nextStone && !stonesDone) {
      if (!stones.step()) {
        stonesDone = true;
        break;
      }
      const std::string uuid = stones.text(0);
      const std::string bundle = stones.text(3);
      Metadata metadata = parseMetadata(stones.optionalText(4));
      const Predicate::Candidate candidate{uuid, core::Date{stones.real(1)},
                                           core::Date{stones.real(2)}, metadata, bundle};
      if (predicate && !predicate->matches(candidate)) continue;
      nextStone = Stone{DeletedObject{uuid, std::move(metadata)}, stones.integer(5)};
    }
  };
  std::size_t taken = 0;
  for (;;) {
    pullObject();
    pullStone();
    if (!nextObject && !nextStone) break;
    if (limit != kObjectQueryNoLimit && taken == limit) {
      // Cut short: continue after the last item handed out.
      break;
    }
    std::int64_t seq;
    if (nextObject && (!nextStone || nextObject->seq < nextStone->seq)) {
      seq = nextObject->seq;
      if (auto object = reader.build(std::move(*nextObject)))
        result.samples.push_back(std::move(object));
      nextObject.reset();
    } else {
      seq = nextStone->seq;
      result.deleted.push_back(std::move(nextStone->object));
      nextStone.reset();
    }
    ++taken;
    if (limit != kObjectQueryNoLimit && taken == limit)
      result.anchor = QueryAnchor(storeIdentifier_, seq);
  }
  if (limit != kObjectQueryNoLimit && taken == limit && !nextObject && !nextStone) {
    // Exactly `limit` items were left: nothing more follows them.
    result.anchor = QueryAnchor(storeIdentifier_, *current);
  }
  if (objects.failed() || stones.failed()) return fail();
  sql::exec(db_, "COMMIT");
  return result;
}

namespace {

// The WHERE clause of a filter, its values bound in order from 1.
struct Where {
  std::string text;
  std::vector<std::variant<std::string, double>> values;

  void add(const std::string& clause) { text += (text.empty() ? " WHERE " : " AND ") + clause; }
  void anyOf(const char* column, const std::vector<std::string>& options) {
    if (options.empty()) return;
    std::string clause = std::string(column) + " IN (";
    for (std::size_t i = 0; i < options.size(); ++i) {
      clause += i == 0 ? "?" : ", ?";
      values.emplace_back(options[i]);
    }
    add(clause + ")");
  }
  void equals(const char* column, const std::optional<std::string>& value) {
    if (!value) return;
    add(std::string(column) + " = ?");
    values.emplace_back(*value);
  }
  void bindTo(sql::Statement& s) const {
    int index = 1;
    for (const auto& v : values) {
      if (const auto* text = std::get_if<std::string>(&v)) {
        s.bind(index++, *text);
      } else {
        s.bind(index++, std::get<double>(v));
      }
    }
  }
};

Where whereOf(const ObjectFilter& filter, bool objects) {
  Where w;
  if (objects) w.add("parent IS NULL");
  w.anyOf("type", filter.types);
  w.anyOf("uuid", filter.uuids);
  if (filter.startFrom) {
    w.add("start >= ?");
    w.values.emplace_back(*filter.startFrom);
  }
  if (filter.startBefore) {
    w.add("start < ?");
    w.values.emplace_back(*filter.startBefore);
  }
  w.equals("source_name", filter.sourceName);
  w.equals("bundle", filter.bundle);
  if (objects) w.equals("sync_id", filter.syncIdentifier);
  return w;
}

}  // namespace

std::optional<SampleList> Database::objects(const ObjectFilter& filter) {
  if (!db_) return std::nullopt;
  const Where where = whereOf(filter, true);
  sql::Statement s(db_, std::string("SELECT ") + kObjectColumns + " FROM objects" + where.text +
                            " ORDER BY start, uuid");
  where.bindTo(s);
  SampleList out;
  ObjectReader reader(db_);
  while (s.step()) {
    auto row = readRow(s);
    if (!row) continue;
    if (auto object = reader.build(std::move(*row))) out.push_back(std::move(object));
  }
  if (s.failed()) return std::nullopt;
  return out;
}

std::optional<std::vector<Tombstone>> Database::tombstones(const ObjectFilter& filter) {
  if (!db_) return std::nullopt;
  const Where where = whereOf(filter, false);
  sql::Statement s(db_,
                   "SELECT uuid, type, start, end, deleted, source_name, bundle, metadata FROM "
                   "tombstones" +
                       where.text + " ORDER BY start, uuid, seq");
  where.bindTo(s);
  std::vector<Tombstone> out;
  while (s.step()) {
    out.push_back(Tombstone{s.text(0), s.text(1), core::Date{s.real(2)}, core::Date{s.real(3)},
                            core::Date{s.real(4)}, s.text(5), s.text(6),
                            parseMetadata(s.optionalText(7))});
  }
  if (s.failed()) return std::nullopt;
  return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> Database::counts() {
  if (!db_) return std::nullopt;
  sql::Statement s(db_,
                   "SELECT (SELECT count(*) FROM objects WHERE parent IS NULL), "
                   "(SELECT count(*) FROM tombstones)");
  if (!s.step()) return std::nullopt;
  return std::pair{s.integer(0), s.integer(1)};
}

std::variant<std::size_t, Error> Database::removeWhere(const ObjectFilter& filter) {
  return removeSelected([&](std::vector<std::int64_t>& victims) {
    const Where where = whereOf(filter, true);
    sql::Statement s(db_, "SELECT id FROM objects" + where.text);
    where.bindTo(s);
    while (s.step()) victims.push_back(s.integer(0));
    return !s.failed();
  });
}

bool Database::setBackground(const std::string& app, const std::string& type,
                             BackgroundFrequency frequency) {
  sql::Statement s(db_,
                   "INSERT INTO background(app, type, frequency, missed, stopped) VALUES (?1, ?2, "
                   "?3, 0, 0) ON CONFLICT(app, type) DO UPDATE SET frequency = ?3, missed = 0, "
                   "stopped = 0");
  return s.bind(1, app).bind(2, type).bind(3, static_cast<std::int64_t>(frequency)).run();
}

std::optional<Database::Background> Database::background(const std::string& app,
                                                         const std::string& type) {
  sql::Statement s(db_,
                   "SELECT frequency, missed, stopped FROM background WHERE app = ? AND type = ?");
  s.bind(1, app).bind(2, type);
  if (!s.step()) return std::nullopt;
  return Background{app, type, static_cast<BackgroundFrequency>(s.integer(0)), s.integer(1),
                    s.integer(2) != 0};
}

std::vector<Database::Background> Database::backgrounds() {
  std::vector<Background> out;
  sql::Statement s(
      db_, "SELECT app, type, frequency, missed, stopped FROM background ORDER BY app, type");
  while (s.step()) {
    out.push_back(Background{s.text(0), s.text(1), static_cast<BackgroundFrequency>(s.integer(2)),
                             s.integer(3), s.integer(4) != 0});
  }
  return out;
}

void Database::noteBackgroundUpdate(const std::string& app, const std::string& type,
                                    bool answered) {
  sql::Statement s(db_, answered ? "UPDATE background SET missed = 0 WHERE app = ? AND type = ?"
                                 : "UPDATE background SET missed = missed + 1 WHERE app = ? AND "
                                   "type = ?");
  s.bind(1, app).bind(2, type).run();
}

void Database::stopBackground(const std::string& app, const std::string& type) {
  sql::Statement s(db_, "UPDATE background SET stopped = 1 WHERE app = ? AND type = ?");
  s.bind(1, app).bind(2, type).run();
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

}  // namespace detail
}  // namespace healthstore
