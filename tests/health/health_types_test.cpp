/*
 * These tests pin the text forms, platform type lists and JSON form of the health value types. The
 * first two check conversions in both directions and compare the sample, read and write lists of
 * every kind with a table, then again while some platform types are withheld. The last two take
 * records through encoding and decoding, first where the round trip must succeed and then where
 * either side must refuse. Withheld types are state held outside the test, so the test that sets
 * them also resets them.
 */
#include "health/health_types.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/healthstore/testing.h"

namespace {

using Kind = Tavrillon_HealthDataType_QX;

// Reduces types to their identifiers, in order and with duplicates kept, so the list comparisons
// below also check order.
std::vector<std::string> identifiersOf(const std::vector<healthstore::SampleType>& types) {
  std::vector<std::string> ids;
  for (const auto& type : types) ids.push_back(type.identifier());
  return ids;
}

TEST(HealthValueTypes, RawTextsMatchExactlyAndCaseSensitively) {
  const char* kinds[] = {"heartRate", "bloodPressure",      "bloodGlucose", "heartRateVariability",
                         "stepCount", "activeEnergyBurned", "sleep"};
  // The texts stand in the order of the allCases array, since one index serves both; a kind
  // inserted in the middle of that array needs its text at the same place here.
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(kTavrillon_HealthDataType_QX_allCases[i], healthDataTypeFromRawValue(kinds[i]));
    EXPECT_EQ(rawValue(kTavrillon_HealthDataType_QX_allCases[i]), kinds[i]);
  }
  const char* results[] = {"notDetermined", "denied", "authorized", "unknown"};
  for (std::size_t i = 0; i < std::size(results); ++i) {
    const auto result = healthPermissionResultFromRawValue(results[i]);
    ASSERT_TRUE(result) << results[i];
    // The position in the list is also the enumerator's numeric value, so "notDetermined" must be
    // 0 and "unknown" 3; reordering the enum fails here even if the texts still convert.
    EXPECT_EQ(static_cast<std::size_t>(*result), i);
    EXPECT_EQ(rawValue(*result), results[i]);
  }
  const char* states[] = {"none", "partial", "full"};
  for (std::size_t i = 0; i < std::size(states); ++i) {
    const auto state = healthAuthorizationStateFromRawValue(states[i]);
    ASSERT_TRUE(state) << states[i];
    EXPECT_EQ(static_cast<std::size_t>(*state), i);
    EXPECT_EQ(rawValue(*state), states[i]);
  }
  // Near misses: changed case, an added underscore, a trailing space that must not be trimmed,
  // empty text, and a platform identifier in place of the raw text.
  for (const char* text : {"BloodPressure", "blood_pressure", "bloodpressure", "sleep ", "",
                           "HKQuantityTypeIdentifierHeartRate"}) {
    EXPECT_FALSE(healthDataTypeFromRawValue(text)) << text;
  }
  // Both parsers get the same texts: "Authorized" and "Full" each differ from a valid text of one
  // of them only by the capital letter.
  for (const char* text : {"Authorized", "not_determined", "", "Full"}) {
    EXPECT_FALSE(healthPermissionResultFromRawValue(text)) << text;
    EXPECT_FALSE(healthAuthorizationStateFromRawValue(text)) << text;
  }
}

TEST(HealthValueTypes, TypeListsFollowTheKindAndLeaveOutWithheldTypes) {
  struct Case {
    Kind kind;
    std::vector<std::string> sample, read, write;
  };
  // Blood pressure is read and written as its two quantities; the correlation that joins them
  // appears only in the sample list.
  const std::vector<std::string> pressure = {healthstore::kBloodPressureSystolic,
                                             healthstore::kBloodPressureDiastolic};
  const Case cases[] = {
      {Kind::heartRate,
       {healthstore::kHeartRate},
       {healthstore::kHeartRate},
       {healthstore::kHeartRate}},
      {Kind::bloodPressure,
       {healthstore::kBloodPressure, healthstore::kBloodPressureSystolic,
        healthstore::kBloodPressureDiastolic},
       pressure,
       pressure},
      {Kind::bloodGlucose,
       {healthstore::kBloodGlucose},
       {healthstore::kBloodGlucose},
       {healthstore::kBloodGlucose}},
      {Kind::heartRateVariability,
       {healthstore::kHeartRateVariabilitySDNN},
       {healthstore::kHeartRateVariabilitySDNN},
       {}},
      {Kind::stepCount, {healthstore::kStepCount}, {healthstore::kStepCount}, {}},
      {Kind::activeEnergyBurned,
       {healthstore::kActiveEnergyBurned},
       {healthstore::kActiveEnergyBurned},
       {}},
      {Kind::sleep, {healthstore::kSleepAnalysis}, {healthstore::kSleepAnalysis}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.kind)));
    EXPECT_EQ(identifiersOf(sampleTypes(c.kind)), c.sample);
    EXPECT_EQ(identifiersOf(readTypes(c.kind)), c.read);
    EXPECT_EQ(identifiersOf(writeTypes(c.kind)), c.write);
    EXPECT_EQ(isWritable(c.kind), !c.write.empty());
  }
  // The correlation has to come first, because code that takes front() as a kind's primary type
  // relies on it.
  EXPECT_TRUE(sampleTypes(Kind::bloodPressure).front().isCorrelation());

  // With one component withheld, blood pressure keeps its remaining types in order; heart rate has
  // a single type, so its lists become empty.
  healthstore::testing::withholdType(healthstore::kBloodPressureSystolic);
  healthstore::testing::withholdType(healthstore::kHeartRate);
  EXPECT_EQ(identifiersOf(sampleTypes(Kind::bloodPressure)),
            (std::vector<std::string>{healthstore::kBloodPressure,
                                      healthstore::kBloodPressureDiastolic}));
  EXPECT_EQ(identifiersOf(writeTypes(Kind::bloodPressure)),
            std::vector<std::string>{healthstore::kBloodPressureDiastolic});
  EXPECT_TRUE(sampleTypes(Kind::heartRate).empty());
  EXPECT_TRUE(readTypes(Kind::heartRate).empty());
  EXPECT_TRUE(writeTypes(Kind::heartRate).empty());
  EXPECT_TRUE(isWritable(Kind::heartRate)) << "a kind stays writable while its type is missing";
  // Ends the withholding so that it cannot reach later tests; the size check then shows that the
  // type is back.
  healthstore::testing::reset();
  EXPECT_EQ(sampleTypes(Kind::heartRate).size(), 1u);
}

TEST(HealthAppRecordCoding, KeepsTheQueueFormWithDatesFrom2001) {
  // 978307200 is the start of 2001 in Unix seconds, so this date is coded as 1000.5. The half
  // second shows that fractions are kept, and it is exact in binary, so the round trip can be
  // compared for equality.
  const Tavrillon_HealthAppRecord_QX pressure{"BP-1", Kind::bloodPressure, 120, 80,
                                              core::Date{978307200 + 1000.5}};
  const auto coded = encodeHealthAppRecord(pressure);
  ASSERT_TRUE(coded);
  // Comparing the dumped text also fixes the key order and the decimal form, 120.0 rather than
  // 120.
  EXPECT_EQ(core::dumpJson(*coded),
            R"({"recordID":"BP-1","dataType":"bloodPressure","value":120.0,)"
            R"("secondaryValue":80.0,"date":1000.5})");
  EXPECT_EQ(decodeHealthAppRecord(*coded), pressure);

  const Tavrillon_HealthAppRecord_QX bare{"H-2", Kind::heartRate, std::nullopt, std::nullopt,
                                          core::Date{978307200}};
  const auto codedBare = encodeHealthAppRecord(bare);
  ASSERT_TRUE(codedBare);
  // An absent value leaves its key out when written, while the decoder also accepts an explicit
  // null, as the last record of this test shows.
  EXPECT_FALSE(codedBare->contains("value"));
  EXPECT_FALSE(codedBare->contains("secondaryValue"));
  EXPECT_EQ(decodeHealthAppRecord(*codedBare), bare);

  // Whole numbers in the file are numbers all the same.
  const auto whole = decodeHealthAppRecord(*core::parseJson(
      R"({"recordID":"S","dataType":"bloodGlucose","value":5,"secondaryValue":null,"date":0})"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->value, 5.0);
  EXPECT_FALSE(whole->secondaryValue);
  // A coded date of 0 is the start of 2001, not of 1970.
  EXPECT_EQ(whole->date.secondsSince1970, 978307200);
}

TEST(HealthAppRecordCoding, RefusesWhatItCannotReadOrWrite) {
  // Each text has one thing wrong, so the expected reason is unambiguous. A null date is refused
  // although a null secondaryValue is accepted, and true does not pass as a number.
  struct Case {
    const char* json;
    const char* why;
  };
  const Case cases[] = {
      {R"({"recordID":"A","dataType":"heartRate","value":70})", "date"},
      {R"({"dataType":"heartRate","date":1})", "recordID"},
      {R"({"recordID":7,"dataType":"heartRate","date":1})", "recordID"},
      {R"({"recordID":"A","dataType":"HeartRate","date":1})", "dataType"},
      {R"({"recordID":"A","date":1})", "dataType"},
      {R"({"recordID":"A","dataType":"heartRate","value":"70","date":1})", "value"},
      {R"({"recordID":"A","dataType":"heartRate","value":true,"date":1})", "value"},
      {R"({"recordID":"A","dataType":"heartRate","date":null})", "date"},
      {R"({"recordID":"A","dataType":"heartRate","date":"1"})", "date"},
      {R"(["A","heartRate",1])", "not a keyed record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string why;
    // The parse result is dereferenced unchecked, so every text in the table must be valid JSON;
    // only the record's content may be wrong.
    EXPECT_FALSE(decodeHealthAppRecord(*core::parseJson(c.json), &why));
    EXPECT_EQ(why, c.why);
  }

  // JSON has no form for NaN or infinity, so encoding must yield nothing when value,
  // secondaryValue or the date is not finite.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(encodeHealthAppRecord({"A", Kind::heartRate, nan, std::nullopt, core::Date{1}}));
  EXPECT_FALSE(encodeHealthAppRecord({"A", Kind::bloodPressure, 120, inf, core::Date{1}}));
  EXPECT_FALSE(encodeHealthAppRecord({"A", Kind::heartRate, 70, std::nullopt, core::Date{nan}}));
}

}  // namespace
