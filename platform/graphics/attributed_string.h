#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace gfx {

enum class TextAlignment { natural, left, center, right, justified };

// How text that does not fit is broken or cut, as on the phone.
enum class LineBreakMode {
  byWordWrapping,
  byCharWrapping,
  byClipping,
  byTruncatingHead,
  byTruncatingTail,
  byTruncatingMiddle,
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::natural;
  LineBreakMode lineBreakMode = LineBreakMode::byWordWrapping;
  double lineSpacing = 0;  // extra points between lines
  friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Attributes of a run; unset ones fall back to the string's defaults (the label's font and
// colour, no background).
struct TextAttributes {
  std::optional<Font> font = std::nullopt;
  std::optional<Color> foregroundColor = std::nullopt;
  std::optional<Color> backgroundColor = std::nullopt;
  bool underline = false;
  std::optional<double> kern = std::nullopt;
  friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// UTF-8 text with attribute runs. Ranges are byte offsets into the UTF-8 text (a search with
// std::string::find gives them directly).
class AttributedString {
 public:
  struct Run {
    std::size_t start = 0;
    std::size_t length = 0;
    TextAttributes attributes;
    friend bool operator==(const Run&, const Run&) = default;
  };

  AttributedString() = default;
  explicit AttributedString(std::string text, TextAttributes attributes = {});

  const std::string& string() const { return text_; }
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  // Appends text carrying its own attributes.
  AttributedString& append(const std::string& text, const TextAttributes& attributes = {});
  AttributedString& append(const AttributedString& other);
  // Sets the listed attributes over a range, leaving the others of each run as they were.
  void addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes);

  const std::vector<Run>& runs() const { return runs_; }
  const ParagraphStyle& paragraphStyle() const { return paragraph_; }
  void setParagraphStyle(const ParagraphStyle& style) { paragraph_ = style; }

  friend bool operator==(const AttributedString&, const AttributedString&) = default;

 private:
  std::string text_;
  std::vector<Run> runs_;  // sorted, non-overlapping; gaps carry no attributes
  ParagraphStyle paragraph_;
};

}  // namespace gfx
