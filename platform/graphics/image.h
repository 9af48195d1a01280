#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

namespace gfx {

class Image;
using ImageRef = std::shared_ptr<const Image>;

// An immutable bitmap (PNG) or vector (SVG) image. Its size is in points: pixels divided by the
// scale for bitmaps ("icon@2x.png" has scale 2), the document's size for SVG.
class Image : public std::enable_shared_from_this<Image> {
 public:
  enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

  // nullptr when the file is missing or unreadable.
  static ImageRef fromFile(const std::string& path);
  static ImageRef fromPNGData(const std::string& bytes, double scale = 1);
  static ImageRef fromSVGData(const std::string& text);
  // An image of the asset catalogue by name ("nav_back" finds nav_back.svg, nav_back@2x.png,
  // nav_back.png, in that order, anywhere under the asset directories). Loaded images are kept.
  static ImageRef named(const std::string& name);
  // A solid image, 1 x 1 point unless told.
  static ImageRef withColor(const Color& color, Size size = {1, 1});
  // A copy of a Cairo surface (ARGB32) at a scale.
  static ImageRef fromSurface(cairo_surface_t* surface, double scale);
  // A bitmap of `pixelWidth` x `pixelHeight` at a scale whose pixels `paint` draws into a fresh
  // (transparent) ARGB32 surface the first time anything needs them: an image that is replaced
  // before it is ever drawn, as most frames of an animation nobody looks at are, costs nothing.
  // Null for an empty or oversized bitmap.
  static ImageRef deferred(int pixelWidth, int pixelHeight, double scale,
                           std::function<void(cairo_surface_t*)> paint);

  // Where named() looks; the first directory wins. Without any, the main bundle's assets folder.
  // Setting (even to the same list) forgets what was indexed and loaded.
  static void setAssetDirectories(std::vector<std::string> directories);

  Size size() const { return size_; }
  double scale() const { return scale_; }
  bool isVector() const { return svg_ != nullptr; }
  RenderingMode renderingMode() const { return mode_; }

  // A copy drawn as `color` wherever the image has ink (destination-in).
  ImageRef withTintColor(const Color& color) const;
  ImageRef withRenderingMode(RenderingMode mode) const;
  std::optional<Color> tintColor() const { return tint_; }

  // Draws the whole image stretched over `rect` in the context's user space. A template image
  // drawn with `templateColor` set is painted in that colour.
  void draw(cairo_t* cr, const Rect& rect, double alpha = 1,
            std::optional<Color> templateColor = std::nullopt) const;

  ~Image();

  struct PassKey {};
  explicit Image(PassKey) {}

 private:
  cairo_surface_t* rasterFor(cairo_t* cr, const Rect& rect) const;
  // The bitmap, painted first if it was deferred.
  cairo_surface_t* bitmap() const;

  mutable cairo_surface_t* bitmap_ = nullptr;  // owned
  mutable std::function<void(cairo_surface_t*)> paint_;
  int deferredWidth_ = 0, deferredHeight_ = 0;
  std::shared_ptr<struct SvgDocument> svg_;
  Size size_;
  double scale_ = 1;
  RenderingMode mode_ = RenderingMode::automatic;
  std::optional<Color> tint_;
  // SVGs are rasterised once per device size and kept.
  mutable cairo_surface_t* raster_ = nullptr;
  mutable int rasterW_ = 0, rasterH_ = 0;
};

}  // namespace gfx
