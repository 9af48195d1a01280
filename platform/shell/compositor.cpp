#include "platform/shell/compositor.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/views/application.h"
#include "platform/views/render.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"

namespace shell {
namespace {

bool layerAnimating(const views::Layer& layer) {
  if (layer.isHidden()) return false;
  if (layer.hasAnimations()) return true;
  for (const auto& s : layer.sublayers())
    if (layerAnimating(*s)) return true;
  return layer.mask() && layerAnimating(*layer.mask());
}

}  // namespace

const gfx::Bitmap& Compositor::render(double scale) {
  if (!(scale > 0)) scale = 1;
  std::vector<std::shared_ptr<views::Window>> windows =
      views::Application::shared().visibleWindows();
  for (const auto& w : windows) {
    w->layoutIfNeeded();
    w->layer().displayIfNeeded(scale);
  }
  bitmap_.resize(views::Screen::main().bounds().size, scale);
  bitmap_.clear(gfx::Color::black());
  cairo_t* cr = cairo_create(bitmap_.surface());
  cairo_scale(cr, scale, scale);
  for (const auto& w : windows) views::Renderer::drawLayer(cr, w->layer());
  cairo_destroy(cr);
  cairo_surface_flush(bitmap_.surface());
  return bitmap_;
}

bool Compositor::animationsRunning() {
  for (const auto& w : views::Application::shared().visibleWindows())
    if (layerAnimating(w->layer())) return true;
  return false;
}

namespace {

void putU32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                   static_cast<uInt>(out.size() - start));
  putU32(out, static_cast<std::uint32_t>(crc));
}

// One band of rows as raw deflate data that the next band's data can follow: every band but the
// last ends on a full flush (byte-aligned, dictionary reset), the last with the final block. The
// buffer keeps its size between calls; `used` is how much of it holds the data.
bool deflateBand(const unsigned char* data, std::size_t size, bool last,
                 std::vector<unsigned char>& out, std::size_t& used) {
  z_stream z{};
  // Level 1 without row filters: screens are mostly flat colour, which the fastest deflate
  // already packs well; filtering would cost more time than it saves bytes.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(size)) + 16;
  if (out.size() < bound) out.resize(bound);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  bool ok = last ? rc == Z_STREAM_END : rc == Z_OK;
  used = out.size() - z.avail_out;
  deflateEnd(&z);
  return ok && z.avail_in == 0;
}

// What one screenshot after another reuses: the rows as PNG wants them, each band's compressed
// data and the helper threads that convert and compress the bands side by side. A script takes
// many screenshots, and fresh pages for megabytes of rows and a thread started per band cost
// more than the compression itself.
class ScreenshotWorkshop {
 public:
  static ScreenshotWorkshop& shared() {
    static ScreenshotWorkshop workshop;
    return workshop;
  }

  ~ScreenshotWorkshop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }

  // One screenshot at a time; the caller holds this while it uses the buffers.
  std::mutex& inUse() { return inUse_; }
  std::vector<unsigned char> raw;
  std::vector<std::vector<unsigned char>> packed;

  // Runs work(0) ... work(bands - 1), on the caller and the helpers, and returns when all ran.
  void run(int bands, const std::function<void(int)>& work) {
    {
      std::lock_guard lock(mutex_);
      while (static_cast<int>(helpers_.size()) < bands - 1) {
        helpers_.emplace_back([this] { helperLoop(); });
      }
      work_ = &work;
      bands_ = bands;
      next_ = 0;
      unfinished_ = bands;
    }
    wake_.notify_all();
    workOnBands();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return unfinished_ == 0; });
    work_ = nullptr;
  }

 private:
  ScreenshotWorkshop() = default;

  // Takes bands until none is left.
  void workOnBands() {
    std::unique_lock lock(mutex_);
    while (work_ && next_ < bands_) {
      const int band = next_++;
      const std::function<void(int)>& work = *work_;
      lock.unlock();
      work(band);
      lock.lock();
      if (--unfinished_ == 0) done_.notify_all();
    }
  }

  void helperLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || (work_ && next_ < bands_); });
      if (stopping_) return;
      lock.unlock();
      workOnBands();
      lock.lock();
    }
  }

  std::mutex inUse_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> helpers_;
  const std::function<void(int)>* work_ = nullptr;
  int bands_ = 0;
  int next_ = 0;
  int unfinished_ = 0;
  bool stopping_ = false;
};

}  // namespace

bool writeScreenshot(const gfx::Bitmap& bitmap, const std::string& path) {
  cairo_surface_t* surface = bitmap.surface();
  if (surface == nullptr) return false;
  const int w = bitmap.pixelWidth();
  const int h = bitmap.pixelHeight();
  if (w <= 0 || h <= 0) return false;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);

  // Scanlines as PNG wants them: a filter byte (none), then RGB. Cairo's pixels are
  // native-endian 32-bit ARGB; the screen is composed over black, so they are opaque and need
  // no un-premultiplying.
  ScreenshotWorkshop& workshop = ScreenshotWorkshop::shared();
  std::lock_guard inUse(workshop.inUse());
  const std::size_t line = 1 + static_cast<std::size_t>(w) * 3;
  std::vector<unsigned char>& raw = workshop.raw;
  if (raw.size() < line * static_cast<std::size_t>(h))
    raw.resize(line * static_cast<std::size_t>(h));
  auto convert = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(
          pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
      unsigned char* out = raw.data() + static_cast<std::size_t>(y) * line;
      *out++ = 0;
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = src[x];
        *out++ = static_cast<unsigned char>(p >> 16);
        *out++ = static_cast<unsigned char>(p >> 8);
        *out++ = static_cast<unsigned char>(p);
      }
    }
  };

  // Bands of rows are converted and compressed side by side; their streams join into one.
  int bands = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  bands = std::max(1, std::min(bands, h / 64));
  std::vector<std::vector<unsigned char>>& packed = workshop.packed;
  if (packed.size() < static_cast<std::size_t>(bands))
    packed.resize(static_cast<std::size_t>(bands));
  std::vector<std::size_t> used(static_cast<std::size_t>(bands));
  std::vector<uLong> sums(static_cast<std::size_t>(bands));
  std::vector<char> ok(static_cast<std::size_t>(bands), 0);
  workshop.run(bands, [&](int band) {
    int y0 = h * band / bands, y1 = h * (band + 1) / bands;
    convert(y0, y1);
    const unsigned char* start = raw.data() + static_cast<std::size_t>(y0) * line;
    std::size_t size = static_cast<std::size_t>(y1 - y0) * line;
    auto i = static_cast<std::size_t>(band);
    sums[i] = adler32(1, start, static_cast<uInt>(size));
    ok[i] = deflateBand(start, size, band == bands - 1, packed[i], used[i]) ? 1 : 0;
  });
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return false;

  std::string stream;
  stream += '\x78';  // deflate, 32 KB window
  stream += '\x01';  // fastest compression, no dictionary (0x7801 is a multiple of 31)
  uLong sum = sums[0];
  for (std::size_t i = 0; i < static_cast<std::size_t>(bands); ++i) {
    stream.append(reinterpret_cast<const char*>(packed[i].data()), used[i]);
    if (i > 0) {
      int y0 = h * static_cast<int>(i) / bands, y1 = h * static_cast<int>(i + 1) / bands;
      sum = adler32_combine(sum, sums[i],
                            static_cast<z_off_t>(static_cast<std::size_t>(y1 - y0) * line));
    }
  }
  putU32(stream, static_cast<std::uint32_t>(sum));

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putU32(header, static_cast<std::uint32_t>(w));
  putU32(header, static_cast<std::uint32_t>(h));
  header += '\x08';        // 8 bits a sample
  header += '\x02';        // RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", stream);
  putChunk(png, "IEND", std::string());

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size()) return false;
  return std::fflush(file.get()) == 0;
}

}  // namespace shell
