#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace camera {

enum class Position { unspecified = 0, back = 1, front = 2 };

enum class DeviceType { builtInWideAngleCamera, builtInUltraWideCamera, builtInTelephotoCamera };

enum class TorchMode { off = 0, on = 1, automatic = 2 };

// Four-character pixel format codes, as capture outputs name them.
enum class PixelFormat : std::uint32_t {
  bgra32 = 0x42475241,  // 'BGRA': blue, green, red, alpha bytes
};

// A span of frame rates a format can run at. Durations are the reciprocal rates in seconds.
struct FrameRateRange {
  double minFrameRate = 0;
  double maxFrameRate = 0;

  double minFrameDuration() const { return maxFrameRate > 0 ? 1.0 / maxFrameRate : 0; }
  double maxFrameDuration() const { return minFrameRate > 0 ? 1.0 / minFrameRate : 0; }
};

struct Format {
  int width = 0;
  int height = 0;
  std::vector<FrameRateRange> videoSupportedFrameRateRanges;
};

// The frame size a session delivers.
enum class SessionPreset { cif352x288, vga640x480, hd1280x720 };

struct FrameSize {
  int width = 0;
  int height = 0;
};

FrameSize frameSizeOf(SessionPreset preset);

std::string_view nameOf(Position position);
std::string_view nameOf(DeviceType type);

}  // namespace camera
