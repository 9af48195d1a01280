/*
 * Turns loosely typed stored values into typed record fields and refuses those that do not fit. A
 * readField overload, picked by the field's type, goes through readScalar or readList to a convert
 * specialisation, which relies on integerValue or doubleValue for numbers; the health state has a
 * reader of its own. MemberFinder supplies the values by key and remembers its position between
 * calls. The keys already reported as odd are shared by the whole process behind a mutex.
 */
#include "records/record_fields.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace records {

namespace {

// Declared without a body, so a field type with no specialisation below fails to link instead of
// being read by some general rule.
template <typename T>
std::optional<T> convert(const core::Value& value);

template <>
std::optional<std::int64_t> convert(const core::Value& value) {
  return integerValue(value);
}

template <>
std::optional<int> convert(const core::Value& value) {
  const auto wide = integerValue(value);
  // Tested on the 64-bit value before narrowing: 2147483648 is refused here, where the cast alone
  // would yield a different number.
  if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*wide);
}

template <>
std::optional<double> convert(const core::Value& value) {
  return doubleValue(value);
}

template <>
std::optional<std::string> convert(const core::Value& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

template <typename T>
bool readScalar(const core::Value& member, T& field) {
  auto converted = convert<T>(member);
  if (!converted) return false;
  field = std::move(*converted);
  return true;
}

template <typename T>
bool readList(const core::Value& member, std::vector<T>& field) {
  if (!member.is_array()) return false;
  // Built apart from the field, so one bad element spoils nothing: [72, "x"] read as integers
  // leaves the old list. An empty list qualifies and replaces the default.
  std::vector<T> list;
  list.reserve(member.size());
  for (const auto& element : member) {
    auto converted = convert<T>(element);
    if (!converted) return false;
    list.push_back(std::move(*converted));
  }
  field = std::move(list);
  return true;
}

// Guards gOddFields. The set holds bare keys, so record classes that share a key also share its
// one notice.
std::mutex gOddFieldsMutex;
std::set<std::string> gOddFields;

// The lengths first: most keys differ in length, and a long key's text is not inline.
bool hasKey(const core::Value::object_t::value_type& member, std::string_view key) {
  return std::string_view(member.first) == key;
}

}  // namespace

std::optional<std::int64_t> integerValue(const core::Value& value) {
  // Unsigned numbers get their own branch so that one above 9223372036854775807 is refused rather
  // than wrapped to a negative.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> doubleValue(const core::Value& value) {
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  // Integers beyond 2^53 may have no exact double and are then rounded.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  return std::nullopt;
}

// Keeps a pointer into `dictionary`, which must therefore outlive the finder and stay unchanged
// while it is used.
MemberFinder::MemberFinder(const core::Value& dictionary) {
  if (dictionary.is_object()) object_ = &dictionary.get_ref<const core::Value::object_t&>();
}

// A miss leaves next_ alone, which keeps the lookup fast after a gap. With members id, value, age
// and fields id, tags, value: id is found at 0 and next_ becomes 1; tags is found nowhere; value
// is not at its place 2, but is at next_ 1.
const core::Value* MemberFinder::find(std::size_t place, const char* text) {
  if (!object_) return nullptr;
  const std::string_view key(text);
  const auto& members = *object_;
  const std::size_t count = members.size();
  std::size_t found = count;
  if (place < count && hasKey(members.begin()[place], key)) {
    found = place;
  } else if (next_ < count && hasKey(members.begin()[next_], key)) {
    found = next_;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      if (hasKey(members.begin()[i], key)) {
        found = i;
        break;
      }
    }
  }
  if (found == count) return nullptr;
  next_ = found + 1;
  return &members.begin()[found].second;
}

bool readField(const core::Value& member, int& field) {
  return readScalar(member, field);
}
bool readField(const core::Value& member, std::int64_t& field) {
  return readScalar(member, field);
}
bool readField(const core::Value& member, double& field) {
  return readScalar(member, field);
}
bool readField(const core::Value& member, std::string& field) {
  return readScalar(member, field);
}
bool readField(const core::Value& member, Tavrillon_StatusModel_HealthType_QX& field) {
  if (!member.is_string()) return false;
  auto parsed = statusModelHealthTypeFromRawValue(member.get_ref<const std::string&>());
  if (!parsed) return false;
  field = *parsed;
  return true;
}

void noteOddField(const char* key, const core::Value& member) {
  {
    // Held for the insert only, so formatting and logging run outside the lock.
    std::lock_guard lock(gOddFieldsMutex);
    if (!gOddFields.insert(key).second) return;
  }
  std::string shown = member.dump();
  // A text of 81 bytes becomes its first 77 plus three dots, 80 in all; one of exactly 80 is shown
  // whole.
  if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
  core::log("[Cache] a stored record holds " + std::string(key) + " as " + shown +
            ", which no reading gives; read as the field's rules read it (said once a start)");
}

void resetOddFieldNoticesForTesting() {
  std::lock_guard lock(gOddFieldsMutex);
  gOddFields.clear();
}
bool readField(const core::Value& member, std::vector<int>& field) {
  return readList(member, field);
}
bool readField(const core::Value& member, std::vector<double>& field) {
  return readList(member, field);
}
bool readField(const core::Value& member, std::vector<std::string>& field) {
  return readList(member, field);
}

// Stored as the raw string that the matching readField parses back.
core::Value fieldValue(Tavrillon_StatusModel_HealthType_QX field) {
  return std::string(rawValue(field));
}

}  // namespace records
