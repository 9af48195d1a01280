#pragma once

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace views {

using gfx::AffineTransform;
using gfx::Color;
using gfx::EdgeInsets;
using gfx::Font;
using gfx::FontWeight;
using gfx::Image;
using gfx::ImageRef;
using gfx::Path;
using gfx::Point;
using gfx::Rect;
using gfx::Size;

}  // namespace views
