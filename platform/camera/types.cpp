#include "platform/camera/types.h"

namespace camera {

FrameSize frameSizeOf(SessionPreset preset) {
  switch (preset) {
    case SessionPreset::cif352x288:
      return {352, 288};
    case SessionPreset::vga640x480:
      return {640, 480};
    case SessionPreset::hd1280x720:
      return {1280, 720};
  }
  return {352, 288};
}

std::string_view nameOf(Position position) {
  switch (position) {
    case Position::back:
      return "back";
    case Position::front:
      return "front";
    case Position::unspecified:
      break;
  }
  return "unspecified";
}

std::string_view nameOf(DeviceType type) {
  switch (type) {
    case DeviceType::builtInWideAngleCamera:
      return "wide-angle";
    case DeviceType::builtInUltraWideCamera:
      return "ultra-wide";
    case DeviceType::builtInTelephotoCamera:
      return "telephoto";
  }
  return "wide-angle";
}

}  // namespace camera
