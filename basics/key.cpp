/*
 * Reads and writes named settings in the standard user-defaults store, each under one fixed value
 * type. A read goes from a getter to value(), which fetches the raw value and passes it to the
 * decode specialization for that type. A value of the wrong kind comes back as nullopt, the same
 * as a missing key, and most getters then put a default in its place. Writes take the opposite
 * path through encode.
 */
#include "basics/key.h"

#include <limits>

#include "basics/record_element.h"
#include "platform/core/user_defaults.h"

namespace {

// Reads follow the store's own kind rules, so a typed key and a plain getter on the same name
// agree on what counts as present.
std::optional<std::int64_t> asInteger(const core::Value& v) {
  // Unsigned values come first so that the range check runs before any conversion to a signed
  // type. 9223372036854775808, one above the signed maximum, reads as nullopt instead of turning
  // negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// Has no body, so asking for a type without a specialization below fails the build. The name
// serves only the log text of the array case.
template <typename T>
std::optional<T> decode(const core::Value& v, std::string_view name);

template <>
std::optional<std::int64_t> decode(const core::Value& v, std::string_view) {
  return asInteger(v);
}

template <>
std::optional<bool> decode(const core::Value& v, std::string_view) {
  if (v.is_boolean()) return v.get<bool>();
  return std::nullopt;
}

template <>
std::optional<double> decode(const core::Value& v, std::string_view) {
  if (v.is_number()) return v.get<double>();
  return std::nullopt;
}

template <>
std::optional<std::string> decode(const core::Value& v, std::string_view) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

template <>
std::optional<core::Date> decode(const core::Value& v, std::string_view) {
  return core::asDate(v);
}

// Drops unsuitable elements one at a time: a record, a null and a record give two records in their
// old order, so positions in the result can differ from those in the store. An array with no
// usable element gives an empty list, not nullopt.
template <>
std::optional<Tavrillon_DictionaryArray> decode(const core::Value& v, std::string_view name) {
  if (!v.is_array()) return std::nullopt;
  Tavrillon_DictionaryArray out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (isRecordElement(v[i], name, i)) out.push_back(v[i]);
  }
  return out;
}

core::Value encode(std::int64_t v) {
  return v;
}
core::Value encode(bool v) {
  return v;
}
core::Value encode(double v) {
  return v;
}
core::Value encode(const std::string& v) {
  return v;
}
core::Value encode(core::Date v) {
  return core::toValue(v);
}
// Elements are not checked on the way in. An empty list is stored as an empty array, so the key
// stays present.
core::Value encode(const Tavrillon_DictionaryArray& v) {
  core::Value array = core::Value::array();
  for (const auto& element : v) array.push_back(element);
  return array;
}

}  // namespace

template <typename T>
std::optional<T> Tavrillon_DefaultsKey<T>::value() const {
  auto stored = core::UserDefaults::standard()->objectForKey(std::string(name_));
  if (!stored) return std::nullopt;
  return decode<T>(*stored, name_);
}

template <typename T>
void Tavrillon_DefaultsKey<T>::set(std::optional<T> value) const {
  auto defaults = core::UserDefaults::standard();
  // Must return before encode, because *value may not be read when the optional is empty.
  if (!value) {
    defaults->removeObjectForKey(std::string(name_));
    return;
  }
  defaults->set(std::string(name_), encode(*value));
}

// The member templates are defined only in this file, so the extern declarations in the header
// depend on these lines. A new value type needs a line in both places, plus a decode and an
// encode.
template class Tavrillon_DefaultsKey<std::int64_t>;
template class Tavrillon_DefaultsKey<bool>;
template class Tavrillon_DefaultsKey<double>;
template class Tavrillon_DefaultsKey<std::string>;
template class Tavrillon_DefaultsKey<core::Date>;
template class Tavrillon_DefaultsKey<Tavrillon_DictionaryArray>;

std::int64_t Tavrillon_Key_QX::coldCount() {
  return coldCountKey.value().value_or(0);
}
std::int64_t Tavrillon_Key_QX::appStartupIndex() {
  return appStartupIndexKey.value().value_or(0);
}
double Tavrillon_Key_QX::animationTime() {
  return animationTimeKey.value().value_or(4.0);
}
std::int64_t Tavrillon_Key_QX::heartScoreIndex() {
  return heartScoreIndexKey.value().value_or(0);
}
bool Tavrillon_Key_QX::isAppScore() {
  return isAppScoreKey.value().value_or(false);
}
std::int64_t Tavrillon_Key_QX::starIndex() {
  // With -1 as the default, a stored 0 stays distinct from a setting that was never written.
  return starIndexKey.value().value_or(-1);
}
std::int64_t Tavrillon_Key_QX::unitIndex() {
  return unitIndexKey.value().value_or(1);
}
std::int64_t Tavrillon_Key_QX::setAge() {
  return setAgeKey.value().value_or(-1);
}
std::int64_t Tavrillon_Key_QX::setGender() {
  return setGenderKey.value().value_or(-1);
}
std::optional<std::string> Tavrillon_Key_QX::idfaString() {
  return idfaStringKey.value();
}
std::optional<core::Date> Tavrillon_Key_QX::firstInstallDate() {
  return firstInstallDateKey.value();
}
// Passed on without a default because callers treat the two cases differently: nullopt leads to
// "en", a stored empty text to the default strings table.
std::optional<std::string> Tavrillon_Key_QX::currentLanguage() {
  return currentLanguageKey.value();
}
bool Tavrillon_Key_QX::isFirstHeart() {
  return isFirstHeartKey.value().value_or(true);
}
// Here a missing key and a stored empty text give the same result.
std::string Tavrillon_Key_QX::openGuideAB() {
  return openGuideABKey.value().value_or("");
}
std::string Tavrillon_Key_QX::heartMeasureAB() {
  return heartMeasureABKey.value().value_or("");
}
std::string Tavrillon_Key_QX::vipFunctionAB() {
  return vipFunctionABKey.value().value_or("");
}
// Decoded into a new vector on each call, so changing the result does not change the store.
Tavrillon_DictionaryArray Tavrillon_Key_QX::heartCache() {
  return heartCacheKey.value().value_or(Tavrillon_DictionaryArray{});
}
Tavrillon_DictionaryArray Tavrillon_Key_QX::pressureCache() {
  return pressureCacheKey.value().value_or(Tavrillon_DictionaryArray{});
}
Tavrillon_DictionaryArray Tavrillon_Key_QX::sugarCache() {
  return sugarCacheKey.value().value_or(Tavrillon_DictionaryArray{});
}
Tavrillon_DictionaryArray Tavrillon_Key_QX::bmiCache() {
  return bmiCacheKey.value().value_or(Tavrillon_DictionaryArray{});
}

// Overwrites an earlier date without looking at it; nullopt removes it.
void Tavrillon_Key_QX::setFirstInstallDate(std::optional<core::Date> date) {
  firstInstallDateKey.set(date);
}
