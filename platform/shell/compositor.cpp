#include "platform/shell/compositor.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/graphics/pixel_heap.h"
#include "platform/shell/row_deflater.h"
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
  gfx::PixelHeap::adviseGrowth();
  std::vector<std::shared_ptr<views::Window>> windows =
      views::Application::shared().visibleWindows();
  for (const auto& w : windows) {
    w->layoutIfNeeded();
    w->layer().displayIfNeeded(scale);
  }
  std::vector<const views::Layer*> roots;
  roots.reserve(windows.size());
  for (const auto& w : windows) roots.push_back(&w->layer());
  if (bitmap_.resize(views::Screen::main().bounds().size, scale)) kept_ = false;
  cairo_t* cr = cairo_create(bitmap_.surface());
  cairo_scale(cr, scale, scale);
  const views::Layer* cover = views::Renderer::opaqueCover(cr, roots);
  if (kept_ && keptScale_ == scale && roots == keptRoots_ &&
      keptChangeCount_ == views::Layer::changeCount() &&
      !views::Renderer::changesByItself(roots, cover)) {
    cairo_destroy(cr);
    return bitmap_;
  }
  if (cover == nullptr) bitmap_.clear(gfx::Color::black());
  views::Renderer::drawLayers(cr, roots, cover, &keptContent_);
  cairo_destroy(cr);
  cairo_surface_flush(bitmap_.surface());
  // Drawing makes presentation copies of animated layers, which counts as a change; the count
  // after drawing is the one this frame shows.
  kept_ = true;
  keptScale_ = scale;
  keptRoots_ = std::move(roots);
  keptChangeCount_ = views::Layer::changeCount();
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

// What one screenshot after another reuses: the rows as PNG wants them, each band's encoder with
// its compressed data, and the helper threads that convert and compress the bands side by side. A
// script takes many screenshots, and fresh pages for megabytes of rows and a thread started per
// band cost more than the compression itself.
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
  // The rows, left uncleared: every byte is written before it is read, and clearing 9 MB of fresh
  // memory is thousands of page faults.
  unsigned char* rows(std::size_t bytes) {
    if (bytes > rowsSize_) {
      rows_ = std::make_unique_for_overwrite<unsigned char[]>(bytes);
      rowsSize_ = bytes;
    }
    return rows_.get();
  }
  std::vector<std::unique_ptr<RowDeflater>> packers;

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

  std::unique_ptr<unsigned char[]> rows_;
  std::size_t rowsSize_ = 0;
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

// The processors this process may run on, which under taskset or a container's limit can be
// fewer than the machine has: more bands than those only adds hand-overs between threads.
int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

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
  unsigned char* raw = workshop.rows(line * static_cast<std::size_t>(h));
  auto convert = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const auto* src = reinterpret_cast<const std::uint32_t*>(
          pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
      unsigned char* out = raw + static_cast<std::size_t>(y) * line;
      // Most rows of a screen are like the one above: copying is cheaper than converting.
      if (y > y0 &&
          std::memcmp(src,
                      pixels + static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(stride),
                      static_cast<std::size_t>(w) * 4) == 0) {
        std::memcpy(out, out - line, line);
        continue;
      }
      *out++ = 0;
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = src[x];
        *out++ = static_cast<unsigned char>(p >> 16);
        *out++ = static_cast<unsigned char>(p >> 8);
        *out++ = static_cast<unsigned char>(p);
      }
    }
  };

  // Bands of rows are converted side by side, then compressed side by side (a band's data may
  // refer to the rows above it, so all rows are converted first); their streams join into one.
  int bands = std::clamp(usableProcessors(), 1, 8);
  bands = std::max(1, std::min(bands, h / 64));
  std::vector<std::unique_ptr<RowDeflater>>& packers = workshop.packers;
  while (packers.size() < static_cast<std::size_t>(bands))
    packers.push_back(std::make_unique<RowDeflater>());
  auto rowsOf = [&](std::size_t band) {
    const int y0 = h * static_cast<int>(band) / bands;
    const int y1 = h * static_cast<int>(band + 1) / bands;
    return std::pair{y0, y1};
  };
  workshop.run(bands, [&](int band) {
    const auto [y0, y1] = rowsOf(static_cast<std::size_t>(band));
    convert(y0, y1);
  });
  workshop.run(bands, [&](int band) {
    const auto [y0, y1] = rowsOf(static_cast<std::size_t>(band));
    packers[static_cast<std::size_t>(band)]->encode(raw, static_cast<std::size_t>(y0) * line,
                                                    static_cast<std::size_t>(y1) * line, line, 3,
                                                    band == bands - 1);
  });

  // The zlib stream round the bands' data: its header, and the checksum of all the rows.
  const std::string head("\x78\x01", 2);  // deflate, 32 KB window, fastest (a multiple of 31)
  uLong sum = packers[0]->adler();
  std::size_t deflated = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(bands); ++i) {
    deflated += packers[i]->size();
    if (i > 0) {
      const auto [y0, y1] = rowsOf(i);
      sum = adler32_combine(sum, packers[i]->adler(),
                            static_cast<z_off_t>(static_cast<std::size_t>(y1 - y0) * line));
    }
  }
  std::string tail;
  putU32(tail, static_cast<std::uint32_t>(sum));

  std::string header;
  putU32(header, static_cast<std::uint32_t>(w));
  putU32(header, static_cast<std::uint32_t>(h));
  header += '\x08';        // 8 bits a sample
  header += '\x02';        // RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  std::string start("\x89PNG\r\n\x1a\n", 8);
  putChunk(start, "IHDR", header);
  // The image data chunk is written in place from the bands' buffers, its checksum taken as it
  // goes, rather than gathered into one more copy of it.
  putU32(start, static_cast<std::uint32_t>(head.size() + deflated + tail.size()));
  start += "IDAT";
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
  for (std::size_t i = 0; i < static_cast<std::size_t>(bands); ++i)
    crc = crc32(crc, packers[i]->data(), static_cast<uInt>(packers[i]->size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
  putU32(tail, static_cast<std::uint32_t>(crc));
  std::string end;
  putChunk(end, "IEND", std::string());

  // Written beside the file under a name of this process and renamed over it: a program looking
  // at the same picture meanwhile (another run writing the same screenshot) sees the old file or
  // the new one whole, never one cut short.
  static std::atomic<unsigned> serial{0};
  const std::string temporary =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(temporary.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  auto put = [&](const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file.get()) == size;
  };
  bool written = put(start.data(), start.size()) && put(head.data(), head.size());
  for (std::size_t i = 0; written && i < static_cast<std::size_t>(bands); ++i)
    written = put(packers[i]->data(), packers[i]->size());
  written = written && put(tail.data(), tail.size()) && put(end.data(), end.size());
  written = std::fclose(file.release()) == 0 && written;
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, path, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace shell
