#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/date.h"

namespace core {

// Property-list-like values: JSON with the insertion order of dictionary keys kept.
using Value = nlohmann::ordered_json;

using Data = std::vector<std::uint8_t>;

// JSON has no date or binary kind, so both travel as a one-key object:
//   {"$date": <seconds since 1970>}   {"$data": "<base64>"}
inline constexpr const char* kDateTag = "$date";
inline constexpr const char* kDataTag = "$data";

Value toValue(Date date);
Value toValue(const Data& data);
// The tagged forms back; nullopt when the value is not one.
std::optional<Date> asDate(const Value& value);
std::optional<Data> asData(const Value& value);
bool isTagged(const Value& value);

std::string base64Encode(const Data& data);
// nullopt on characters outside the alphabet or a bad length; padding is optional.
std::optional<Data> base64Decode(std::string_view text);

// Parses without throwing; nullopt on any syntax error.
std::optional<Value> parseJson(std::string_view text);
// Never throws: invalid UTF-8 in strings becomes U+FFFD. A double always keeps a fraction or an
// exponent ("4.0", not "4"), so it reads back as a double. indent < 0 writes one line.
std::string dumpJson(const Value& value, int indent = -1);

}  // namespace core
