#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/value.h"

// A text with attributes over byte ranges of its UTF-8, as the localisation helpers build it.
// It is a plain value so that it can be built and checked without any drawing code; a screen
// turns it into its drawing library's attributed string when it shows it.

// An object of attribute keys. Callers use the two keys below; the screens decide the form of
// their values (a colour's hex text, a font's size and weight).
using Tavrillon_TextAttributes = core::Value;
inline constexpr const char* kTavrillonForegroundColorAttribute = "foregroundColor";
inline constexpr const char* kTavrillonFontAttribute = "font";

struct Tavrillon_AttributedRun {
  std::size_t location = 0;  // byte offset into the text
  std::size_t length = 0;    // in bytes
  Tavrillon_TextAttributes attributes = Tavrillon_TextAttributes::object();

  friend bool operator==(const Tavrillon_AttributedRun&, const Tavrillon_AttributedRun&) = default;
};

struct Tavrillon_AttributedText {
  std::string text;
  // Applied in order: where runs overlap, a later run's keys replace an earlier one's.
  std::vector<Tavrillon_AttributedRun> runs;

  static Tavrillon_AttributedText plain(std::string text);
  // `text` with `attributes` over all of it.
  static Tavrillon_AttributedText styled(std::string text, Tavrillon_TextAttributes attributes);

  void append(const Tavrillon_AttributedText& other);
  // The range is clipped to the text; empty attributes or an empty range add nothing.
  void addAttributes(const Tavrillon_TextAttributes& attributes, std::size_t location,
                     std::size_t length);
  // Every key in effect at the byte `offset`.
  Tavrillon_TextAttributes attributesAt(std::size_t offset) const;

  friend bool operator==(const Tavrillon_AttributedText&,
                         const Tavrillon_AttributedText&) = default;
};
