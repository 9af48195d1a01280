#include "platform/graphics/attributed_string.h"

#include <algorithm>
#include <utility>

namespace gfx {
namespace {

void merge(TextAttributes& into, const TextAttributes& from) {
  if (from.font) into.font = from.font;
  if (from.foregroundColor) into.foregroundColor = from.foregroundColor;
  if (from.backgroundColor) into.backgroundColor = from.backgroundColor;
  if (from.underline) into.underline = true;
  if (from.kern) into.kern = from.kern;
}

}  // namespace

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)) {
  if (!text_.empty()) runs_.push_back({0, text_.size(), std::move(attributes)});
}

AttributedString& AttributedString::append(const std::string& text,
                                           const TextAttributes& attributes) {
  if (text.empty()) return *this;
  runs_.push_back({text_.size(), text.size(), attributes});
  text_ += text;
  return *this;
}

AttributedString& AttributedString::append(const AttributedString& other) {
  std::size_t base = text_.size();
  text_ += other.text_;
  for (Run r : other.runs_) {
    r.start += base;
    runs_.push_back(std::move(r));
  }
  return *this;
}

void AttributedString::addAttributes(std::size_t start, std::size_t length,
                                     const TextAttributes& attributes) {
  if (start >= text_.size() || length == 0) return;
  std::size_t end = std::min(text_.size(), start + length);
  // Rebuild the run list over byte boundaries: split runs at start and end, fill gaps.
  std::vector<Run> out;
  std::size_t pos = 0;
  auto emitGap = [&](std::size_t from, std::size_t to) {
    if (to > from) out.push_back({from, to - from, {}});
  };
  std::vector<Run> full;
  for (const Run& r : runs_) {
    emitGap(pos, r.start);
    out.push_back(r);
    pos = r.start + r.length;
  }
  emitGap(pos, text_.size());
  for (const Run& r : out) {
    std::size_t r0 = r.start, r1 = r.start + r.length;
    std::size_t cuts[4] = {r0, std::clamp(start, r0, r1), std::clamp(end, r0, r1), r1};
    for (int k = 0; k < 3; ++k) {
      if (cuts[k + 1] <= cuts[k]) continue;
      Run piece{cuts[k], cuts[k + 1] - cuts[k], r.attributes};
      if (cuts[k] >= start && cuts[k + 1] <= end) merge(piece.attributes, attributes);
      full.push_back(std::move(piece));
    }
  }
  runs_ = std::move(full);
}

}  // namespace gfx
