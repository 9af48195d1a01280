#pragma once

#include <memory>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/views/layer.h"

// A straight line or a dot of the drawings.
std::shared_ptr<views::Layer> chartLine(gfx::Point from, gfx::Point to, const gfx::Color& color,
                                        double width);
std::shared_ptr<views::Layer> chartDot(gfx::Point centre, double diameter, const gfx::Color& fill,
                                       double outline);
