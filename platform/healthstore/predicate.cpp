/*
 * Builds predicates out of clauses and tests candidates against them. Each factory function yields
 * a predicate with one clause, except andPredicate, which pools the clauses of others.
 * Predicate::matches then sends each clause to the ClauseMatcher overload for its kind and stops
 * at the first that fails, so clause order changes the work done but not the answer.
 */
#include "platform/healthstore/predicate.h"

#include <algorithm>

namespace healthstore {

namespace {

// Half-open, so a date on the border of two adjoining ranges falls in the later one only.
bool inRange(core::Date date, const Predicate::DateRange& range) {
  return (!range.start || date >= *range.start) && (!range.end || date < *range.end);
}

struct ClauseMatcher {
  const Predicate::Candidate& c;

  bool operator()(const Predicate::DateRange& range) const {
    const bool strictStart = range.options & kQueryOptionStrictStartDate;
    const bool strictEnd = range.options & kQueryOptionStrictEndDate;
    if (!strictStart && !strictEnd) {
      // For a range from 10:00 to 11:00, a sample from 09:00 to 10:00 still matches, as it touches
      // the start, while one starting at 11:00 does not.
      return (!range.start || c.end >= *range.start) && (!range.end || c.start < *range.end);
    }
    return (!strictStart || inRange(c.start, range)) && (!strictEnd || inRange(c.end, range));
  }
  bool operator()(const Predicate::UUIDs& clause) const {
    // An empty list matches no object, whereas an absent date in a range lets them all through.
    return std::find(clause.uuids.begin(), clause.uuids.end(), c.uuid) != clause.uuids.end();
  }
  bool operator()(const Predicate::MetadataValues& clause) const {
    auto it = c.metadata.find(clause.key);
    if (it == c.metadata.end()) return false;
    return std::find(clause.allowed.begin(), clause.allowed.end(), it->second) !=
           clause.allowed.end();
  }
  bool operator()(const Predicate::Sources& clause) const {
    return std::find(clause.bundleIdentifiers.begin(), clause.bundleIdentifiers.end(),
                     c.bundleIdentifier) != clause.bundleIdentifiers.end();
  }
};

}  // namespace

Predicate Predicate::samplesWithDates(std::optional<core::Date> start,
                                      std::optional<core::Date> end, unsigned options) {
  Predicate p;
  p.clauses_.push_back(DateRange{start, end, options});
  return p;
}

Predicate Predicate::objectWithUUID(std::string uuid) {
  return objectsWithUUIDs({std::move(uuid)});
}

Predicate Predicate::objectsWithUUIDs(std::vector<std::string> uuids) {
  Predicate p;
  p.clauses_.push_back(UUIDs{std::move(uuids)});
  return p;
}

Predicate Predicate::objectsWithMetadata(std::string key, std::vector<MetadataValue> allowed) {
  Predicate p;
  p.clauses_.push_back(MetadataValues{std::move(key), std::move(allowed)});
  return p;
}

Predicate Predicate::objectsFromSources(std::vector<std::string> bundleIdentifiers) {
  Predicate p;
  p.clauses_.push_back(Sources{std::move(bundleIdentifiers)});
  return p;
}

// Joining the lists is enough because matches needs every clause to hold. An empty list gives a
// predicate without clauses, which matches everything.
Predicate Predicate::andPredicate(const std::vector<Predicate>& predicates) {
  Predicate p;
  for (const auto& other : predicates) {
    p.clauses_.insert(p.clauses_.end(), other.clauses_.begin(), other.clauses_.end());
  }
  return p;
}

bool Predicate::matches(const Candidate& candidate) const {
  const ClauseMatcher matcher{candidate};
  return std::all_of(clauses_.begin(), clauses_.end(),
                     [&](const Clause& clause) { return std::visit(matcher, clause); });
}

}  // namespace healthstore
