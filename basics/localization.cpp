/*
 * Looks up translated text and builds number-filled or styled text from it. A lookup asks for the
 * stored language's bundle, falls back to the main bundle, and returns the key itself when the
 * table has no entry. A stored empty language is tested first and leads to the default table; the
 * styled functions then return that text plain, with their arguments unused. The highlight
 * functions turn phrases of the translated sentence into "%@" and leave it to
 * localizedAttributedFormat to put the arguments there.
 */
#include "basics/localization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "basics/key.h"
#include "basics/language_manager.h"
#include "platform/core/log.h"

namespace {

constexpr std::string_view kPlaceholder = "%@";

bool storedLanguageIsEmpty() {
  auto language = Tavrillon_Key_QX::currentLanguage();
  return language && language->empty();
}

// The main bundle chooses its folder by the preferred languages, so a stored language without a
// folder can still give translated text.
Tavrillon_LocalizationBundle languageBundle() {
  return LanguageManager::bundle().value_or(Tavrillon_LocalizationBundle::main());
}

// The lookup while the stored language is the empty text: the main bundle's default table,
// with the key itself as the fallback.
std::string defaultTableLookup(std::string_view key) {
  return Tavrillon_LocalizationBundle::main().localizedString(key, "",
                                                              kTavrillonDefaultStringsTable);
}

std::string tableLookup(const Tavrillon_LocalizationBundle& bundle, std::string_view key) {
  return bundle.localizedString(key, key, kTavrillonStringsTable);
}

std::string translate(std::string_view self) {
  std::string result = tableLookup(languageBundle(), self);
  // The text is only logged here; it is still returned to the caller.
  if (result == "?") core::log("[qxs_Language] string = " + result);
  return result;
}

// Replaces the first `limit` occurrences of `phrase`, searching on behind each replacement.
// An empty phrase is never searched for: it would match everywhere.
std::size_t replaceOccurrences(std::string& text, std::string_view phrase, std::size_t limit) {
  if (phrase.empty()) return 0;
  std::size_t replaced = 0, from = 0;
  while (replaced < limit) {
    const auto at = text.find(phrase, from);
    if (at == std::string::npos) break;
    text.replace(at, phrase.size(), kPlaceholder);
    // Stepping over the inserted placeholder keeps a phrase such as "@" from matching inside it.
    from = at + kPlaceholder.size();
    ++replaced;
  }
  return replaced;
}

// A whole number of at most two digits at `at`, which moves past it.
std::optional<int> readSmallCount(std::string_view text, std::size_t& at) {
  std::size_t end = at;
  while (end < text.size() && end - at < 2 && text[end] >= '0' && text[end] <= '9') ++end;
  // The two-digit cap keeps widths and precisions at 99 or below. A third digit is left for the
  // caller to refuse: "%.123f" reads 12, then finds '3' where 'f' must stand.
  if (end == at) return std::nullopt;
  int n = 0;
  for (std::size_t i = at; i < end; ++i) n = n * 10 + (text[i] - '0');
  at = end;
  return n;
}

// One conversion of a number format: %d, %0Nd or %.Nf.
struct NumberConversion {
  bool integer = true;
  int width = 0;      // %0Nd
  int precision = 0;  // %.Nf
  // Index just behind the conversion letter, where the caller goes on scanning.
  std::size_t end = 0;
};

// The conversion whose text starts just after a '%' at `at`; none for any other kind.
std::optional<NumberConversion> readConversion(std::string_view format, std::size_t at) {
  NumberConversion c;
  if (at < format.size() && format[at] == '.') {
    ++at;
    const std::optional<int> precision = readSmallCount(format, at);
    // Digits are required here, so "%.f" is refused.
    if (!precision || at >= format.size() || format[at] != 'f') return std::nullopt;
    c.integer = false;
    c.precision = *precision;
    c.end = at + 1;
    return c;
  }
  if (at < format.size() && format[at] == '0') {
    ++at;
    // The digits may be missing: "%0d" gives width 0 and so no padding. A width without the
    // leading zero, as in "%5d", fails the test for 'd' below.
    c.width = readSmallCount(format, at).value_or(0);
  }
  if (at >= format.size() || format[at] != 'd') return std::nullopt;
  c.end = at + 1;
  return c;
}

void appendInteger(std::string& out, double number, int width) {
  // Truncated toward zero and held inside the 64-bit range; a non-finite number counts as 0.
  constexpr double kLimit = 9.2e18;
  // Clamping has to come before the cast, since converting a double outside the 64-bit range is
  // undefined. The limit lies a little under the maximum of about 9.223e18, so negating the value
  // below cannot overflow either.
  const double whole = std::isfinite(number) ? std::trunc(std::clamp(number, -kLimit, kLimit)) : 0;
  const auto value = static_cast<std::int64_t>(whole);
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits,
                                 static_cast<std::uint64_t>(value < 0 ? -value : value))
                       .ptr;
  // The sign counts toward the width: -5 at width 3 has length 2, gets one zero and comes out as
  // "-05".
  const int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) out += '-';
  if (width > length) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

void appendFixed(std::string& out, double number, int precision) {
  if (std::isnan(number)) {
    out += "nan";
    return;
  }
  if (std::isinf(number)) {
    out += number < 0 ? "-inf" : "inf";
    return;
  }
  // to_chars never looks at the C locale, so the point stays a point.
  std::string buffer(330 + static_cast<std::size_t>(precision), '\0');
  // The largest double has 309 digits before the point. With a sign, the point and the fraction
  // digits the text fits the buffer, so the error code is not looked at.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                 std::chars_format::fixed, precision)
                       .ptr;
  out.append(buffer.data(), end);
}

}  // namespace

// Copies plain text up to each '%', then converts or keeps what follows: "%dh%02dm" with 1 and 5
// gives "1h05m". Numbers left over at the end are ignored.
std::string formatNumbers(std::string_view format, std::initializer_list<double> numbers) {
  std::string out;
  out.reserve(format.size() + 8);
  const double* next = numbers.begin();
  std::size_t i = 0;
  while (i < format.size()) {
    const std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    const std::optional<NumberConversion> conversion = readConversion(format, percent + 1);
    // Only the '%' is written, and scanning resumes right behind it, so the rest comes out as
    // plain text and no number is used up: "%s %d" with 7 gives "%s 7".
    if (!conversion || next == numbers.end()) {
      out += '%';
      i = percent + 1;
      continue;
    }
    if (conversion->integer) {
      appendInteger(out, *next, conversion->width);
    } else {
      appendFixed(out, *next, conversion->precision);
    }
    ++next;
    i = conversion->end;
  }
  return out;
}

// Numbers are taken by position, so a translation has to keep its conversions in the order of the
// source text.
std::string localizedNumberFormat(std::string_view self, std::initializer_list<double> numbers) {
  return formatNumbers(localized(self), numbers);
}

std::string localized(std::string_view self) {
  if (storedLanguageIsEmpty()) return defaultTableLookup(self);
  return translate(self);
}

Tavrillon_AttributedText localizedAttributedFormat(
    std::string_view self, const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  const std::string templateText = translate(self);
  Tavrillon_AttributedText result;
  std::size_t index = 0, from = 0;
  for (;;) {
    const auto at = templateText.find(kPlaceholder, from);
    // On the last pass `at` is npos and the length becomes huge; substr cuts it to the remaining
    // text. `from` never passes the end, so substr does not throw.
    result.append(Tavrillon_AttributedText::plain(templateText.substr(from, at - from)));
    if (at == std::string::npos) break;
    if (index < arguments.size()) result.append(arguments[index]);
    ++index;
    from = at + kPlaceholder.size();
  }
  return result;
}

Tavrillon_AttributedText localizedHighlightTitle(
    std::string_view self, std::string_view phrase,
    const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  // One bundle serves both lookups, so sentence and phrase come from the same language even if the
  // setting changes in between.
  const auto bundle = languageBundle();
  std::string sentence = tableLookup(bundle, self);
  if (!phrase.empty()) {
    replaceOccurrences(sentence, tableLookup(bundle, phrase), arguments.size());
  }
  // The finished sentence is looked up once more as a key there, and comes back unchanged unless
  // the table holds that very text as a key.
  return localizedAttributedFormat(sentence, arguments);
}

Tavrillon_AttributedText localizedHighlightVariant(
    std::string_view self, const std::vector<std::string>& phrases,
    const std::vector<Tavrillon_AttributedText>& arguments) {
  if (storedLanguageIsEmpty()) return Tavrillon_AttributedText::plain(defaultTableLookup(self));
  std::string sentence = translate(self);
  // A phrase without an argument of its own is not replaced and stays plain text.
  const std::size_t count = std::min(phrases.size(), arguments.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!phrases[i].empty()) replaceOccurrences(sentence, translate(phrases[i]), 1);
  }
  return localizedAttributedFormat(sentence, arguments);
}

Tavrillon_AttributedText highlighted(std::string_view self,
                                     const std::optional<Tavrillon_TextAttributes>& baseAttributes,
                                     std::string_view target,
                                     const Tavrillon_TextAttributes& targetAttributes) {
  core::log("[Lang] self:" + std::string(self) + " target:" + std::string(target));
  Tavrillon_AttributedText result =
      baseAttributes ? Tavrillon_AttributedText::styled(std::string(self), *baseAttributes)
                     : Tavrillon_AttributedText::plain(std::string(self));
  // Without this return an empty target would match at once and never move `from` forward, so the
  // loop would not end.
  if (target.empty()) return result;
  for (std::size_t from = 0;;) {
    const auto at = result.text.find(target, from);
    if (at == std::string::npos) break;
    result.addAttributes(targetAttributes, at, target.size());
    // Continues behind the match: "aa" in "aaaa" is marked at 0 and 2, not at 1.
    from = at + target.size();
  }
  return result;
}
