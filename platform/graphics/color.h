#pragma once

#include <string>

namespace gfx {

// A straight (not premultiplied) RGBA colour with components in 0..1.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;

  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1)
      : r(red), g(green), b(blue), a(alpha) {}

  // Components in 0..255; alpha in 0..1.
  static constexpr Color rgb255(double red, double green, double blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  // The phone's grey of a white level: 0 black, 1 white.
  static constexpr Color white(double w, double alpha = 1) { return {w, w, w, alpha}; }

  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color gray() { return {0.5, 0.5, 0.5, 1}; }
  static constexpr Color lightGray() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static constexpr Color darkGray() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color systemRed() { return rgb255(255, 59, 48); }
  static constexpr Color systemGreen() { return rgb255(52, 199, 89); }
  static constexpr Color systemBlue() { return rgb255(0, 122, 255); }
  static constexpr Color systemGray() { return rgb255(142, 142, 147); }

  friend constexpr bool operator==(const Color&, const Color&) = default;

  constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  constexpr bool isClear() const { return a <= 0; }
  // Component-wise interpolation, for animations.
  static constexpr Color lerp(const Color& from, const Color& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
  }
  // "rgba(255,59,48,1.00)", for descriptions and test messages.
  std::string describe() const;
};

}  // namespace gfx
