#pragma once

// What the sources of Tavrillon_HealthDataStore_QX share, and included by those alone.

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "health/health_data_store.h"
#include "health/health_sample_rows.h"
#include "platform/healthstore/sqlite.h"

namespace {

// The store's sources read and write rows in the layout of sample_rows.
using namespace sample_rows;

// The uuid index is ordered by the week a row starts in before its uuid, so that the rows a day
// adds land on the few pages of their week instead of one page each among every uuid of the file
// (uuids are random). A row of a uuid is looked for in each week the file holds a start of:
// what a condition on uuid alone adds before it, ending in "uuid".
inline std::string weekOf(const std::string& start) {
  return "CAST(" + start + " / 604800 AS INTEGER)";
}
inline std::string inAnyWeek() {
  return weekOf("startDate") + " IN (SELECT week FROM TavrillonHealthWeek) AND uuid";
}
// Where no two rows share a uuid, a sample's row is in the week of the sample's start unless its
// uuid is a stray (see the layout's fifth step): the rows of a uuid and start ?1, ?2.
inline std::string inItsWeek() {
  return weekOf("startDate") + " = " + weekOf("?1") + " AND uuid = ?2";
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The least start of a row that ends at or after `end` when no row lasts longer than `longest`;
// minus infinity when that bounds nothing.
inline double earliestStart(double end, double longest) {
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

  // `lookedFor`: a look just before found no row of the sample's uuid where one could be (in
  // every week, or in its week when it is no stray).
  bool insertObject(const Sample& sample, bool lookedFor) {
    if (!insert) emplace(insert, kInsert);
    insert->reset();
    fillObject(*insert, sample);
    if (lookedFor) {
      insert->bind(kColumnCount + 1, std::int64_t{1});
    } else {
      insert->bindNull(kColumnCount + 1);
    }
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
