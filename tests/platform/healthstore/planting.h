#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/healthstore/types.h"

// Rows written into a store's file past the store, as another program writing into it has them.
namespace healthstore::testing {

inline std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A connection of its own to the store's file, as a program writing into it directly has: what it
// plants passes none of the store's checks.
class PlantingConnection {
 public:
  explicit PlantingConnection(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, 5000);
  }
  ~PlantingConnection() { sqlite3_close(db_); }
  PlantingConnection(const PlantingConnection&) = delete;
  PlantingConnection& operator=(const PlantingConnection&) = delete;

  void run(const std::string& sql) {
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message ? message : "");
    sqlite3_free(message);
  }
  // The first column of the first row of `sql`; -1 when it gives none.
  std::int64_t integer(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
    const std::int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return value;
  }
  // A heart-rate row (or one of `type`) whose start and end are SQL expressions, so that they may
  // be texts or blobs.
  void plant(const std::string& uuid, const std::string& start, const std::string& end,
             const std::string& unit = "'count/min'", const char* bundle = "com.example.app",
             const char* type = kHeartRate) {
    run("INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, seq, "
        "added) VALUES ('" +
        uuid + "', '" + type + "', " + start + ", " + end + ", 70, " + unit + ", 'Planter', '" +
        bundle + "', 0, 0)");
  }
  // `count` heart-rate readings of no length, one every `step` seconds from `from`, in one
  // statement (saving them one by one would take a test seconds). Their UUIDs: HR-0, HR-1, ...
  void plantHeartRates(int count, double from, double step) {
    run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count - 1) +
        ") INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, seq, "
        "added) SELECT 'HR-' || i, '" +
        kHeartRate + "', " + number(from) + " + i * " + number(step) + ", " + number(from) +
        " + i * " + number(step) + ", 60 + i % 30, 'count/min', 'Watch', 'com.example.watch', " +
        "1 + i, 0 FROM n");
  }

  // Takes the file back to what a store of the first layout left in it: the tables and indexes
  // it had, under user_version 1. Every row stays.
  void backToLayoutOne() {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "SELECT type, name FROM sqlite_master WHERE name NOT LIKE "
                                 "'sqlite\\_%' ESCAPE '\\' AND name NOT IN ('store', 'objects', "
                                 "'objects_type_start', 'objects_type_seq', 'objects_seq', "
                                 "'objects_sync', 'objects_parent', 'tombstones', "
                                 "'tombstones_type_seq', 'tombstones_seq', 'access', "
                                 "'background', 'faults') ORDER BY type = 'table'",
                                 -1, &s, nullptr),
              SQLITE_OK);
    std::string drops;
    while (sqlite3_step(s) == SQLITE_ROW) {
      drops += std::string("DROP ") + reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) +
               " \"" + reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) + "\";";
    }
    sqlite3_finalize(s);
    run("BEGIN IMMEDIATE;" + drops + "PRAGMA user_version=1; COMMIT");
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace healthstore::testing
