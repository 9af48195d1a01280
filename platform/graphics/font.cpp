#include "platform/graphics/font.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/graphics/text_engine.h"

namespace gfx {
namespace {

PangoWeight pangoWeight(FontWeight w) {
  switch (w) {
    case FontWeight::thin:
      return PANGO_WEIGHT_THIN;
    case FontWeight::light:
      return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
      return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
      return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
      return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black:
      return PANGO_WEIGHT_HEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

const char* weightName(FontWeight w) {
  switch (w) {
    case FontWeight::thin:
      return "thin";
    case FontWeight::light:
      return "light";
    case FontWeight::regular:
      return "regular";
    case FontWeight::medium:
      return "medium";
    case FontWeight::semibold:
      return "semibold";
    case FontWeight::bold:
      return "bold";
    case FontWeight::heavy:
      return "heavy";
    case FontWeight::black:
      return "black";
  }
  return "regular";
}

// Fonts are keyed by size in 1/1024 point steps, fine enough for any scaled design size.
using FontKey = std::pair<long, int>;
FontKey keyOf(const Font& f) {
  return {std::lround(f.pointSize() * 1024.0), static_cast<int>(f.weight())};
}

struct FontCache {
  std::mutex mutex;
  std::map<FontKey, PangoFontDescription*> descriptions;
  std::map<FontKey, detail::FontMetrics> metrics;
};

FontCache& cache() {
  static FontCache c;
  return c;
}

}  // namespace

namespace detail {

PangoContext* pangoContext() {
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, opts);
    cairo_font_options_destroy(opts);
    pango_cairo_context_set_resolution(c, 72.0);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return ctx;
}

const PangoFontDescription* fontDescription(const Font& font) {
  FontCache& c = cache();
  std::lock_guard lock(c.mutex);
  FontKey key = keyOf(font);
  auto it = c.descriptions.find(key);
  if (it != c.descriptions.end()) return it->second;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, Font::familyList());
  pango_font_description_set_weight(d, pangoWeight(font.weight()));
  pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  c.descriptions.emplace(key, d);
  return d;
}

const FontMetrics& fontMetrics(const Font& font) {
  FontKey key = keyOf(font);
  {
    std::lock_guard lock(cache().mutex);
    auto it = cache().metrics.find(key);
    if (it != cache().metrics.end()) return it->second;
  }
  const PangoFontDescription* desc = fontDescription(font);
  FontMetrics m;
  PangoFontMetrics* pm = pango_context_get_metrics(pangoContext(), desc, nullptr);
  if (pm != nullptr) {
    m.ascender = pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE);
    m.descender = -pango_font_metrics_get_descent(pm) / double(PANGO_SCALE);
    pango_font_metrics_unref(pm);
  }
  // Cap height from the glyph "H" of the primary font.
  PangoLayout* layout = pango_layout_new(pangoContext());
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, "H", 1);
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  m.capHeight = ink.height / double(PANGO_SCALE);
  g_object_unref(layout);
  std::lock_guard lock(cache().mutex);
  return cache().metrics.emplace(key, m).first->second;
}

std::vector<std::string> familiesUsed(const std::string& text, const Font& font) {
  std::vector<std::string> out;
  PangoLayout* layout = pango_layout_new(pangoContext());
  pango_layout_set_font_description(layout, fontDescription(font));
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run == nullptr) continue;
    PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
    const char* family = pango_font_description_get_family(d);
    out.emplace_back(family != nullptr ? family : "");
    pango_font_description_free(d);
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
  g_object_unref(layout);
  return out;
}

}  // namespace detail

double Font::ascender() const {
  return detail::fontMetrics(*this).ascender;
}
double Font::descender() const {
  return detail::fontMetrics(*this).descender;
}
double Font::lineHeight() const {
  const detail::FontMetrics& m = detail::fontMetrics(*this);
  return m.ascender - m.descender;
}
double Font::capHeight() const {
  return detail::fontMetrics(*this).capHeight;
}

const char* Font::familyList() {
  return "Inter, DejaVu Sans";
}

std::string Font::describe() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "system %g %s", size_, weightName(weight_));
  return buf;
}

}  // namespace gfx
