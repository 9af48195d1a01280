// The colour-means CSV reader on any bytes: it reads a table or refuses it with a reason, and
// whatever it reads plays as a recording (rows in increasing time, each a frame).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "frames/recorded_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  const auto rows = frames::readColourMeansCsv(in, error);
  if (!rows) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (rows->empty()) std::abort();
  for (std::size_t i = 1; i < rows->size(); ++i) {
    if (!((*rows)[i].time > (*rows)[i - 1].time)) std::abort();
  }
  // The first and last rows as frames: the means of any row make a frame.
  (void)frames::frameForRow(rows->front());
  (void)frames::frameForRow(rows->back());
  return 0;
}
