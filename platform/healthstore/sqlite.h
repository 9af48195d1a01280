#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace healthstore::sql {

// One prepared statement. Values are always bound, never spliced into the text.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view text);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }

  // Positions start at 1, as SQLite counts them.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::optional<std::string>& text);
  Statement& bind(int index, const std::optional<double>& value);
  Statement& bindNull(int index);

  // True while a row is ready; false at the end or on an error (see failed()).
  bool step();
  // Runs a statement that returns no rows; true when it completed.
  bool run();
  bool failed() const { return failed_; }
  void reset();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::optional<double> optionalReal(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

// Runs statements without parameters (schema, pragmas, transaction control).
bool exec(sqlite3* db, const char* text);

}  // namespace healthstore::sql
