#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rules of the numeric entry field, apart from the field itself: what an edit leaves in the
// field, and what replaces a number above the maximum.

// The whole text as a double in the C locale; nullopt unless the conversion consumes all of it
// (an empty text, leading white space or a lone point is no number).
std::optional<double> Tavrillon_parseNumericText(std::string_view text);

// The maximum in fixed-point notation with `decimalPlaces` digits (below 0 acts as 0), always
// with a point. A maximum that is not finite or lies beyond the 64-bit integer range is first
// clamped into it.
std::string Tavrillon_maximumText(double maxValue, std::int64_t decimalPlaces);

// The text an edit leaves: digits and one point only, the decimals cut to the allowed count and
// a number above the maximum replaced by the maximum text (a trailing point just past the
// maximum's integer digits stands while the user is still typing). nullopt when the text is
// empty and nothing is written.
std::optional<std::string> Tavrillon_cleanedNumericText(std::string_view text, double maxValue,
                                                        std::int64_t decimalPlaces);

// The maximum text when the text is a number above the maximum, otherwise nullopt.
std::optional<std::string> Tavrillon_clampedNumericText(std::string_view text, double maxValue,
                                                        std::int64_t decimalPlaces);
