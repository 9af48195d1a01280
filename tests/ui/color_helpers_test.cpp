#include "ui/color_helpers.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/graphics/bitmap.h"

namespace {

TEST(ColorHelpersTest, HexColorReadsTheLow24Bits) {
  EXPECT_EQ(hexColor(0xFF424E), gfx::Color(1.0, 66 / 255.0, 78 / 255.0, 1.0));
  EXPECT_EQ(hexColor(0x1FF424E, 0.5), gfx::Color(1.0, 66 / 255.0, 78 / 255.0, 0.5));
  EXPECT_EQ(hexColor(0xFFFFFFFF000000ull), gfx::Color(0, 0, 0, 1));
}

TEST(ColorHelpersTest, ColorWithAlphaDropsTheColoursOwnAlpha) {
  EXPECT_EQ(colorWithAlpha(gfx::Color(0.2, 0.4, 0.6, 0.3), 0.8), gfx::Color(0.2, 0.4, 0.6, 0.8));
}

// A 2 x 1 point image at scale 2: left half opaque red, right half transparent.
gfx::ImageRef halfInked() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  auto image = gfx::Image::fromSurface(s, 2);
  cairo_surface_destroy(s);
  return image;
}

TEST(ColorHelpersTest, TintedImagePaintsTheColourOnlyWhereTheImageHasInk) {
  auto tinted = tintedImage(halfInked(), gfx::Color(0, 0, 1, 1));
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->size(), gfx::Size(2, 1));
  EXPECT_EQ(tinted->scale(), 2);
  EXPECT_EQ(tinted->renderingMode(), gfx::Image::RenderingMode::alwaysOriginal);

  gfx::Bitmap bitmap({2, 1}, 2);
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_scale(cr, 2, 2);
  tinted->draw(cr, {0, 0, 2, 1}, 1.0, gfx::Color(0, 1, 0, 1));  // never re-tinted
  cairo_destroy(cr);
  cairo_surface_flush(bitmap.surface());
  EXPECT_EQ(bitmap.pixelAt(0, 0), gfx::Color(0, 0, 1, 1));
  EXPECT_EQ(bitmap.pixelAt(3, 1).a, 0);
}

TEST(ColorHelpersTest, TintedImageOfNothingIsNothing) {
  EXPECT_EQ(tintedImage(nullptr, gfx::Color::red()), nullptr);
}

}  // namespace
