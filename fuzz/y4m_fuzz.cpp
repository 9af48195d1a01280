// The YUV4MPEG2 reader on any bytes, written to a file as it reads from one: it opens or refuses
// with a reason, and every frame it gives is whole, at its size and later than the one before.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frames/recorded_input.h"

namespace {

const std::string& inputPath() {
  static const std::string path = [] {
    const char* home = std::getenv("TAVRILLON_HOME");
    return std::string(home && *home ? home : "/tmp") + "/y4m-fuzz-" +
           std::to_string(static_cast<long>(getpid())) + ".y4m";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  auto reader = frames::Y4MReader::open(inputPath(), error);
  if (!reader) {
    if (error.empty()) std::abort();
    return 0;
  }
  double previous = -1;
  while (auto frame = reader->nextFrame(error)) {
    if (frame->width != reader->width() || frame->height != reader->height()) std::abort();
    if (frame->pixels.size() != frame->bytesPerRow * static_cast<std::size_t>(frame->height))
      std::abort();
    if (!(frame->presentationTime > previous)) std::abort();
    previous = frame->presentationTime;
  }
  return 0;
}
