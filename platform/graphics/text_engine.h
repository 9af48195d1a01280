#pragma once

// Internal to the graphics library: the shared Pango objects. Pango is used from the main thread
// only, like every view.

#include <pango/pango.h>

#include <string>
#include <vector>

#include "platform/graphics/font.h"

namespace gfx::detail {

// One context for measuring and drawing alike, with hinting off and glyph positions unrounded,
// so a text measures the same at every render scale.
PangoContext* pangoContext();
// Owned by a cache; valid for the life of the process.
const PangoFontDescription* fontDescription(const Font& font);

struct FontMetrics {
  double ascender = 0;
  double descender = 0;  // negative
  double capHeight = 0;
};
const FontMetrics& fontMetrics(const Font& font);

// The families fontconfig picked for each run of `text`, in order (for checking fallbacks).
std::vector<std::string> familiesUsed(const std::string& text, const Font& font);

}  // namespace gfx::detail
