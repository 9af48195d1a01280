#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/date.h"
#include "platform/core/value.h"

// What the four record kinds share and what the history list needs to find a record in its
// cache: its identity and its time. Records are reference types held by shared_ptr.
class Tavrillon_MyModelProtocol {
 public:
  virtual ~Tavrillon_MyModelProtocol() = default;

  // Empty until the saving screen gives the record a UUID string (BMI records keep it empty).
  std::string qxs_record_id;
  // Whole seconds since 1970, taken from the clock when the record is made.
  std::int64_t qxs_time = 0;

  // The date of `qxs_time`, computed on first read and kept from then on.
  core::Date qxs_date() const;

 protected:
  Tavrillon_MyModelProtocol();
  Tavrillon_MyModelProtocol(const Tavrillon_MyModelProtocol&) = default;
  Tavrillon_MyModelProtocol& operator=(const Tavrillon_MyModelProtocol&) = default;

 private:
  mutable std::optional<core::Date> date_;
};

namespace records {

// A default record of kind T, then T's mapping in the reading direction.
template <typename T>
std::shared_ptr<T> recordFromDictionary(const core::Value& dictionary) {
  auto record = std::make_shared<T>();
  record->mapping(dictionary);
  return record;
}

// The integer part of `value` when it is finite and fits in T; nothing otherwise, so that no
// non-finite or out-of-range double is ever converted.
template <std::signed_integral T>
std::optional<T> truncatedInteger(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  // 2^digits is exact in a double; everything in [-2^digits, 2^digits) converts safely.
  const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
  if (whole >= limit || whole < -limit) return std::nullopt;
  return static_cast<T>(whole);
}

// The current wall-clock time as whole seconds since 1970, fraction dropped (0 should the clock
// give something that is no time at all).
std::int64_t currentTimeSeconds();

}  // namespace records
