#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"

// The application's persistent settings in the standard user-defaults store, each bound once to
// its name and value type so that writer and reader cannot disagree.

// An array of string-keyed dictionaries, oldest first (the record caches).
using Tavrillon_DictionaryArray = std::vector<core::Value>;

// One setting: a name bound to a value type. T is one of std::int64_t, bool, double,
// std::string, core::Date, Tavrillon_DictionaryArray.
//
// value() reads the store at the moment of the call. A key that is absent, or holds a value of
// another kind, reads as nullopt (an integer is accepted for a double; an array counts only when
// every element is a dictionary). set(nullopt) removes the key.
template <typename T>
class Tavrillon_DefaultsKey {
 public:
  constexpr explicit Tavrillon_DefaultsKey(std::string_view name) : name_(name) {}

  constexpr std::string_view name() const { return name_; }
  std::optional<T> value() const;
  void set(std::optional<T> value) const;

 private:
  std::string_view name_;
};

extern template class Tavrillon_DefaultsKey<std::int64_t>;
extern template class Tavrillon_DefaultsKey<bool>;
extern template class Tavrillon_DefaultsKey<double>;
extern template class Tavrillon_DefaultsKey<std::string>;
extern template class Tavrillon_DefaultsKey<core::Date>;
extern template class Tavrillon_DefaultsKey<Tavrillon_DictionaryArray>;

// The typed keys and their getters. Stateless: every getter reads the store afresh and turns an
// absent key into the setting's default.
struct Tavrillon_Key_QX {
  using IntegerKey = Tavrillon_DefaultsKey<std::int64_t>;
  using BoolKey = Tavrillon_DefaultsKey<bool>;
  using DoubleKey = Tavrillon_DefaultsKey<double>;
  using StringKey = Tavrillon_DefaultsKey<std::string>;
  using DateKey = Tavrillon_DefaultsKey<core::Date>;
  using CacheKey = Tavrillon_DefaultsKey<Tavrillon_DictionaryArray>;

  static constexpr IntegerKey coldCountKey{"qxs_coldCount"};
  static constexpr IntegerKey appStartupIndexKey{"qxs_appStartupIndex"};
  static constexpr DoubleKey animationTimeKey{"qxs_myGet_AnimationTime"};  // seconds
  static constexpr IntegerKey heartScoreIndexKey{"heart_score_index"};
  static constexpr BoolKey isAppScoreKey{"qxs_isAppScore"};
  static constexpr IntegerKey starIndexKey{"starIndex"};
  static constexpr IntegerKey unitIndexKey{"qxs_unit_index"};           // 0 metric, else imperial
  static constexpr IntegerKey setAgeKey{"Tavrillon_Measuring_SetAge"};  // years
  static constexpr IntegerKey setGenderKey{"Tavrillon_Measuring_SetGender"};  // 1 male, 2 female
  static constexpr StringKey idfaStringKey{"qxs_idfa_string"};
  static constexpr DateKey firstInstallDateKey{"qxs_firstInstallDate"};
  static constexpr StringKey currentLanguageKey{"qxs_currentLanguage"};
  static constexpr BoolKey isFirstHeartKey{"qxs_isFirstHeart"};
  static constexpr StringKey openGuideABKey{"open_guide_ab_111"};
  static constexpr StringKey heartMeasureABKey{"heart_measure_ab_109"};
  static constexpr StringKey vipFunctionABKey{"vip_function_ab_115"};
  static constexpr CacheKey heartCacheKey{"qxs_myCache_heart_json"};
  static constexpr CacheKey pressureCacheKey{"qxs_myCache_pressure_json"};
  static constexpr CacheKey sugarCacheKey{"qxs_myCache_sugar_json"};
  static constexpr CacheKey bmiCacheKey{"qxs_myCache_bmi_json"};

  static std::int64_t coldCount();        // 0 when absent
  static std::int64_t appStartupIndex();  // 0
  static double animationTime();          // 4.0
  static std::int64_t heartScoreIndex();  // 0
  static bool isAppScore();               // false
  static std::int64_t starIndex();        // -1
  static std::int64_t unitIndex();        // 1
  static std::int64_t setAge();           // -1
  static std::int64_t setGender();        // -1
  static std::optional<std::string> idfaString();
  static std::optional<core::Date> firstInstallDate();
  static std::optional<std::string> currentLanguage();
  static bool isFirstHeart();                     // true
  static std::string openGuideAB();               // ""
  static std::string heartMeasureAB();            // ""
  static std::string vipFunctionAB();             // ""
  static Tavrillon_DictionaryArray heartCache();  // empty
  static Tavrillon_DictionaryArray pressureCache();
  static Tavrillon_DictionaryArray sugarCache();
  static Tavrillon_DictionaryArray bmiCache();

  static void setFirstInstallDate(std::optional<core::Date> date);
};

// Settings read and written directly on the standard store, owned by the units named.
namespace Tavrillon_PlainKey {
// Boolean, false when absent; written by the health subsystem.
inline constexpr std::string_view healthKitConnected = "Tavrillon.HealthKit.connected";
// Where the last configuration answer of the server client was kept before it had a file of
// its own (services/outside_state_file.h); read only to move it there.
inline constexpr std::string_view allConfigurationCache = "qxs_myCache_all_json";
// Where failed requests awaiting resend were kept before the outbox file; read only to move
// them there.
inline constexpr std::string_view uploadFailedRequests = "Upload_Faild_Api";
// The attribution device id.
inline constexpr std::string_view adjustDeviceId = "Tavrillon_MyAdjustID_Single";
}  // namespace Tavrillon_PlainKey
