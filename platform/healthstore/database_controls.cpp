/*
 * Keeps the store's control settings in small SQLite tables: the device flag in store, two
 * statuses per application and type in access, planned failures in faults, and delivery state in
 * background. Operations and fault codes are stored by name, statuses and frequencies as the
 * integers of their enums. The methods work on db_, except accessBeside(), which opens a second
 * connection on first use and shares it under besideMutex_. takeFault() consumes what it reads, so
 * calling it has a lasting effect.
 */
#include "platform/healthstore/database.h"

#include <sqlite3.h>

#include "platform/healthstore/sqlite.h"

// What the settings, the health tool and tests set in the store: the device flag, access per
// application and type, faults, and background delivery.

namespace healthstore {

namespace {

// Indexed by the enum's value, so the order here must follow that of Operation. The names are also
// what the faults table holds: after a rename, rows stored under the old name match no operation,
// and faults() skips them.
constexpr const char* kOperationNames[] = {"authorize", "save",     "delete",    "samples",
                                           "anchored",  "observer", "background"};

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

// A missing row counts as available; nullopt is kept for no database or a failed read, so a caller
// can tell a stored 0 from not knowing.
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

namespace {

std::optional<std::pair<AccessStatus, AccessStatus>> accessIn(sqlite3* db, const std::string& app,
                                                              const std::string& type) {
  sql::Statement s(db, "SELECT write, read FROM access WHERE app = ? AND type = ?");
  s.bind(1, app).bind(2, type);
  if (s.step()) {
    // These numbers are the ones setAccess() stores by casting the enum, so both must change
    // together. Any value other than 1 or 2 reads as notDetermined, including the 0 that an insert
    // fills in.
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

}  // namespace

std::optional<std::pair<AccessStatus, AccessStatus>> Database::access(const std::string& app,
                                                                      const std::string& type) {
  return accessIn(db_, app, type);
}

std::optional<std::pair<AccessStatus, AccessStatus>> Database::accessBeside(
    const std::string& app, const std::string& type) {
  // A file queue() could not open answers nothing, whatever it holds.
  if (!accessible()) return std::nullopt;
  // Held through the query as well as the open: SQLITE_OPEN_NOMUTEX leaves the connection without
  // a lock of its own, and two threads must not use it together.
  std::lock_guard lock(besideMutex_);
  if (!besideTried_) {
    // Set before the open, so a failed attempt is remembered and later calls return nullopt at
    // once instead of trying again.
    besideTried_ = true;
    // The file is queue()'s to make and lay out; this one only reads what it committed.
    if (sqlite3_open_v2(file_.c_str(), &beside_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(beside_, 1000);
    } else {
      // sqlite3_open_v2 can hand back a handle even when it fails, and that handle has to be
      // closed too.
      sqlite3_close(beside_);
      beside_ = nullptr;
    }
  }
  if (!beside_) return std::nullopt;
  return accessIn(beside_, app, type);
}

bool Database::setAccess(const std::string& app, const std::string& type,
                         std::optional<AccessStatus> write, std::optional<AccessStatus> read) {
  // A null parameter leaves that status alone on an existing row and means 0 on a new one. Setting
  // write to 2 with no read turns a stored (1, 2) into (2, 2), and makes (2, 0) where there was no
  // row.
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
  // The oldest fault that fits wins. One without an application fits any caller, and one without a
  // type fits any list of types, even an empty one.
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
    // Ends the select before the table it walks is changed; the columns have been read into fault
    // by now.
    s.reset();
    // The count returned is the one before this use: 3 is returned as 3 and leaves 2 stored, 1 is
    // returned and the row goes. A stored 0 changes nothing, so that fault stays until
    // clearFaults().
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
  // Negative counts become 0, which takeFault() reads as a fault that does not run out.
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

bool Database::setBackground(const std::string& app, const std::string& type,
                             BackgroundFrequency frequency) {
  // Setting a frequency again also starts afresh: missed goes to 0 and a delivery marked by
  // stopBackground() is no longer stopped.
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
  // An answer wipes the run of misses rather than taking one off: after 2 misses, an answer gives
  // 0 and the next miss 1.
  sql::Statement s(db_, answered ? "UPDATE background SET missed = 0 WHERE app = ? AND type = ?"
                                 : "UPDATE background SET missed = missed + 1 WHERE app = ? AND "
                                   "type = ?");
  s.bind(1, app).bind(2, type).run();
}

void Database::stopBackground(const std::string& app, const std::string& type) {
  sql::Statement s(db_, "UPDATE background SET stopped = 1 WHERE app = ? AND type = ?");
  s.bind(1, app).bind(2, type).run();
}

}  // namespace detail
}  // namespace healthstore
