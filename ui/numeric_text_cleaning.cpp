#include "ui/numeric_text_cleaning.h"

#include <locale.h>
#include <stdlib.h>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace {

// The largest double that still converts to a 64-bit integer without overflow (2^63 itself does
// not fit, the double just below it does).
constexpr double kInt64Low = -9223372036854775808.0;
const double kInt64High = std::nextafter(9223372036854775808.0, 0.0);

// A maximum outside the contract (NaN, infinities, beyond the integer range) is brought into it
// so that the integer part can be taken without undefined behaviour; NaN, which orders with
// nothing, counts as 0. Comparisons use the same clamped value as the texts.
double usableMaximum(double maxValue) {
  if (std::isnan(maxValue)) return 0;
  return std::clamp(maxValue, kInt64Low, kInt64High);
}

int usablePlaces(std::int64_t places) {
  // printf precision is an int; decimals beyond a few dozen say nothing more about a double.
  return static_cast<int>(std::clamp<std::int64_t>(places, 0, 64));
}

std::string integerDigitsOf(double maxValue) {
  return std::to_string(static_cast<std::int64_t>(std::trunc(usableMaximum(maxValue))));
}

}  // namespace

std::optional<double> Tavrillon_parseNumericText(std::string_view text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // The C locale's conversion reads a point whatever locale the process runs in.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string owned(text);
  char* end = nullptr;
  const double value = strtod_l(owned.c_str(), &end, cLocale);
  if (end != owned.c_str() + owned.size()) return std::nullopt;
  return value;
}

std::string Tavrillon_maximumText(double maxValue, std::int64_t decimalPlaces) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed);
  out.precision(usablePlaces(decimalPlaces));
  out << usableMaximum(maxValue);
  return out.str();
}

std::optional<std::string> Tavrillon_cleanedNumericText(std::string_view text, double maxValue,
                                                        std::int64_t decimalPlaces) {
  if (text.empty()) return std::nullopt;
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept.push_back(c);

  std::vector<std::string> pieces{""};
  for (char c : kept) {
    if (c == '.')
      pieces.emplace_back();
    else
      pieces.back().push_back(c);
  }
  if (pieces.size() > 2) pieces.resize(2);
  const std::size_t places = static_cast<std::size_t>(usablePlaces(decimalPlaces));
  if (pieces.size() == 2 && pieces[1].size() > places) pieces[1].resize(places);
  std::string cleaned = pieces[0];
  if (pieces.size() == 2) cleaned += "." + pieces[1];

  const auto number = Tavrillon_parseNumericText(cleaned);
  if (number && *number > usableMaximum(maxValue)) {
    const bool stillTyping = !cleaned.empty() && cleaned.back() == '.' &&
                             cleaned.size() <= integerDigitsOf(maxValue).size() + 1;
    if (stillTyping) return cleaned;
    return Tavrillon_maximumText(maxValue, decimalPlaces);
  }
  return cleaned;
}

std::optional<std::string> Tavrillon_clampedNumericText(std::string_view text, double maxValue,
                                                        std::int64_t decimalPlaces) {
  if (text.empty()) return std::nullopt;
  const auto number = Tavrillon_parseNumericText(text);
  if (number && *number > usableMaximum(maxValue))
    return Tavrillon_maximumText(maxValue, decimalPlaces);
  return std::nullopt;
}
