/*
 * Draws bounded integers from a mutex-guarded engine; the shared one is a function-local static,
 * so its seeding from two device words runs once.
 */
#include "records/random_source.h"

namespace records {

int SeededRandomSource::uniformBelow(int bound) {
  if (bound <= 0) return 0;
  std::lock_guard lock(mutex_);
  return std::uniform_int_distribution<int>(0, bound - 1)(engine_);
}

RandomSource& RandomSource::shared() {
  static SeededRandomSource source([] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }());
  return source;
}

}  // namespace records
