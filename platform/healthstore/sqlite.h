#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
  Statement& bind(int index, const core::Data& bytes);
  Statement& bindNull(int index);

  // True while a row is ready; false at the end or on an error (see failed()).
  bool step();
  // Runs a statement that returns no rows; true when it completed.
  bool run();
  bool failed() const { return failed_; }
  void reset();
  // SQLite's virtual-machine steps since the statement was made: how much work it has done, rows
  // it went through and left out included.
  std::int64_t vmSteps() const;

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  // The same without the copy: valid until the next step.
  std::string_view textView(int column) const;
  std::optional<std::string_view> optionalTextView(int column) const;
  std::optional<double> optionalReal(int column) const;
  core::Data blob(int column) const;
  // SQLite's storage class of the column's value (SQLITE_INTEGER ... SQLITE_NULL).
  int columnType(int column) const;

  // A column's value as stored, fetched once: its storage class and, by that class, the number
  // (integers are also given as a double, as real() gives them) or a view of the text's or the
  // blob's bytes, valid until the next step. For reading many rows of many columns, where
  // asking columnType(), then text() or blob(), costs three calls into SQLite per column.
  struct Cell {
    int type = 0;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
  };
  Cell cell(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

// Opens `file` for reading and writing, creating it with mode 0600, and sets the busy timeout.
// SQLite's result code; on failure `*db` may still be set, for its message and for closing.
int openPrivate(const std::filesystem::path& file, sqlite3** db, int busyTimeoutMs);

// Sets aside, as "<side>.<tag>-<unix seconds>", a write-ahead log or shared-memory index of
// `file` that is a symbolic link leading to no file: SQLite cannot open the store beside one, and
// such a link holds nothing of it. Each one is said to `say`, a line naming it.
void setAsideLoopingSideFiles(const std::filesystem::path& file, std::string_view tag,
                              const std::function<void(const std::string&)>& say);

// Runs statements without parameters (schema, pragmas, transaction control).
bool exec(sqlite3* db, const char* text);

// The connections map their file (see openPrivate), and every page a read touches stays in this
// process's memory for as long as the mapping lasts. This lets go of them (they stay in the
// system's cache, and the next read maps what it touches again); nothing while a statement of the
// connection holds pages.
void releaseMappedPages(sqlite3* db);

// For as long as it lives, the connection reads its file into a page cache of `cacheKilobytes`
// instead of mapping it: for a read of every page that this process need not keep.
class UnmappedReads {
 public:
  UnmappedReads(sqlite3* db, int cacheKilobytes);
  ~UnmappedReads();
  UnmappedReads(const UnmappedReads&) = delete;
  UnmappedReads& operator=(const UnmappedReads&) = delete;

 private:
  sqlite3* db_;
  std::int64_t mapped_;
  std::int64_t cached_;
};

}  // namespace healthstore::sql
