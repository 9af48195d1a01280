#include "platform/graphics/image.h"

#include <librsvg/rsvg.h>

#include "platform/core/bundle.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace gfx {

struct SvgDocument {
  RsvgHandle* handle = nullptr;
  ~SvgDocument() {
    if (handle != nullptr) g_object_unref(handle);
  }
};

namespace {

// Proportions of a drawn rectangle this close to a vector picture's own count as the same.
constexpr double kSameProportions = 0.005;

struct PngReader {
  const std::string* bytes;
  std::size_t pos = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->pos + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes->data() + r->pos, length, data);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

double scaleFromName(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
  return 1;
}

struct Catalogue {
  std::mutex mutex;
  std::vector<std::string> directories;
  bool indexed = false;
  std::map<std::string, std::string> index;  // name -> best file
  std::map<std::string, ImageRef> loaded;
};

Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

int rank(const std::filesystem::path& p) {
  std::string stem = p.stem().string();
  if (p.extension() == ".svg") return 0;
  if (stem.ends_with("@2x")) return 1;
  if (stem.ends_with("@3x")) return 2;
  return 3;
}

void buildIndex(Catalogue& c) {
  c.indexed = true;
  std::vector<std::string> dirs = c.directories;
  if (dirs.empty()) dirs.push_back(core::Bundle::main().resourcePath().string());
  std::map<std::string, std::pair<int, std::string>> best;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    std::map<std::string, std::pair<int, std::string>> here;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const auto& p = it->path();
      std::string ext = p.extension().string();
      if (ext != ".png" && ext != ".svg") continue;
      std::string name = p.stem().string();
      if (name.ends_with("@2x") || name.ends_with("@3x")) name.resize(name.size() - 3);
      int r = rank(p);
      auto found = here.find(name);
      if (found == here.end() || r < found->second.first) here[name] = {r, p.string()};
    }
    for (auto& [name, entry] : here)
      if (!best.count(name)) best[name] = entry;  // earlier directories win
  }
  for (auto& [name, entry] : best) c.index[name] = entry.second;
}

}  // namespace

Image::~Image() {
  if (bitmap_ != nullptr) cairo_surface_destroy(bitmap_);
  if (raster_ != nullptr) cairo_surface_destroy(raster_);
}

ImageRef Image::fromPNGData(const std::string& bytes, double scale) {
  PngReader reader{&bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto img = std::make_shared<Image>(PassKey{});
  img->bitmap_ = s;
  img->scale_ = scale > 0 ? scale : 1;
  img->size_ = {cairo_image_surface_get_width(s) / img->scale_,
                cairo_image_surface_get_height(s) / img->scale_};
  return img;
}

ImageRef Image::fromSVGData(const std::string& text) {
  GError* error = nullptr;
  RsvgHandle* h =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &error);
  if (h == nullptr) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  auto doc = std::make_shared<SvgDocument>();
  doc->handle = h;
  gdouble w = 0, hgt = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt)) {
    gboolean hasW, hasH, hasViewBox;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
    if (hasViewBox) {
      w = vb.width;
      hgt = vb.height;
    }
  }
  if (w <= 0 || hgt <= 0) return nullptr;
  auto img = std::make_shared<Image>(PassKey{});
  img->svg_ = std::move(doc);
  img->size_ = {w, hgt};
  img->scale_ = 1;
  return img;
}

ImageRef Image::fromFile(const std::string& path) {
  std::optional<std::string> bytes = readFile(path);
  if (!bytes) return nullptr;
  if (std::filesystem::path(path).extension() == ".svg") return fromSVGData(*bytes);
  return fromPNGData(*bytes, scaleFromName(path));
}

void Image::setAssetDirectories(std::vector<std::string> directories) {
  Catalogue& c = catalogue();
  std::lock_guard lock(c.mutex);
  c.directories = std::move(directories);
  c.indexed = false;
  c.index.clear();
  c.loaded.clear();
}

ImageRef Image::named(const std::string& name) {
  Catalogue& c = catalogue();
  std::string path;
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.loaded.find(name); it != c.loaded.end()) return it->second;
    if (!c.indexed) buildIndex(c);
    auto it = c.index.find(name);
    if (it == c.index.end()) return nullptr;
    path = it->second;
  }
  ImageRef img = fromFile(path);
  std::lock_guard lock(c.mutex);
  if (img) c.loaded[name] = img;
  return img;
}

ImageRef Image::withColor(const Color& color, Size size) {
  int w = std::max(1, static_cast<int>(std::ceil(size.width)));
  int h = std::max(1, static_cast<int>(std::ceil(size.height)));
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto img = std::make_shared<Image>(PassKey{});
  img->bitmap_ = s;
  img->size_ = size;
  img->scale_ = 1;
  return img;
}

ImageRef Image::fromSurface(cairo_surface_t* surface, double scale) {
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto img = std::make_shared<Image>(PassKey{});
  img->bitmap_ = s;
  img->scale_ = scale > 0 ? scale : 1;
  img->size_ = {w / img->scale_, h / img->scale_};
  return img;
}

ImageRef Image::deferred(int pixelWidth, int pixelHeight, double scale,
                         std::function<void(cairo_surface_t*)> paint) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > 8192 || pixelHeight > 8192 || !paint)
    return nullptr;
  auto img = std::make_shared<Image>(PassKey{});
  img->paint_ = std::move(paint);
  img->deferredWidth_ = pixelWidth;
  img->deferredHeight_ = pixelHeight;
  img->scale_ = scale > 0 ? scale : 1;
  img->size_ = {pixelWidth / img->scale_, pixelHeight / img->scale_};
  return img;
}

cairo_surface_t* Image::bitmap() const {
  if (paint_) {
    bitmap_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, deferredWidth_, deferredHeight_);
    cairo_surface_flush(bitmap_);
    // Taken out first: the painter holds what it draws from, which may hold this image.
    auto paint = std::exchange(paint_, nullptr);
    paint(bitmap_);
    cairo_surface_mark_dirty(bitmap_);
  }
  return bitmap_;
}

ImageRef Image::withTintColor(const Color& color) const {
  auto img = std::make_shared<Image>(PassKey{});
  if (bitmap() != nullptr) img->bitmap_ = cairo_surface_reference(bitmap_);
  img->svg_ = svg_;
  img->size_ = size_;
  img->scale_ = scale_;
  img->tint_ = color;
  img->mode_ = RenderingMode::alwaysOriginal;
  return img;
}

ImageRef Image::withRenderingMode(RenderingMode mode) const {
  auto img = std::make_shared<Image>(PassKey{});
  if (bitmap() != nullptr) img->bitmap_ = cairo_surface_reference(bitmap_);
  img->svg_ = svg_;
  img->size_ = size_;
  img->scale_ = scale_;
  img->tint_ = tint_;
  img->mode_ = mode;
  return img;
}

cairo_surface_t* Image::rasterFor(cairo_t* cr, const Rect& rect) const {
  double dx = rect.width(), dy = rect.height();
  cairo_user_to_device_distance(cr, &dx, &dy);
  int w = std::max(1, static_cast<int>(std::ceil(std::abs(dx) - 1e-6)));
  int h = std::max(1, static_cast<int>(std::ceil(std::abs(dy) - 1e-6)));
  if (w > 8192 || h > 8192) return nullptr;
  if (raster_ != nullptr && rasterW_ == w && rasterH_ == h) return raster_;
  if (raster_ != nullptr) cairo_surface_destroy(raster_);
  raster_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  rasterW_ = w;
  rasterH_ = h;
  cairo_t* rc = cairo_create(raster_);
  RsvgRectangle viewport{0, 0, double(w), double(h)};
  // The document keeps its own proportions inside whatever viewport it gets (centred, with empty
  // bands). Drawn into other proportions it is rendered at its own size and stretched, as a bitmap
  // picture would be, so a view that stretches its picture (scale-to-fill) shows it stretched, not
  // letterboxed. (Rounding the raster to whole pixels is no change of proportions.)
  const double stretch = (std::abs(dx) / std::abs(dy)) / (size_.width / size_.height);
  if (std::abs(stretch - 1) > kSameProportions) {
    cairo_scale(rc, w / size_.width, h / size_.height);
    viewport = {0, 0, size_.width, size_.height};
  }
  GError* error = nullptr;
  rsvg_handle_render_document(svg_->handle, rc, &viewport, &error);
  if (error != nullptr) g_error_free(error);
  cairo_destroy(rc);
  return raster_;
}

void Image::draw(cairo_t* cr, const Rect& rect, double alpha,
                 std::optional<Color> templateColor) const {
  if (rect.width() == 0 || rect.height() == 0) return;
  cairo_surface_t* src = nullptr;
  double sw = 0, sh = 0;
  if (svg_ != nullptr) {
    src = rasterFor(cr, rect);
    if (src == nullptr) return;
    sw = rasterW_;
    sh = rasterH_;
  } else {
    src = bitmap();
    if (src == nullptr) return;
    sw = cairo_image_surface_get_width(src);
    sh = cairo_image_surface_get_height(src);
  }
  std::optional<Color> paint = tint_;
  if (!paint && mode_ == RenderingMode::alwaysTemplate && templateColor) paint = templateColor;
  cairo_save(cr);
  cairo_translate(cr, rect.x(), rect.y());
  cairo_scale(cr, rect.width() / sw, rect.height() / sh);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, sw, sh);
  cairo_clip(cr);
  if (paint) {
    cairo_set_source_rgba(cr, paint->r, paint->g, paint->b, paint->a * alpha);
    cairo_mask(cr, pattern);
  } else {
    cairo_set_source(cr, pattern);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

}  // namespace gfx
