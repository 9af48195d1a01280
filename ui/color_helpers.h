#pragma once

#include <cstdint>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// A colour written as 0xRRGGBB; bits above the low 24 are ignored.
gfx::Color hexColor(std::uint64_t value, double alpha = 1.0);

// The colour's red, green and blue with `alpha` in place of its own.
gfx::Color colorWithAlpha(const gfx::Color& color, double alpha);

// A new bitmap of the image's size and scale painted in `color` wherever the image has ink, with
// the image's transparency; drawn as it is by every view (never re-tinted). nullptr when there is
// no image or no bitmap can be made for it.
gfx::ImageRef tintedImage(const gfx::ImageRef& image, const gfx::Color& color);
