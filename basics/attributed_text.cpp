/*
 * Keeps styling as a list of byte ranges beside the text, never splitting or merging them when
 * they overlap. Overlaps are settled only on reading, by merging the covering runs in list order.
 */
#include "basics/attributed_text.h"

#include <algorithm>
#include <utility>

Tavrillon_AttributedText Tavrillon_AttributedText::plain(std::string text) {
  return Tavrillon_AttributedText{std::move(text), {}};
}

Tavrillon_AttributedText Tavrillon_AttributedText::styled(std::string text,
                                                          Tavrillon_TextAttributes attributes) {
  // An empty text ends up with no run, since addAttributes refuses a location at or past the end.
  Tavrillon_AttributedText result = plain(std::move(text));
  result.addAttributes(attributes, 0, result.text.size());
  return result;
}

// Runs shift by the old text length: after a 4-byte text, a run at 0 lands at 4. `other` must be a
// different object, because its runs are iterated while this list grows.
void Tavrillon_AttributedText::append(const Tavrillon_AttributedText& other) {
  const std::size_t offset = text.size();
  text += other.text;
  for (const auto& run : other.runs) {
    runs.push_back(Tavrillon_AttributedRun{run.location + offset, run.length, run.attributes});
  }
}

void Tavrillon_AttributedText::addAttributes(const Tavrillon_TextAttributes& attributes,
                                             std::size_t location, std::size_t length) {
  if (location >= text.size() || !attributes.is_object() || attributes.empty()) return;
  // Subtracting instead of adding location and length avoids overflow: in 10 bytes, location 7
  // with length 50 is cut to 3.
  length = std::min(length, text.size() - location);
  if (length == 0) return;
  runs.push_back(Tavrillon_AttributedRun{location, length, attributes});
}

Tavrillon_TextAttributes Tavrillon_AttributedText::attributesAt(std::size_t offset) const {
  Tavrillon_TextAttributes merged = Tavrillon_TextAttributes::object();
  for (const auto& run : runs) {
    if (offset >= run.location && offset - run.location < run.length) {
      merged.update(run.attributes);
    }
  }
  return merged;
}
