// The bounded JSON reader every outside document goes through: it must never crash or recurse
// without bound, and whatever it accepts must print and read back within the same limit.

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/core/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const core::JsonReading reading = core::readJson(fuzz_support::text(data, size));
  if (!reading.value) {
    if (reading.failure == core::JsonReading::Failure::kNone) std::abort();
    return 0;
  }
  for (int indent : {-1, 2}) {
    const core::JsonReading again = core::readJson(core::dumpJson(*reading.value, indent));
    if (!again.value) std::abort();
  }
  return 0;
}
