#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basics/attributed_text.h"

// Every shown text is written in the code in English and passed through localized(): the
// English wording is the key into the table "QXS_Localizable" of the stored language, and the
// fallback when there is no translation. Each call reads the stored language and resolves its
// folder again, so a change of language shows at the next lookup. Safe from any thread.

inline constexpr std::string_view kTavrillonStringsTable = "QXS_Localizable";
// The main bundle's default table, used while the stored language is the empty text.
inline constexpr std::string_view kTavrillonDefaultStringsTable = "Localizable";

// The translation of `self`; `self` when there is none.
std::string localized(std::string_view self);

// `format` filled from `numbers` in order: "%d" takes a number truncated toward zero, "%0Nd" the
// same padded with zeros to N digits, "%.Nf" a number with N fraction digits and always "." as
// the decimal point; "%%" is a percent sign. A conversion without a number left, or of any other
// kind, is written as it stands, so a translation can never read past what it was given.
std::string formatNumbers(std::string_view format, std::initializer_list<double> numbers);

// The translation of `self` used as such a number format ("%dh%02dm", "%.1fh").
std::string localizedNumberFormat(std::string_view self, std::initializer_list<double> numbers);

// `self` is a template with "%@" placeholders: its translation, split at every "%@", with the
// arguments put in the placeholders in order. Placeholders beyond the arguments vanish;
// arguments beyond the placeholders are dropped.
Tavrillon_AttributedText localizedAttributedFormat(
    std::string_view self, const std::vector<Tavrillon_AttributedText>& arguments);

// The translated sentence `self` with the translated `phrase` replaced by the argument (callers
// pass one: the styled phrase). Only as many occurrences as there are arguments are replaced,
// from the first on; further occurrences stay as plain text. A phrase that does not occur, or is
// empty, leaves the sentence plain and the argument unused.
Tavrillon_AttributedText localizedHighlightTitle(
    std::string_view self, std::string_view phrase,
    const std::vector<Tavrillon_AttributedText>& arguments);

// As localizedHighlightTitle for several phrases, each replaced (at its first occurrence) by the
// argument of the same index. The arguments fill the placeholders in their order in the
// sentence, so callers list the phrases in the order in which they appear.
Tavrillon_AttributedText localizedHighlightVariant(
    std::string_view self, const std::vector<std::string>& phrases,
    const std::vector<Tavrillon_AttributedText>& arguments);

// `self` (already translated; no lookup) with `baseAttributes` over all of it and
// `targetAttributes` over every occurrence of `target`, searched from the start, case-sensitively,
// without overlaps. An empty target marks nothing.
Tavrillon_AttributedText highlighted(std::string_view self,
                                     const std::optional<Tavrillon_TextAttributes>& baseAttributes,
                                     std::string_view target,
                                     const Tavrillon_TextAttributes& targetAttributes);
