#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "frames/video_frame.h"
#include "platform/camera/types.h"

namespace camera {

// Scales a BGRA image to `size` the way a session preset does: the centre part of the source
// with the target's aspect ratio, each target pixel taken from the nearest source pixel. An
// image that already has the size is copied unchanged.
frames::VideoFrame scaledToFill(const frames::VideoFrame& source, FrameSize size);

// Packed 4:2:2 (Y0 U Y1 V) to BGRA, BT.601 limited range as cameras send it. Nothing when the
// buffer is shorter than its rows.
std::optional<frames::VideoFrame> bgraFromYuyv(const std::uint8_t* data, std::size_t length,
                                               int width, int height, std::size_t bytesPerLine);

// A JPEG image (one MJPEG frame) to BGRA. Nothing, with a reason, when it does not decode.
std::optional<frames::VideoFrame> bgraFromJpeg(const std::uint8_t* data, std::size_t length,
                                               std::string* error = nullptr);

}  // namespace camera
