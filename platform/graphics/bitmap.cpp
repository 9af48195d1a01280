#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace gfx {
namespace {

struct Mapping {
  void* data;
  std::size_t size;
};

const cairo_user_data_key_t kMappingKey{};

// Large bitmaps (a screen at 3x is 12.6 MB) get memory of their own, on huge pages where the
// system grants them: their first touch then takes a few page faults instead of thousands, which
// on a virtual machine is most of the first drawing of a screen.
cairo_surface_t* makeSurface(int w, int h) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
  if (stride <= 0 || size < kHugePage) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const std::size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  madvise(data, mapped, MADV_HUGEPAGE);  // advice only: without huge pages it still works
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                                 CAIRO_FORMAT_ARGB32, w, h, stride);
  auto* mapping = new Mapping{data, mapped};
  const auto release = [](void* p) {
    auto* m = static_cast<Mapping*>(p);
    munmap(m->data, m->size);
    delete m;
  };
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, release) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    release(mapping);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  return surface;
}

}  // namespace

Bitmap::~Bitmap() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

Bitmap::Bitmap(Bitmap&& o) noexcept
    : surface_(std::exchange(o.surface_, nullptr)),
      size_(o.size_),
      scale_(o.scale_),
      pw_(o.pw_),
      ph_(o.ph_) {}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
  if (this != &o) {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = std::exchange(o.surface_, nullptr);
    size_ = o.size_;
    scale_ = o.scale_;
    pw_ = o.pw_;
    ph_ = o.ph_;
  }
  return *this;
}

bool Bitmap::resize(Size points, double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  double fw = std::ceil(std::max(0.0, points.width) * scale - 1e-6);
  double fh = std::ceil(std::max(0.0, points.height) * scale - 1e-6);
  int w = static_cast<int>(std::clamp(fw, 1.0, 16384.0));
  int h = static_cast<int>(std::clamp(fh, 1.0, 16384.0));
  size_ = points;
  scale_ = scale;
  if (surface_ != nullptr && w == pw_ && h == ph_) return false;
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  surface_ = makeSurface(w, h);
  pw_ = w;
  ph_ = h;
  return true;
}

void Bitmap::clear(const Color& c) {
  if (surface_ == nullptr) return;
  cairo_t* cr = cairo_create(surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_paint(cr);
  cairo_destroy(cr);
}

Color Bitmap::pixelAt(int x, int y) const {
  if (surface_ == nullptr || x < 0 || y < 0 || x >= pw_ || y >= ph_) return Color::clear();
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  std::uint32_t px;
  std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&px));
  double a = ((px >> 24) & 0xff) / 255.0;
  if (a == 0) return Color::clear();
  double r = ((px >> 16) & 0xff) / 255.0, g = ((px >> 8) & 0xff) / 255.0, b = (px & 0xff) / 255.0;
  return {std::min(1.0, r / a), std::min(1.0, g / a), std::min(1.0, b / a), a};
}

Color Bitmap::colorAt(Point p) const {
  return pixelAt(static_cast<int>(std::floor(p.x * scale_)),
                 static_cast<int>(std::floor(p.y * scale_)));
}

bool Bitmap::writePNG(const std::string& path) const {
  if (surface_ == nullptr) return false;
  cairo_surface_flush(surface_);
  // Written beside the file under a name of this process and renamed over it, so that a reader
  // (another program looking at the same picture) never sees a half-written file.
  static std::atomic<unsigned> serial{0};
  const std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  std::error_code ec;
  if (cairo_surface_write_to_png(surface_, temporary.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

void blurAlpha(cairo_surface_t* s, double radiusPixels) {
  if (radiusPixels < 0.5) return;
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // The phone's shadow radius behaves as the Gaussian's sigma; three box passes of width w have
  // variance 3 (w^2 - 1) / 12, so w = sqrt(4 sigma^2 + 1).
  double sigma = radiusPixels;
  int box = std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1))));
  int half = box / 2;
  std::vector<unsigned char> line(std::max(w, h));
  auto pass = [&](unsigned char* base, int count, int step) {
    // Running box sum with edges treated as empty.
    int sum = 0;
    int len = 2 * half + 1;
    for (int i = 0; i < count; ++i) line[i] = base[i * step];
    for (int i = -half; i <= half; ++i)
      if (i >= 0 && i < count) sum += line[i];
    for (int i = 0; i < count; ++i) {
      base[i * step] = static_cast<unsigned char>(sum / len);
      int add = i + half + 1, sub = i - half;
      if (add < count) sum += line[add];
      if (sub >= 0) sum -= line[sub];
    }
  };
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
    for (int x = 0; x < w; ++x) pass(data + x, h, stride);
  }
  cairo_surface_mark_dirty(s);
}

}  // namespace gfx
