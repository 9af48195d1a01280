#pragma once

#include <sqlite3.h>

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
  // A heart-rate row whose start and end are SQL expressions, so that they may be texts or blobs.
  void plant(const std::string& uuid, const std::string& start, const std::string& end,
             const std::string& unit = "'count/min'", const char* bundle = "com.example.app") {
    run("INSERT INTO objects(uuid, type, start, end, value, unit, source_name, bundle, seq, "
        "added) VALUES ('" +
        uuid + "', '" + kHeartRate + "', " + start + ", " + end + ", 70, " + unit +
        ", 'Planter', '" + bundle + "', 0, 0)");
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace healthstore::testing
