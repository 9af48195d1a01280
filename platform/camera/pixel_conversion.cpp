/*
 * Turns camera images into BGRA frames with four bytes a pixel and no padding between rows.
 * bgraFromYuyv and bgraFromJpeg decode raw and compressed data at its own size, while scaledToFill
 * crops and resizes a finished frame. The decoders answer bad input with an empty optional,
 * scaledToFill with an empty frame. JPEG errors leave the library by a long jump, which dictates
 * the order of steps in bgraFromJpeg.
 */
#include "platform/camera/pixel_conversion.h"

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

namespace camera {

namespace {

// Clamping comes before the cast because converting an out-of-range double to an 8-bit integer is
// undefined.
std::uint8_t clamp8(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// Stretches video-range luma (16 to 235) and chroma (centred on 128) to full range before mixing.
// Luma 81 with cb 90 and cr 240 gives y 75.7, u -43.3 and v 127.5, hence blue 0, green 0 and red
// 254.
void writeBt601(std::uint8_t* out, int luma, int cb, int cr) {
  const double y = (luma - 16) * (255.0 / 219.0);
  const double u = (cb - 128) * (255.0 / 224.0);
  const double v = (cr - 128) * (255.0 / 224.0);
  out[0] = clamp8(y + 1.772 * u);
  out[1] = clamp8(y - 0.344136 * u - 0.714136 * v);
  out[2] = clamp8(y + 1.402 * v);
  out[3] = 255;
}

frames::VideoFrame blankBgra(int width, int height) {
  frames::VideoFrame image;
  image.width = width;
  image.height = height;
  image.bytesPerRow = static_cast<std::size_t>(width) * 4;
  image.pixels.resize(image.bytesPerRow * static_cast<std::size_t>(height));
  return image;
}

// libjpeg reports fatal errors through a callback that must not return.
struct JpegErrorManager {
  // Must stay the first member: onJpegError casts the library's pointer to it back to the whole
  // struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the decoder's error state is intact. The jump
// needs bgraFromJpeg to be still running, as its setjmp is the target.
void onJpegError(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Silences warnings, which libjpeg would print to stderr. They do not stop decoding, so data cut
// short can still give a frame.
void onJpegMessage(j_common_ptr, int) {}

}  // namespace

frames::VideoFrame scaledToFill(const frames::VideoFrame& source, FrameSize size) {
  if (!source.hasImage() || size.width <= 0 || size.height <= 0) return {};
  frames::VideoFrame out = blankBgra(size.width, size.height);
  out.presentationTime = source.presentationTime;
  out.presentationTimeValid = source.presentationTimeValid;
  // The largest centred part of the source with the target's shape.
  double cropWidth = source.width;
  // Tries the full width first: 640x480 into 1920x1080 keeps 640x360, starting 60 rows down. If
  // that is too tall, the full height is kept: 1920x1080 into 480x640 keeps 810x1080, starting at
  // column 555.
  double cropHeight = source.width * static_cast<double>(size.height) / size.width;
  if (cropHeight > source.height) {
    cropHeight = source.height;
    cropWidth = source.height * static_cast<double>(size.width) / size.height;
  }
  const double left = (source.width - cropWidth) / 2;
  const double top = (source.height - cropHeight) / 2;
  const double stepX = cropWidth / size.width;
  const double stepY = cropHeight / size.height;
  for (int y = 0; y < size.height; ++y) {
    // Takes the source pixel under the centre of the target pixel, without blending. In the
    // 640x480 case the step is 1/3, so row 0 reads row 60 and row 1079 reads row 419.
    const int sy = std::clamp(static_cast<int>(top + (y + 0.5) * stepY), 0, source.height - 1);
    const std::uint8_t* in = source.row(sy);
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < size.width; ++x) {
      const int sx = std::clamp(static_cast<int>(left + (x + 0.5) * stepX), 0, source.width - 1);
      std::copy_n(in + static_cast<std::size_t>(sx) * 4, 4, row + static_cast<std::size_t>(x) * 4);
    }
  }
  return out;
}

std::optional<frames::VideoFrame> bgraFromYuyv(const std::uint8_t* data, std::size_t length,
                                               int width, int height, std::size_t bytesPerLine) {
  if (!data || width <= 0 || height <= 0 || bytesPerLine < static_cast<std::size_t>(width) * 2 ||
      length < bytesPerLine * static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  frames::VideoFrame out = blankBgra(width, height);
  for (int y = 0; y < height; ++y) {
    // Rows are found by bytesPerLine, which may exceed width * 2 when lines are padded.
    const std::uint8_t* in = data + bytesPerLine * static_cast<std::size_t>(y);
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pair = in + static_cast<std::size_t>(x / 2) * 4;
      // Four bytes hold luma, cb, luma, cr for two pixels. Pixel 5 uses the group at byte 8 with
      // luma from its third byte, and shares cb and cr with pixel 4.
      writeBt601(row + static_cast<std::size_t>(x) * 4, pair[(x % 2) * 2], pair[1], pair[3]);
    }
  }
  return out;
}

std::optional<frames::VideoFrame> bgraFromJpeg(const std::uint8_t* data, std::size_t length,
                                               std::string* error) {
  if (!data || length == 0) {
    if (error) *error = "empty JPEG frame";
    return std::nullopt;
  }
  jpeg_decompress_struct info{};
  JpegErrorManager manager{};
  // Installed before the decoder is created, since creation can already report an error.
  // jpeg_std_error fills in the defaults, so the overrides must follow it.
  info.err = jpeg_std_error(&manager.base);
  manager.base.error_exit = onJpegError;
  manager.base.emit_message = onJpegMessage;
  // Everything the decoder touches after setjmp lives outside this frame or is plain data, so
  // the jump back leaves nothing half-built.
  static thread_local frames::VideoFrame decoded;
  decoded = {};
  // Gives zero when first passed and non-zero when onJpegError jumps back, so the calls that can
  // fail come after it.
  if (setjmp(manager.jump)) {
    if (error) *error = manager.message;
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  // Must sit between reading the header, which sets a default colour space, and starting
  // decompression, which uses it.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  decoded.width = width;
  decoded.height = height;
  decoded.bytesPerRow = static_cast<std::size_t>(width) * 4;
  decoded.pixels.resize(decoded.bytesPerRow * static_cast<std::size_t>(height));
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline itself, which both picks the row and ends the loop.
    JSAMPROW row = decoded.row(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  frames::VideoFrame out = std::move(decoded);
  decoded = {};
  return out;
}

}  // namespace camera
