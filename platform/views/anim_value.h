#pragma once

#include <optional>
#include <variant>

#include "platform/views/types.h"

namespace views {

// A value an animation moves: a number, a point, a size, a rectangle, a colour, a transform or
// a path.
using AnimValue = std::variant<double, Point, Size, Rect, Color, AffineTransform, Path>;

// Between two values of one kind at a fraction t (which may leave 0..1 for springs). Paths
// interpolate point by point when both have the same elements, else jump at the middle;
// transforms through scale, rotation and translation.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);
// from + by, for `by` animations and additive ones; nullopt for kinds that do not add.
std::optional<AnimValue> addValues(const AnimValue& a, const AnimValue& b);
std::optional<AnimValue> subtractValues(const AnimValue& a, const AnimValue& b);

// An affine transform's parts, without shear.
struct TransformParts {
  double scaleX = 1, scaleY = 1, rotation = 0, tx = 0, ty = 0;
};
TransformParts decompose(const AffineTransform& t);
AffineTransform compose(const TransformParts& p);

}  // namespace views
