/*
 * Checks which samples each kind of predicate accepts, by matching against one Thing in memory
 * with no store involved. Thing hands its fields to Predicate::matches; date ranges are tried from
 * a table of edge cases, the other clauses one by one and then joined.
 */
#include "platform/healthstore/predicate.h"

#include <gtest/gtest.h>

namespace healthstore {
namespace {

// The default span of 100 to 200 is what the date table's expected results are worked out from.
struct Thing {
  std::string uuid = "U1";
  double start = 100;
  double end = 200;
  Metadata metadata;
  std::string bundle = "com.example.app";

  bool matchedBy(const Predicate& p) const {
    return p.matches({uuid, core::Date{start}, core::Date{end}, metadata, bundle});
  }
};

TEST(Predicates, DateRangesAtTheirEdges) {
  const std::optional<core::Date> none;
  auto d = [](double s) { return std::optional<core::Date>(core::Date{s}); };
  struct Case {
    const char* name;
    std::optional<core::Date> from, to;
    unsigned options;
    bool matches;  // for a sample from 100 to 200
  };
  // Without options a sample matches when it starts before the range's end and ends at or after
  // its start: an end at 200 still reaches a range from 200, but a start at 100 misses one ending
  // at 100. Strict start also needs the sample to start at or after the range's start, strict end
  // needs it to end before the range's end, and an open side demands nothing.
  const Case cases[] = {
      {"open both ways", none, none, kQueryOptionNone, true},
      {"ends at the range start", d(200), none, kQueryOptionNone, true},
      {"ends before the range start", d(200.5), none, kQueryOptionNone, false},
      {"starts at the range end", none, d(100), kQueryOptionNone, false},
      {"starts just before the range end", none, d(100.5), kQueryOptionNone, true},
      {"overlaps the range", d(150), d(160), kQueryOptionNone, true},
      {"strict start: starts inside", d(100), d(101), kQueryOptionStrictStartDate, true},
      {"strict start: starts before", d(101), d(300), kQueryOptionStrictStartDate, false},
      {"strict start: open end", d(50), none, kQueryOptionStrictStartDate, true},
      {"strict end: ends inside", d(150), d(201), kQueryOptionStrictEndDate, true},
      {"strict end: ends at the range end", d(150), d(200), kQueryOptionStrictEndDate, false},
      {"strict end: open start", none, d(250), kQueryOptionStrictEndDate, true},
      {"both strict", d(100), d(200.5), kQueryOptionStrictStartDate | kQueryOptionStrictEndDate,
       true},
      {"both strict, end outside", d(100), d(200),
       kQueryOptionStrictStartDate | kQueryOptionStrictEndDate, false},
  };
  const Thing thing;
  for (const auto& c : cases) {
    EXPECT_EQ(thing.matchedBy(Predicate::samplesWithDates(c.from, c.to, c.options)), c.matches)
        << c.name;
  }
}

TEST(Predicates, OtherClausesAndTheirConjunction) {
  Thing thing;
  thing.metadata = {{kMetadataKeySyncIdentifier, "Tavrillon.R1"}, {"level", 2}};
  EXPECT_TRUE(thing.matchedBy(Predicate::objectWithUUID("U1")));
  EXPECT_FALSE(thing.matchedBy(Predicate::objectWithUUID("U2")));
  EXPECT_TRUE(thing.matchedBy(Predicate::objectsWithUUIDs({"U0", "U1"})));
  // An empty list of UUIDs matches nothing, whereas the empty conjunction at the end of this test
  // matches.
  EXPECT_FALSE(thing.matchedBy(Predicate::objectsWithUUIDs({})));
  EXPECT_TRUE(thing.matchedBy(Predicate::objectsWithMetadata(kMetadataKeySyncIdentifier,
                                                             {"Tavrillon.R0", "Tavrillon.R1"})));
  // The stored value merely ends in R1; metadata values must be equal as a whole.
  EXPECT_FALSE(thing.matchedBy(Predicate::objectsWithMetadata(kMetadataKeySyncIdentifier, {"R1"})));
  // The level was stored as the integer 2 and still equals 2.0, so numbers compare by value and
  // not by type.
  EXPECT_TRUE(thing.matchedBy(Predicate::objectsWithMetadata("level", {2.0})));
  EXPECT_FALSE(thing.matchedBy(Predicate::objectsWithMetadata("missing", {2})));
  EXPECT_TRUE(thing.matchedBy(Predicate::objectsFromSources({"com.example.app"})));
  EXPECT_FALSE(thing.matchedBy(Predicate::objectsFromSources({"com.example.other"})));

  // The UUID clause holds, but the sample ends at 200, before the range from 300 begins.
  const auto both =
      Predicate::andPredicate({Predicate::objectWithUUID("U1"),
                               Predicate::samplesWithDates(core::Date{300}, std::nullopt)});
  EXPECT_FALSE(thing.matchedBy(both)) << "every clause must hold";
  EXPECT_TRUE(thing.matchedBy(Predicate::andPredicate({})));
}

}  // namespace
}  // namespace healthstore
