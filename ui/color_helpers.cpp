#include "ui/color_helpers.h"

#include <cairo.h>

#include <cmath>

gfx::Color hexColor(std::uint64_t value, double alpha) {
  return gfx::Color::rgb255(static_cast<double>((value >> 16) & 0xFF),
                            static_cast<double>((value >> 8) & 0xFF),
                            static_cast<double>(value & 0xFF), alpha);
}

gfx::Color colorWithAlpha(const gfx::Color& color, double alpha) {
  return color.withAlpha(alpha);
}

gfx::ImageRef tintedImage(const gfx::ImageRef& image, const gfx::Color& color) {
  if (!image) return nullptr;
  const gfx::Size size = image->size();
  const double scale = image->scale() > 0 ? image->scale() : 1;
  const double pixelWidth = std::ceil(size.width * scale);
  const double pixelHeight = std::ceil(size.height * scale);
  // Cairo surfaces are limited to 32767 pixels a side.
  if (!(pixelWidth >= 1 && pixelHeight >= 1 && pixelWidth <= 32767 && pixelHeight <= 32767)) {
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(pixelWidth), static_cast<int>(pixelHeight));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  const gfx::Rect rect{{0, 0}, size};
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_rectangle(cr, 0, 0, size.width, size.height);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  image->draw(cr, rect, 1.0);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  gfx::ImageRef result;
  if (ok) {
    cairo_surface_flush(surface);
    result = gfx::Image::fromSurface(surface, scale);
  }
  cairo_surface_destroy(surface);
  if (!result) return nullptr;
  return result->withRenderingMode(gfx::Image::RenderingMode::alwaysOriginal);
}
