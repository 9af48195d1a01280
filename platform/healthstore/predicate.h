#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/date.h"
#include "platform/healthstore/objects.h"

namespace healthstore {

// How a date range selects samples.
enum QueryOptions : unsigned {
  // end >= range start and start < range end: every sample that reaches into the range.
  kQueryOptionNone = 0,
  // range start <= start < range end.
  kQueryOptionStrictStartDate = 1,
  // range start <= end < range end.
  kQueryOptionStrictEndDate = 2,
};

// What a query or a deletion selects: every clause must hold. An absent date leaves that side of
// a range open.
class Predicate {
 public:
  struct DateRange {
    std::optional<core::Date> start;
    std::optional<core::Date> end;
    unsigned options = kQueryOptionNone;
  };
  struct UUIDs {
    std::vector<std::string> uuids;
  };
  struct MetadataValues {
    std::string key;
    std::vector<MetadataValue> allowed;
  };
  struct Sources {
    std::vector<std::string> bundleIdentifiers;
  };
  using Clause = std::variant<DateRange, UUIDs, MetadataValues, Sources>;

  static Predicate samplesWithDates(std::optional<core::Date> start, std::optional<core::Date> end,
                                    unsigned options = kQueryOptionNone);
  static Predicate objectWithUUID(std::string uuid);
  static Predicate objectsWithUUIDs(std::vector<std::string> uuids);
  // Objects whose metadata holds `key` with one of the allowed values.
  static Predicate objectsWithMetadata(std::string key, std::vector<MetadataValue> allowed);
  static Predicate objectsFromSources(std::vector<std::string> bundleIdentifiers);
  static Predicate andPredicate(const std::vector<Predicate>& predicates);

  // What a clause looks at.
  struct Candidate {
    const std::string& uuid;
    core::Date start;
    core::Date end;
    const Metadata& metadata;
    const std::string& bundleIdentifier;
  };
  bool matches(const Candidate& candidate) const;

  const std::vector<Clause>& clauses() const { return clauses_; }

 private:
  std::vector<Clause> clauses_;
};

enum class SortKey { startDate, endDate };

struct SortDescriptor {
  SortKey key = SortKey::startDate;
  bool ascending = true;
};

// No limit on the number of results.
inline constexpr std::size_t kObjectQueryNoLimit = 0;

}  // namespace healthstore
