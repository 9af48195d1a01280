#include "platform/healthstore/database.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/healthstore/sqlite.h"

// How long the samples of each type last: what bounds a window query's walk of the start index.
// The file keeps it, whoever writes the rows: triggers keep each type's longest span in the spans
// table, and a partial index holds the rows whose dates are no numbers.

namespace healthstore::detail {
namespace {

// Beyond this many rows of a type without numbers for dates, its window queries walk the type.
constexpr std::size_t kMaxOddRows = 500;

// The rows whose span counts, `row` naming the row ("NEW." in a trigger, nothing in a query): their
// dates numbers, finite (9e999 reads as infinity) and in order. The reader makes no object of any
// other row, so that no other row reaches an answer.
std::string counted(std::string_view row) {
  const std::string start = std::string(row) + "start";
  const std::string end = std::string(row) + "end";
  return "typeof(" + start + ") = 'real' AND typeof(" + end + ") = 'real' AND " + start +
         " > -9e999 AND " + end + " < 9e999 AND " + end + " >= " + start;
}

// The rows whose start or end is not a number at all, as the objects_odd index holds them. The
// query of them names the index and its condition word for word: should SQLite ever be unable to
// use it, the query fails instead of walking the table.
constexpr const char* kOddRows = "(typeof(start) <> 'real' OR typeof(end) <> 'real')";

}  // namespace

bool Database::addSpans() {
  // An upsert that keeps the longer. A row removed or shortened leaves its span behind: the
  // table stays an upper bound, which is all a window's walk needs.
  const std::string keep =
      " BEGIN INSERT INTO spans(type, longest) VALUES (NEW.type, NEW.end - NEW.start) "
      "ON CONFLICT(type) DO UPDATE SET longest = excluded.longest "
      "WHERE excluded.longest > spans.longest; END;";
  const std::string text =
      "CREATE TABLE spans(type TEXT PRIMARY KEY, longest REAL NOT NULL) WITHOUT ROWID;"
      "CREATE TRIGGER objects_spans_insert AFTER INSERT ON objects WHEN " +
      counted("NEW.") + keep +
      "CREATE TRIGGER objects_spans_update AFTER UPDATE OF type, start, end ON objects WHEN " +
      counted("NEW.") + keep + "CREATE INDEX objects_odd ON objects(type, id) WHERE " + kOddRows +
      ";"
      // The rows already there, in one pass in the file's order.
      "INSERT INTO spans(type, longest) SELECT type, max(end - start) FROM objects NOT INDEXED "
      "WHERE " +
      counted("") + " GROUP BY type;";
  return sql::exec(db_, text.c_str());
}

std::optional<Database::Spans> Database::spans(sqlite3* db, const SampleType& type,
                                               std::int64_t& steps) {
  Spans found;
  sql::Statement longest(db, "SELECT longest FROM spans WHERE type = ?");
  longest.bind(1, type.identifier());
  // No row: the type has no sample that can become an object.
  if (longest.step()) found.longest = longest.real(0);
  steps += longest.vmSteps();
  if (longest.failed()) return std::nullopt;

  sql::Statement odd(db,
                     std::string("SELECT id FROM objects INDEXED BY objects_odd WHERE type = ? "
                                 "AND ") +
                         kOddRows + " LIMIT " + std::to_string(kMaxOddRows + 1));
  odd.bind(1, type.identifier());
  while (odd.step()) found.odd.push_back(odd.integer(0));
  steps += odd.vmSteps();
  if (odd.failed() || found.odd.size() > kMaxOddRows) return std::nullopt;
  return found;
}

}  // namespace healthstore::detail
