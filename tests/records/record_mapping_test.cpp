/*
 * Checks how health records turn into stored dictionaries and back. The builders at the top give
 * one record of each kind with known values. The fixture's tests append such records to a cache
 * over a file in a temporary directory, open that file again through a new store, and compare both
 * the raw dictionaries and the records read from them. The other tests leave the store out: they
 * damage, reorder or thin out what toDictionary() gives, pass it straight to fromDictionary(), and
 * expect a field that can't be read to hold the value it has in a new model.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/user_defaults.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/record_cache.h"
#include "records/sugar_model.h"
#include "tests/platform/core/temp_dir.h"

namespace {

using core::Value;
using State = Tavrillon_StatusModel_HealthType_QX;

// Keeps the order in which the dictionary gives its members, so comparing the result with a
// written list checks the order of the keys as well as their presence.
std::vector<std::string> keysOf(const Value& dictionary) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : dictionary.items()) keys.push_back(key);
  return keys;
}

// The 4.0 in the times and in the stress value are whole numbers in double fields. A writer that
// dropped the fraction would store them as integers, which the number-kind checks below would
// catch.
Tavrillon_HeartModel_QX filledHeart() {
  Tavrillon_HeartModel_QX r;
  r.qxs_record_id = "5A3C1D2E-0000-4000-8000-000000000001";
  r.qxs_age = 41;
  r.qxs_state = State::Exercise;
  r.qxs_time = 1717171717;
  r.qxs_heart_values = {71, 76, 82};
  r.qxs_heart_times = {812.5, 4.0, 790.0};
  r.qxs_heart_age = 45;
  r.qxs_hrv_value = 33;
  r.qxs_energy_value = 7;
  r.qxs_stress_value = 4.0;
  r.qxs_rmssd_value = 29;
  r.qxs_sdnn_value = 31;
  r.qxs_heart_value = 77;
  return r;
}

Tavrillon_PressureModel_QX filledPressure() {
  Tavrillon_PressureModel_QX r;
  r.qxs_record_id = "id-p";
  r.qxs_tags = {"morning", "left arm"};
  r.qxs_sysValue = 132;
  r.qxs_diaValue = 86;
  r.qxs_pulValue = 70;
  r.qxs_age = 52;
  r.qxs_time = 1717000000;
  return r;
}

Tavrillon_SugarModel_QX filledSugar() {
  Tavrillon_SugarModel_QX r;
  r.qxs_record_id = "id-s";
  r.qxs_tags = {"fasting"};
  r.qxs_value = 4.0;
  r.qxs_age = 33;
  r.qxs_time = 1717000001;
  return r;
}

// The record id is left alone, so comparing a stored record with a second call of this builder
// relies on every new model starting with the same id.
Tavrillon_BMIModel_QX filledBMI() {
  Tavrillon_BMIModel_QX r;
  r.qxs_age = 29;
  r.qxs_weight = 70.0;
  r.qxs_height = 175.0;
  r.qxs_time = 1717000002;
  return r;
}

class RecordMappingTest : public ::testing::Test {
 protected:
  // Each call builds a new store object over the same file, so a test sees what an earlier store
  // left on disk and not what that object still held in memory.
  std::shared_ptr<core::UserDefaults> reopen() {
    return std::make_shared<core::UserDefaults>(dir_ / "defaults.json");
  }
  // googletest builds a new fixture object for each test, so no test finds records stored by
  // another.
  core::testing::TempDir dir_;
};

TEST_F(RecordMappingTest, EveryKindSurvivesTheStoreWithItsKeysAndNumberKinds) {
  // Each cache is a temporary that ends with its statement. The next append starts from the file
  // again and has to keep the lists that the earlier ones stored under other keys.
  records::RecordCache(reopen()).append(filledHeart());
  records::RecordCache(reopen()).append(filledPressure());
  records::RecordCache(reopen()).append(filledSugar());
  records::RecordCache(reopen()).append(filledBMI());

  auto store = reopen();
  const Value heart = (*store->arrayForKey("qxs_myCache_heart_json"))[0];
  EXPECT_EQ(keysOf(heart),
            (std::vector<std::string>{"qxs_record_id", "qxs_age", "qxs_state", "qxs_time",
                                      "qxs_heart_values", "qxs_heart_times", "qxs_heart_age",
                                      "qxs_hrv_value", "qxs_energy_value", "qxs_stress_value",
                                      "qxs_rmssd_value", "qxs_sdnn_value", "qxs_heart_value"}));
  EXPECT_EQ(heart["qxs_state"], "Exercise");
  // The kind is checked apart from the value because 4.0 and 4 can compare equal as numbers.
  // Element 1 of the times is the whole one, 4.0.
  EXPECT_TRUE(heart["qxs_stress_value"].is_number_float());
  EXPECT_TRUE(heart["qxs_heart_times"][1].is_number_float());
  EXPECT_TRUE(heart["qxs_heart_values"][0].is_number_integer());
  EXPECT_TRUE(heart["qxs_time"].is_number_integer());

  const Value pressure = (*store->arrayForKey("qxs_myCache_pressure_json"))[0];
  EXPECT_EQ(keysOf(pressure),
            (std::vector<std::string>{"qxs_record_id", "qxs_sysValue", "qxs_diaValue",
                                      "qxs_pulValue", "qxs_age", "qxs_time", "qxs_tags"}));
  const Value sugar = (*store->arrayForKey("qxs_myCache_sugar_json"))[0];
  EXPECT_EQ(keysOf(sugar), (std::vector<std::string>{"qxs_record_id", "qxs_tags", "qxs_value",
                                                     "qxs_age", "qxs_time"}));
  EXPECT_TRUE(sugar["qxs_value"].is_number_float());
  const Value bmi = (*store->arrayForKey("qxs_myCache_bmi_json"))[0];
  EXPECT_EQ(keysOf(bmi), (std::vector<std::string>{"qxs_record_id", "qxs_age", "qxs_weight",
                                                   "qxs_height", "qxs_time"}));
  EXPECT_TRUE(bmi["qxs_weight"].is_number_float());

  const records::RecordCache cache(store);
  const auto h = cache.heartRecords().at(0);
  // Comparing dictionaries covers the stored keys only. The unit and the two flags are not among
  // them, so they are checked one by one on the record read back.
  EXPECT_EQ(h->toDictionary(), filledHeart().toDictionary());
  EXPECT_EQ(h->qxs_state, State::Exercise);
  EXPECT_EQ(h->qxs_unit, "BPM");
  EXPECT_FALSE(h->qxs_isScore);
  EXPECT_FALSE(h->qxs_isAge);
  const auto p = cache.pressureRecords().at(0);
  EXPECT_EQ(p->toDictionary(), filledPressure().toDictionary());
  EXPECT_EQ(p->qxs_unit, "mmHg");
  const auto s = cache.sugarRecords().at(0);
  EXPECT_EQ(s->toDictionary(), filledSugar().toDictionary());
  EXPECT_EQ(s->qxs_value, 4.0);
  EXPECT_EQ(s->qxs_unit, "mmol/L");
  const auto b = cache.bmiRecords().at(0);
  EXPECT_EQ(b->toDictionary(), filledBMI().toDictionary());
  EXPECT_EQ(b->qxs_unit, "");
}

// A reading of the heart-score challenge is stored with a mark of its own, after the thirteen
// keys; it reads back as a challenge reading, not as the challenge's result to show. A record
// without the mark, or with one that is no Bool, is no challenge reading.
TEST_F(RecordMappingTest, AChallengeReadingKeepsItsMarkInTheStore) {
  Tavrillon_HeartModel_QX marked = filledHeart();
  marked.qxs_isScoreReading = true;
  // Set as well, so that finding it false after reading shows that this flag is not stored, while
  // the mark set above it is.
  marked.qxs_isScore = true;
  records::RecordCache(reopen()).append(marked);

  auto store = reopen();
  const Value heart = (*store->arrayForKey("qxs_myCache_heart_json"))[0];
  EXPECT_EQ(keysOf(heart).size(), 14u);
  EXPECT_EQ(keysOf(heart).back(), "qxs_isScoreReading");
  EXPECT_EQ(heart["qxs_isScoreReading"], true);
  const records::RecordCache cache(store);
  // The mark has to come through both ways of getting heart records out of the cache.
  for (const auto& h : {cache.heartRecords().at(0), cache.heartRecordsWithoutReadings().at(0)}) {
    EXPECT_TRUE(h->qxs_isScoreReading);
    EXPECT_FALSE(h->qxs_isScore);
  }

  // These go straight to fromDictionary(). 1 and "true" are what a lenient conversion would take
  // for true; only a real Bool counts.
  for (const Value& mark : {Value(1), Value("true"), Value(nullptr)}) {
    SCOPED_TRACE(mark.dump());
    Value stored = filledHeart().toDictionary();
    stored["qxs_isScoreReading"] = mark;
    EXPECT_FALSE(Tavrillon_HeartModel_QX::fromDictionary(stored)->qxs_isScoreReading);
  }
  EXPECT_FALSE(Tavrillon_HeartModel_QX::fromDictionary(filledHeart().toDictionary())
                   ->qxs_isScoreReading);
}

// One stored key of a complete dictionary replaced by `value` (or removed, for null).
struct BadKey {
  const char* key;
  // Null stands for removing the key, so a key stored with a null value can't be expressed as a
  // case here. A null inside an array is kept as it is.
  Value value;
};

// Reading the damaged dictionary must give the complete record with only that field at its
// default.
template <typename Model>
void expectOnlyThatFieldDefaults(const Model& filled, const std::vector<BadKey>& cases) {
  const Value complete = filled.toDictionary();
  // Taken from a new model instead of being written out, so the expectation follows the model when
  // a default changes.
  const Value defaults = Model().toDictionary();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    Value damaged = complete;
    if (c.value.is_null()) {
      damaged.erase(c.key);
    } else {
      damaged[c.key] = c.value;
    }
    Value expected = complete;
    expected[c.key] = defaults[c.key];
    // The whole dictionary is compared, so a bad key that also disturbed a neighbouring field
    // would fail here too.
    EXPECT_EQ(Model::fromDictionary(damaged)->toDictionary(), expected);
  }
}

TEST(RecordMappingDefaultsTest, MissingOrMistypedKeysKeepTheFieldDefault) {
  // The clock stands still so that a default taken from the current time would be the same in the
  // model read here and in the one built for comparison.
  core::VirtualClockScope clock(core::Date{1704067200});
  // Two cases are about range: 1 << 40 is 1099511627776, far above the 2147483647 a 32-bit int can
  // hold, and 1 << 63 is one more than the largest signed 64-bit number. In the lists a single bad
  // element costs the whole field: {70, "72"} reads as the default list, not as {70}.
  expectOnlyThatFieldDefaults(
      filledHeart(), {
                         {"qxs_record_id", Value()},
                         {"qxs_record_id", 42},
                         {"qxs_age", "41"},
                         {"qxs_age", 41.5},
                         {"qxs_age", 4.0},  // a double is not an Int, even a whole one
                         {"qxs_age", true},
                         {"qxs_age", Value(std::int64_t{1} << 40)},  // no Int field holds that
                         {"qxs_state", "exercise"},
                         {"qxs_state", ""},
                         {"qxs_state", 1},
                         {"qxs_time", Value()},
                         {"qxs_time", 1.7e9},
                         {"qxs_time", Value(std::uint64_t{1} << 63)},
                         {"qxs_heart_values", Value::array({70, "72"})},
                         {"qxs_heart_values", Value::array({70, 72.5})},
                         {"qxs_heart_values", 70},
                         {"qxs_heart_times", Value::array({800.0, Value()})},
                         {"qxs_heart_times", "800"},
                         {"qxs_stress_value", "4.0"},
                         {"qxs_stress_value", Value()},
                         {"qxs_heart_value", Value::object()},
                     });
  expectOnlyThatFieldDefaults(filledPressure(), {
                                                    {"qxs_sysValue", "132"},
                                                    {"qxs_diaValue", Value()},
                                                    {"qxs_tags", Value::array({"a", 1})},
                                                    {"qxs_tags", "morning"},
                                                });
  expectOnlyThatFieldDefaults(filledSugar(), {
                                                 {"qxs_value", "4.0"},
                                                 {"qxs_value", Value()},
                                                 {"qxs_tags", Value::array({Value()})},
                                             });
  // Neither false nor the text "175" is converted to a number, and 29.0 is refused for the age
  // although it is whole.
  expectOnlyThatFieldDefaults(filledBMI(), {
                                               {"qxs_weight", false},
                                               {"qxs_height", "175"},
                                               {"qxs_age", 29.0},
                                           });
}

// The dictionary's members in another order, with a member not of the record at `extraAt`
// (none when past the end) and without the key `missing` (none when empty).
Value reordered(const Value& dictionary, const std::vector<std::size_t>& order, std::size_t extraAt,
                const std::string& missing) {
  std::vector<std::pair<std::string, Value>> members;
  for (const auto& [key, value] : dictionary.items()) members.emplace_back(key, value);
  Value out = Value::object();
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The extra member goes in ahead of the one at this position. With extraAt equal to the member
    // count the test never matches, so nothing is added.
    if (i == extraAt) out["qxs_unknown"] = "x";
    // The remainder lets an order run past the end and wrap: with 5 members, position 6 picks
    // member 1.
    const auto& [key, value] = members[order[i] % members.size()];
    if (key != missing) out[key] = value;
  }
  return out;
}

// Members are looked for where the record writes them first; wherever they are, they read the
// same, and a missing one keeps its default.
template <typename Model>
void expectReadWhereverTheMembersAre(const Model& filled) {
  const Value complete = filled.toDictionary();
  const std::size_t n = complete.size();
  std::vector<std::size_t> forward, backward, rotated, swapped;
  for (std::size_t i = 0; i < n; ++i) {
    forward.push_back(i);
    backward.push_back(n - 1 - i);
    // Left unwrapped here, since reordered() takes the remainder. For 5 members the positions 3,
    // 4, 5, 6, 7 become 3, 4, 0, 1, 2.
    rotated.push_back(i + 3);
    // Flipping the lowest bit swaps neighbours: 0, 1, 2, 3 becomes 1, 0, 3, 2. With 13 members the
    // last position, 12, gives 13, which would wrap to member 0 and name it twice; the resize
    // below cuts that entry off.
    swapped.push_back(i ^ 1);
  }
  swapped.resize(n - n % 2);  // the last member of an odd count goes missing
  const std::string first = complete.items().begin().key();
  struct Case {
    const char* name;
    // Refers to the vectors above without copying them, so they have to be complete before the
    // cases are used and outlive them.
    const std::vector<std::size_t>& order;
    std::size_t extraAt;
    std::string missing;
  };
  const std::vector<Case> cases = {
      {"in order", forward, n, ""},
      {"an unknown member first", forward, 0, ""},
      {"an unknown member in the middle", forward, n / 2, ""},
      {"the first member missing", forward, n, first},
      {"backwards", backward, n, ""},
      {"rotated", rotated, 1, ""},
      {"pairs swapped", swapped, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value stored = reordered(complete, c.order, c.extraAt, c.missing);
    Value expected = complete;
    // What is missing is read off the stored dictionary itself. This covers the key left out by
    // name and also the last member that the swapped order drops. The unknown member is never
    // added to the expectation, so reading has to ignore it.
    for (const auto& [key, value] : complete.items()) {
      if (!stored.contains(key)) expected[key] = Model().toDictionary()[key];
    }
    EXPECT_EQ(Model::fromDictionary(stored)->toDictionary(), expected);
  }
}

TEST(RecordMappingDefaultsTest, MembersReadTheSameInAnyOrderAmongOthers) {
  core::VirtualClockScope clock(core::Date{1704067200});
  expectReadWhereverTheMembersAre(filledHeart());
  expectReadWhereverTheMembersAre(filledPressure());
  expectReadWhereverTheMembersAre(filledSugar());
  expectReadWhereverTheMembersAre(filledBMI());
}

TEST(RecordMappingDefaultsTest, AnIntegerIsReadIntoADoubleField) {
  // Conversion goes one way only: 12 becomes 12.0 in a double field, while the table of bad keys
  // shows 4.0 refused for an Int field. In a list it works per element, so 800 may stand beside
  // 812.5. Keys not given here are simply absent.
  const auto heart = Tavrillon_HeartModel_QX::fromDictionary(
      {{"qxs_stress_value", 12}, {"qxs_heart_times", {800, 812.5}}});
  EXPECT_EQ(heart->qxs_stress_value, 12.0);
  EXPECT_EQ(heart->qxs_heart_times, (std::vector<double>{800.0, 812.5}));
  // Written back, the field is a double again.
  EXPECT_TRUE(heart->toDictionary()["qxs_stress_value"].is_number_float());
  EXPECT_EQ(Tavrillon_SugarModel_QX::fromDictionary({{"qxs_value", 6}})->qxs_value, 6.0);
  EXPECT_EQ(Tavrillon_BMIModel_QX::fromDictionary({{"qxs_height", 180}})->qxs_height, 180.0);
}

TEST(RecordMappingDefaultsTest, EveryStateSurvivesItsRawValue) {
  // The states are listed by hand, so a state added to the enum is not covered until it is added
  // here.
  for (State state : {State::Resting, State::Exercise, State::Stress, State::HRV, State::Pressure,
                      State::Sugar, State::BMI}) {
    Tavrillon_HeartModel_QX record;
    record.qxs_state = state;
    const Value stored = record.toDictionary();
    // The stored text is compared with rawValue() before reading back, so a writer and a reader
    // that agreed on some other text would still fail.
    EXPECT_EQ(stored["qxs_state"], std::string(rawValue(state)));
    EXPECT_EQ(Tavrillon_HeartModel_QX::fromDictionary(stored)->qxs_state, state);
  }
}

}  // namespace
