#include "records/record_fields.h"

#include <cmath>
#include <limits>

namespace measure {

namespace {

template <typename T>
std::optional<T> convert(const core::Value& value);

template <>
std::optional<std::int64_t> convert(const core::Value& value) {
  return integerValue(value);
}

template <>
std::optional<int> convert(const core::Value& value) {
  const auto wide = integerValue(value);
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

const core::Value* member(const core::Value& dictionary, const char* key) {
  if (!dictionary.is_object()) return nullptr;
  const auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &*it;
}

template <typename T>
void readScalar(const core::Value& dictionary, const char* key, T& field) {
  if (const core::Value* v = member(dictionary, key)) {
    if (auto converted = convert<T>(*v)) field = std::move(*converted);
  }
}

template <typename T>
void readList(const core::Value& dictionary, const char* key, std::vector<T>& field) {
  const core::Value* v = member(dictionary, key);
  if (!v || !v->is_array()) return;
  std::vector<T> list;
  list.reserve(v->size());
  for (const auto& element : *v) {
    auto converted = convert<T>(element);
    if (!converted) return;
    list.push_back(std::move(*converted));
  }
  field = std::move(list);
}

}  // namespace

std::optional<std::int64_t> integerValue(const core::Value& value) {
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
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  return std::nullopt;
}

void readField(const core::Value& d, const char* key, int& field) {
  readScalar(d, key, field);
}
void readField(const core::Value& d, const char* key, std::int64_t& field) {
  readScalar(d, key, field);
}
void readField(const core::Value& d, const char* key, double& field) {
  readScalar(d, key, field);
}
void readField(const core::Value& d, const char* key, std::string& field) {
  readScalar(d, key, field);
}
void readField(const core::Value& d, const char* key, Tavrillon_StatusModel_HealthType_QX& field) {
  std::string raw;
  readScalar(d, key, raw);
  if (auto parsed = statusModelHealthTypeFromRawValue(raw)) field = *parsed;
}
void readField(const core::Value& d, const char* key, std::vector<int>& field) {
  readList(d, key, field);
}
void readField(const core::Value& d, const char* key, std::vector<double>& field) {
  readList(d, key, field);
}
void readField(const core::Value& d, const char* key, std::vector<std::string>& field) {
  readList(d, key, field);
}

core::Value fieldValue(Tavrillon_StatusModel_HealthType_QX field) {
  return std::string(rawValue(field));
}

}  // namespace measure
