/*
 * Checks the value types of the health store on their own, without opening a store. The tests
 * climb from sample types and units to the samples, correlations and metadata built from them, and
 * end with query anchors. A type is looked up by identifier and then handed, with a quantity or
 * category value, to a make factory. Bad input is expected to come back as an empty result, so
 * many checks only ask whether there is one. The one state a test changes for the whole process is
 * the withheld type, which is reset in that test.
 */
#include "platform/healthstore/types.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/healthstore/objects.h"
#include "platform/healthstore/query.h"
#include "platform/healthstore/testing.h"
#include "platform/system/keyed_archiver.h"
#include "platform/system/uuid.h"

namespace healthstore {
namespace {

TEST(HealthTypes, FactoriesGiveOnlyTheirOwnKindAndNothingWithheld) {
  struct Case {
    const char* identifier;
    bool quantity, category, correlation;
  };
  // The first nine rows are the known identifiers, each answered by exactly one factory. The last
  // three show that an unlisted name, a known name in lower case and an empty text get nothing
  // from any of them.
  const Case cases[] = {
      {kHeartRate, true, false, false},
      {kBloodPressureSystolic, true, false, false},
      {kBloodPressureDiastolic, true, false, false},
      {kBloodGlucose, true, false, false},
      {kHeartRateVariabilitySDNN, true, false, false},
      {kStepCount, true, false, false},
      {kActiveEnergyBurned, true, false, false},
      {kSleepAnalysis, false, true, false},
      {kBloodPressure, false, false, true},
      {"HKQuantityTypeIdentifierBodyMass", false, false, false},
      {"hkquantitytypeidentifierheartrate", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(SampleType::quantityType(c.identifier).has_value(), c.quantity);
    EXPECT_EQ(SampleType::categoryType(c.identifier).has_value(), c.category);
    EXPECT_EQ(SampleType::correlationType(c.identifier).has_value(), c.correlation);
  }
  // Seven quantity types, one category type and one correlation type.
  EXPECT_EQ(SampleType::all().size(), 9u);

  // Withholding takes the type from both the kind's own factory and the general lookup, while
  // other types stay available. The checks up to the reset are EXPECTs, so a failed one still lets
  // the reset run and later tests find the type again.
  testing::withholdType(kBloodGlucose);
  EXPECT_FALSE(SampleType::quantityType(kBloodGlucose));
  EXPECT_FALSE(SampleType::withIdentifier(kBloodGlucose));
  EXPECT_TRUE(SampleType::quantityType(kHeartRate));
  testing::reset();
  EXPECT_TRUE(SampleType::quantityType(kBloodGlucose));
}

TEST(HealthTypes, TheBloodPressureCorrelationCarriesSystolicAndDiastolic) {
  const auto bp = *SampleType::correlationType(kBloodPressure);
  // Must stop the test on failure, since the next lines index both members. Their order matters
  // too: other code takes systolic at 0 and diastolic at 1.
  ASSERT_EQ(bp.memberTypes().size(), 2u);
  EXPECT_EQ(bp.memberTypes()[0].identifier(), kBloodPressureSystolic);
  EXPECT_EQ(bp.memberTypes()[1].identifier(), kBloodPressureDiastolic);
  // Access to a correlation is expressed through its member types, not through the correlation
  // type itself, whereas a plain quantity type stands for itself.
  EXPECT_EQ(bp.accessTypes(), bp.memberTypes());
  const auto hr = *SampleType::quantityType(kHeartRate);
  EXPECT_TRUE(hr.memberTypes().empty());
  EXPECT_EQ(hr.accessTypes(), std::vector<SampleType>{hr});
}

TEST(HealthUnits, ConvertWithinTheirDimensionOnly) {
  for (const char* text : {"count", "count/min", "mmHg", "mg/dL", "ms", "s", "kcal", "kJ"}) {
    auto unit = Unit::fromString(text);
    ASSERT_TRUE(unit) << text;
    EXPECT_EQ(unit->unitString(), text);
  }
  // Spelling is exact, so KCAL is refused although kcal is known. Units are not put together from
  // parts either: count and s are both known, yet count/s is not.
  for (const char* text : {"mmol/L", "bpm", "KCAL", "", "count/s"}) {
    EXPECT_FALSE(Unit::fromString(text)) << text;
  }

  struct Case {
    const char* from;
    double value;
    const char* to;
    std::optional<double> expected;
  };
  // An empty expectation marks a conversion across dimensions. Within one the value is scaled: 45
  // ms gives 45 / 1000 = 0.045 s, and 1 kcal gives 4.184 kJ.
  const Case cases[] = {
      {"ms", 45, "ms", 45},           {"ms", 45, "s", 0.045},
      {"s", 0.05, "ms", 50},          {"kcal", 1, "kJ", 4.184},
      {"kJ", 4.184, "kcal", 1},       {"mg/dL", 99.1001, "mg/dL", 99.1001},
      {"count/min", 72, "count", {}}, {"mmHg", 120, "count/min", {}},
      {"kcal", 10, "s", {}},          {"count", 12, "count", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const Quantity q(*Unit::fromString(c.from), c.value);
    auto got = q.doubleValue(*Unit::fromString(c.to));
    // Stops before the dereferences below when only one side has a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-12);
    }
  }
}

TEST(HealthObjects, FactoriesRefuseWhatCannotBeStored) {
  const auto hr = *SampleType::quantityType(kHeartRate);
  const auto sleep = *SampleType::categoryType(kSleepAnalysis);
  const auto bp = *SampleType::correlationType(kBloodPressure);
  const core::Date t{1000}, later{1060};
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // The accepted sample comes first. The refusals after it bring a unit of another dimension, a
  // value that is not a number, an end (1000) before its start (1060), and a category type in
  // place of a quantity type.
  EXPECT_TRUE(QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 72), t, later));
  EXPECT_FALSE(QuantitySample::make(hr, Quantity(Unit::millimeterOfMercury(), 72), t, later));
  EXPECT_FALSE(QuantitySample::make(hr, Quantity(Unit::countPerMinute(), nan), t, later));
  EXPECT_FALSE(QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 72), later, t));
  EXPECT_FALSE(QuantitySample::make(sleep, Quantity(Unit::count(), 1), t, later));

  // 5 is accepted and 6 is not, which pins the upper edge of the sleep values; -1 lies below the
  // range.
  EXPECT_TRUE(CategorySample::make(sleep, 5, t, later));
  EXPECT_FALSE(CategorySample::make(sleep, 6, t, later));
  EXPECT_FALSE(CategorySample::make(sleep, -1, t, later));
  EXPECT_FALSE(CategorySample::make(hr, 1, t, later));

  auto systolic =
      QuantitySample::make(bp.memberTypes()[0], Quantity(Unit::millimeterOfMercury(), 120), t, t);
  auto diastolic =
      QuantitySample::make(bp.memberTypes()[1], Quantity(Unit::millimeterOfMercury(), 80), t, t);
  auto pulse = QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 70), t, t);
  // Of a member type, but at 1060, while the correlation it is offered to spans only 1000 to 1000.
  auto late = QuantitySample::make(bp.memberTypes()[0], Quantity(Unit::millimeterOfMercury(), 120),
                                   later, later);
  auto correlation = Correlation::make(bp, t, t, {systolic, diastolic});
  ASSERT_TRUE(correlation);
  EXPECT_EQ(correlation->objectsForType(bp.memberTypes()[1]).front()->uuid(), diastolic->uuid());
  EXPECT_FALSE(Correlation::make(bp, t, t, {systolic, pulse})) << "not a member type";
  EXPECT_FALSE(Correlation::make(bp, t, t, {systolic, late})) << "outside its dates";
  EXPECT_FALSE(Correlation::make(bp, t, t, {}));
  EXPECT_FALSE(Correlation::make(hr, t, t, {systolic, diastolic}));
}

TEST(HealthObjects, ANewObjectCarriesTheRunningApplicationAndAFreshUpperCaseUUID) {
  const auto hr = *SampleType::quantityType(kHeartRate);
  // Both samples have the same type, value and dates, so differing UUIDs can only come from make
  // itself.
  auto a = QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 72), {}, {});
  auto b = QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 72), {}, {},
                                Device{"Watch", "Example Inc.", "Watch7,1"});
  EXPECT_TRUE(sys::isUUIDString(a->uuid()));
  EXPECT_NE(a->uuid(), b->uuid());
  EXPECT_EQ(a->sourceRevision(), Application::running().sourceRevision());
  EXPECT_FALSE(a->sourceRevision().source.bundleIdentifier.empty());
  EXPECT_FALSE(a->device());
  EXPECT_EQ(b->device()->model, "Watch7,1");
}

TEST(HealthObjects, SyncVersionMustBeWhole) {
  const auto hr = *SampleType::quantityType(kHeartRate);
  struct Case {
    Metadata metadata;
    std::optional<std::string> id;
    std::optional<std::int64_t> version;
  };
  // A version counts when its number is whole: 2.0 reads as 2, while 2.5 and the text "2" give
  // none. A bad version leaves the identifier readable, and an identifier that is a number is
  // treated as absent.
  const Case cases[] = {
      {{{kMetadataKeySyncIdentifier, "Tavrillon.A"}, {kMetadataKeySyncVersion, 3}},
       "Tavrillon.A",
       3},
      {{{kMetadataKeySyncIdentifier, "B"}, {kMetadataKeySyncVersion, 2.0}}, "B", 2},
      {{{kMetadataKeySyncIdentifier, "C"}, {kMetadataKeySyncVersion, 2.5}}, "C", {}},
      {{{kMetadataKeySyncIdentifier, "D"}, {kMetadataKeySyncVersion, "2"}}, "D", {}},
      {{{kMetadataKeySyncIdentifier, 7}}, {}, {}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    auto s = QuantitySample::make(hr, Quantity(Unit::countPerMinute(), 72), {}, {}, std::nullopt,
                                  c.metadata);
    EXPECT_EQ(s->syncIdentifier(), c.id);
    EXPECT_EQ(s->syncVersion(), c.version);
  }
}

TEST(HealthObjects, MetadataKeepsEachKindThroughItsArchivedForm) {
  const Metadata metadata{{"text", "hello"},
                          {"whole", 3},
                          {"real", 2.5},
                          {"date", core::Date{1767225600.25}},
                          {"flag", true}};
  const core::Value archived = metadataToValue(metadata);
  const auto back = sys::unarchivedObject(sys::archivedData(archived));
  ASSERT_TRUE(back);
  const Metadata round = metadataFromValue(*back);
  ASSERT_EQ(round.size(), metadata.size());
  for (const auto& [key, value] : metadata) {
    ASSERT_TRUE(round.count(key)) << key;
    // Equality alone would miss a change of kind, because 3 and 3.0 compare equal; the storage
    // index shows that a whole number came back whole.
    EXPECT_EQ(round.at(key).storage().index(), value.storage().index()) << key;
    EXPECT_TRUE(round.at(key) == value) << key;
  }
  // Numbers compare by value, whatever their kind.
  EXPECT_TRUE(MetadataValue(1) == MetadataValue(1.0));
  EXPECT_FALSE(MetadataValue("1") == MetadataValue(1));
  // A flag is not a number, so true does not equal 1.
  EXPECT_FALSE(MetadataValue(true) == MetadataValue(1));
}

TEST(QueryAnchors, ArchiveRoundTripsAndAnythingElseIsRefused) {
  const QueryAnchor anchor("STORE-1", 42);
  EXPECT_EQ(QueryAnchor::fromArchivedData(anchor.archivedData()), anchor);

  const std::string bare = "not an archive";
  // Ordered from no data, through bytes that are no archive, to well-formed archives with one
  // thing wrong: a bare number, a missing sequence, another class name, a negative sequence and a
  // fractional one.
  const core::Data refused[] = {
      {},
      core::Data(bare.begin(), bare.end()),
      sys::archivedData(core::Value(42)),
      sys::archivedData(core::Value{{"$class", "HKQueryAnchor"}, {"store", "S"}}),
      sys::archivedData(core::Value{{"$class", "Other"}, {"store", "S"}, {"sequence", 1}}),
      sys::archivedData(core::Value{{"$class", "HKQueryAnchor"}, {"store", "S"}, {"sequence", -1}}),
      sys::archivedData(
          core::Value{{"$class", "HKQueryAnchor"}, {"store", "S"}, {"sequence", 1.5}}),
  };
  for (const auto& data : refused) EXPECT_FALSE(QueryAnchor::fromArchivedData(data));
}

}  // namespace
}  // namespace healthstore
