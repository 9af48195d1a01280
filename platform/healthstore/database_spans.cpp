#include "platform/healthstore/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/healthstore/sqlite.h"

// How long the samples of each type last: what bounds a window query's walk of the start index.

namespace healthstore::detail {
namespace {

// Beyond this many rows of a type without numbers for dates, its window queries walk the type.
constexpr std::size_t kMaxOddRows = 500;

}  // namespace

void Database::Spans::note(std::int64_t id, const sql::Statement::Cell& start,
                           const sql::Statement::Cell& end) {
  if (start.type != SQLITE_FLOAT || end.type != SQLITE_FLOAT) {
    if (std::find(odd.begin(), odd.end(), id) != odd.end()) return;
    if (odd.size() == kMaxOddRows) {
      bounded = false;
    } else {
      odd.push_back(id);
    }
    return;
  }
  // The reader makes no object of any other row.
  if (!std::isfinite(start.real) || !std::isfinite(end.real) || end.real < start.real) return;
  longest = std::max(longest, end.real - start.real);
}

bool Database::learnSpans(const char* text, std::int64_t from, std::int64_t to,
                          std::int64_t& steps) {
  sql::Statement s(db_, text);
  if (from <= to) s.bind(1, from).bind(2, to);
  Spans* current = nullptr;
  std::string_view currentType;
  while (s.step()) {
    // Rows of a type come in runs: the type is looked up again only where a run ends.
    const auto type = s.cell(1);
    if (!current || type.bytes != currentType) {
      auto it = spans_.find(type.bytes);
      if (it == spans_.end()) it = spans_.emplace(std::string(type.bytes), Spans{}).first;
      current = &it->second;
      currentType = it->first;
    }
    current->note(s.integer(0), s.cell(2), s.cell(3));
  }
  steps += s.vmSteps();
  return !s.failed();
}

const Database::Spans* Database::spans(const SampleType& type, std::int64_t& steps) {
  sql::Statement dv(db_, "PRAGMA data_version");
  const bool read = dv.step();
  steps += dv.vmSteps();
  if (!read) return nullptr;
  const std::int64_t version = dv.integer(0);
  if (spansKnown_ && version != spansVersion_) spansKnown_ = false;
  if (!spansKnown_) {
    // One pass in the file's order costs less than a walk of the index for each type.
    spans_.clear();
    writtenFrom_ = 0;
    writtenTo_ = -1;
    if (!learnSpans("SELECT id, type, start, end FROM objects", 0, -1, steps)) {
      spans_.clear();
      return nullptr;
    }
    spansKnown_ = true;
    spansVersion_ = version;
  } else if (writtenFrom_ <= writtenTo_) {
    if (!learnSpans("SELECT id, type, start, end FROM objects WHERE id BETWEEN ?1 AND ?2",
                    writtenFrom_, writtenTo_, steps)) {
      spansKnown_ = false;
      return nullptr;
    }
    writtenFrom_ = 0;
    writtenTo_ = -1;
  }
  const Spans& found = spans_[type.identifier()];
  return found.bounded ? &found : nullptr;
}

}  // namespace healthstore::detail
