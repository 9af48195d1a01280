#pragma once

#include <string>

namespace gfx {

enum class FontWeight { thin, light, regular, medium, semibold, bold, heavy, black };

// The system font (Inter, falling back per glyph to DejaVu Sans and, for emoji, to fontconfig's
// colour emoji font) at a size in points and a weight. Sizes may be fractional: screens divide
// design sizes by a scale.
class Font {
 public:
  Font() = default;
  static Font system(double pointSize, FontWeight weight = FontWeight::regular) {
    return Font(pointSize, weight);
  }
  static Font bold(double pointSize) { return Font(pointSize, FontWeight::bold); }

  double pointSize() const { return size_; }
  FontWeight weight() const { return weight_; }
  Font withSize(double pointSize) const { return Font(pointSize, weight_); }

  // Distances from the baseline: ascender above (positive), descender below (negative), as the
  // phone reports them. lineHeight = ascender - descender.
  double ascender() const;
  double descender() const;
  double lineHeight() const;
  double capHeight() const;

  // The family list handed to fontconfig. The emoji font is left to fontconfig's fallback: named
  // in the list, it would also take the digits, which it has glyphs for.
  static const char* familyList();
  std::string describe() const;

  friend bool operator==(const Font&, const Font&) = default;

 private:
  Font(double size, FontWeight weight) : size_(size), weight_(weight) {}
  double size_ = 17;
  FontWeight weight_ = FontWeight::regular;
};

}  // namespace gfx
