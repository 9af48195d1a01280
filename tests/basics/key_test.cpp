/*
 * Checks the typed defaults keys against the raw store beneath them. Values of different C++ types
 * are turned into core::Value by the json overloads, so one table of KeyCase rows can drive every
 * listed key through the same steps: absent, written, restarted, removed. Further tests plant
 * values of the wrong kind directly in the store and expect the getter to fall back. Each case
 * makes its own AppHome first, because its constructor resets the standard defaults.
 */
#include "basics/key.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/user_defaults.h"
#include "tests/basics/app_home.h"

namespace {

using app_testing::AppHome;

// The overloads give every getter type one comparable form. Integer, bool and double have one
// each, so a value keeps its own kind on the way into core::Value.
core::Value json(std::int64_t v) {
  return v;
}
core::Value json(bool v) {
  return v;
}
core::Value json(double v) {
  return v;
}
core::Value json(const std::string& v) {
  return v;
}
core::Value json(core::Date v) {
  return core::toValue(v);
}
// Built element by element; an empty list gives an empty array, not null, which is what the cache
// keys expect when absent.
core::Value json(const Tavrillon_DictionaryArray& v) {
  core::Value a = core::Value::array();
  for (const auto& e : v) a.push_back(e);
  return a;
}
// No value becomes null. It has to follow the other overloads: for built-in types such as bool or
// double, the call json(*v) finds only those declared above it.
template <typename T>
core::Value json(const std::optional<T>& v) {
  return v ? json(*v) : core::Value();
}

// One key with its type erased: the functions hide T, so keys of different types fit in one
// vector.
struct KeyCase {
  std::string name;                   // the stored name, spelled out here on purpose
  std::function<core::Value()> read;  // the getter, as JSON (null for "none")
  core::Value absent;                 // what the getter gives for an absent key
  std::function<void(bool)> write;    // writes the sample value, or no value
  core::Value sample;                 // what the getter gives after the write
  // Kept apart from the sample so that the raw object's type is checked in its own right, not just
  // its value.
  core::Value::value_t storedKind;
};

// Builds a row from a key and its getter. The key is captured by reference and must outlive the
// row, as the static keys of Tavrillon_Key_QX do; the sample is copied.
template <typename T, typename Getter>
KeyCase keyCase(std::string name, const Tavrillon_DefaultsKey<T>& key, Getter getter,
                core::Value absent, T sample) {
  // The sample serves twice, as the expected reading and as the source of the stored kind: 2.5
  // demands a floating-point entry, std::int64_t{3} an integer one.
  const core::Value stored = json(sample);
  return KeyCase{
      std::move(name),
      [getter] { return json(getter()); },
      std::move(absent),
      [&key, sample](bool present) { key.set(present ? std::optional<T>(sample) : std::nullopt); },
      stored,
      stored.type()};
}

// The samples differ from the absent values, for example 2.5 against 4.0 or false against true, so
// a getter that ignored the store would be noticed.
std::vector<KeyCase> allKeys() {
  using K = Tavrillon_Key_QX;
  const Tavrillon_DictionaryArray records{{{"qxs_record_id", "1"}}, {{"qxs_record_id", "2"}}};
  return {
      keyCase("qxs_coldCount", K::coldCountKey, &K::coldCount, 0, std::int64_t{3}),
      keyCase("qxs_appStartupIndex", K::appStartupIndexKey, &K::appStartupIndex, 0,
              std::int64_t{1}),
      keyCase("qxs_myGet_AnimationTime", K::animationTimeKey, &K::animationTime, 4.0, 2.5),
      keyCase("heart_score_index", K::heartScoreIndexKey, &K::heartScoreIndex, 0, std::int64_t{2}),
      keyCase("qxs_isAppScore", K::isAppScoreKey, &K::isAppScore, false, true),
      keyCase("starIndex", K::starIndexKey, &K::starIndex, -1, std::int64_t{4}),
      keyCase("qxs_unit_index", K::unitIndexKey, &K::unitIndex, 1, std::int64_t{0}),
      keyCase("Tavrillon_Measuring_SetAge", K::setAgeKey, &K::setAge, -1, std::int64_t{42}),
      keyCase("Tavrillon_Measuring_SetGender", K::setGenderKey, &K::setGender, -1, std::int64_t{2}),
      keyCase("qxs_idfa_string", K::idfaStringKey, &K::idfaString, nullptr,
              std::string("6D92078A-8246-4BA4-AE5B-76104861E7DC")),
      keyCase("qxs_firstInstallDate", K::firstInstallDateKey, &K::firstInstallDate, nullptr,
              core::Date{1700000000.5}),
      keyCase("qxs_currentLanguage", K::currentLanguageKey, &K::currentLanguage, nullptr,
              std::string("zh-Hans")),
      keyCase("qxs_isFirstHeart", K::isFirstHeartKey, &K::isFirstHeart, true, false),
      keyCase("open_guide_ab_111", K::openGuideABKey, &K::openGuideAB, "",
              std::string("open_guide_b_111")),
      keyCase("heart_measure_ab_109", K::heartMeasureABKey, &K::heartMeasureAB, "",
              std::string("b")),
      keyCase("vip_function_ab_115", K::vipFunctionABKey, &K::vipFunctionAB, "", std::string("c")),
      keyCase("qxs_myCache_heart_json", K::heartCacheKey, &K::heartCache, core::Value::array(),
              records),
      keyCase("qxs_myCache_pressure_json", K::pressureCacheKey, &K::pressureCache,
              core::Value::array(), records),
      keyCase("qxs_myCache_sugar_json", K::sugarCacheKey, &K::sugarCache, core::Value::array(),
              records),
      keyCase("qxs_myCache_bmi_json", K::bmiCacheKey, &K::bmiCache, core::Value::array(), records),
  };
}

TEST(TavrillonKey, EveryKeyReadsItsDefaultWhenAbsentAndRoundTripsUnderItsName) {
  for (const auto& c : allKeys()) {
    SCOPED_TRACE(c.name);
    AppHome home;
    // Used only until the restart below, which resets the standard defaults; after that the
    // instance is fetched again.
    auto defaults = core::UserDefaults::standard();
    EXPECT_EQ(c.read(), c.absent);

    c.write(true);
    EXPECT_EQ(c.read(), c.sample);
    // Read by the spelled-out name, past the typed key, so a renamed key fails even though its own
    // setter and getter still agree.
    auto stored = defaults->objectForKey(c.name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type(), c.storedKind);

    // The file is the truth: a new process start reads the same value.
    AppHome::restartProcess();
    EXPECT_EQ(c.read(), c.sample);

    // Writing no value removes the key; the default comes back, not the last value.
    c.write(false);
    // Asks for the key itself: a stored null or default could make the getter look right while the
    // entry remained.
    EXPECT_FALSE(core::UserDefaults::standard()->hasKey(c.name));
    EXPECT_EQ(c.read(), c.absent);
  }
}

// Whole numbers are the risky case: 4.0 written to the file as 4 would return as an integer after
// the restart.
TEST(TavrillonKey, DoubleKeepsItsKindInTheStoreAndAcceptsAnInteger) {
  AppHome home;
  Tavrillon_Key_QX::animationTimeKey.set(4.0);
  AppHome::restartProcess();
  // The raw object is inspected because 4.0 is also the default of this key, so the getter would
  // give it even with nothing stored.
  auto stored = core::UserDefaults::standard()->objectForKey("qxs_myGet_AnimationTime");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->is_number_float());
  core::UserDefaults::standard()->set("qxs_myGet_AnimationTime", core::Value(3));
  // 3 differs from the default 4.0, so this reading can only come from the stored integer.
  EXPECT_EQ(Tavrillon_Key_QX::animationTime(), 3.0);
}

// Nothing is converted here: the text "5" isn't parsed, 2.0 doesn't pass for an integer nor 1 for
// a bool. The widening of an integer to a double, tested above, is the exception.
TEST(TavrillonKey, AStoredValueOfAnotherKindReadsAsTheDefault) {
  struct Case {
    const char* name;
    core::Value stored;
    std::function<core::Value()> read;
    core::Value expected;
  };
  const Case cases[] = {
      {"qxs_coldCount", "5", [] { return json(Tavrillon_Key_QX::coldCount()); }, 0},
      {"qxs_coldCount", 2.0, [] { return json(Tavrillon_Key_QX::coldCount()); }, 0},
      {"qxs_isAppScore", 1, [] { return json(Tavrillon_Key_QX::isAppScore()); }, false},
      {"qxs_unit_index", true, [] { return json(Tavrillon_Key_QX::unitIndex()); }, 1},
      {"qxs_idfa_string", 7, [] { return json(Tavrillon_Key_QX::idfaString()); }, nullptr},
      {"qxs_firstInstallDate", 1700000000,
       [] { return json(Tavrillon_Key_QX::firstInstallDate()); }, nullptr},
      // Of a list, only the elements that are no records are skipped.
      {"qxs_myCache_heart_json", core::Value::array({core::Value{{"a", 1}}, 3}),
       [] { return json(Tavrillon_Key_QX::heartCache()); },
       core::Value::array({core::Value{{"a", 1}}})},
      {"qxs_myCache_bmi_json", core::Value{{"a", 1}},
       [] { return json(Tavrillon_Key_QX::bmiCache()); }, core::Value::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.stored.dump());
    AppHome home;
    // Written through the store, since the typed key would not accept a value of another kind.
    core::UserDefaults::standard()->set(c.name, c.stored);
    EXPECT_EQ(c.read(), c.expected);
  }
}

// Covers the separate setter function; the table above writes through the key object instead.
TEST(TavrillonKey, FirstInstallDateSetterStoresAndRemoves) {
  AppHome home;
  Tavrillon_Key_QX::setFirstInstallDate(core::Date{1234.0});
  EXPECT_EQ(core::UserDefaults::standard()->dateForKey("qxs_firstInstallDate"), core::Date{1234.0});
  Tavrillon_Key_QX::setFirstInstallDate(std::nullopt);
  EXPECT_FALSE(core::UserDefaults::standard()->hasKey("qxs_firstInstallDate"));
}

}  // namespace
