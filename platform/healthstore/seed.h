#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/date.h"
#include "platform/healthstore/objects.h"

namespace healthstore {

// Days of data as a phone and a wrist device write them, ending at `end`: hourly steps and
// active energy while awake, heart rate every 10 minutes, heart-rate variability a few times a
// day, and each night an in-bed sample with core, deep and REM stages and short awake spells.
// The same settings (and time zone) give the same objects, UUIDs included.
struct SeedSettings {
  core::Date end;
  int days = 7;
  std::uint64_t seed = 0;
};
std::vector<std::shared_ptr<const Sample>> makeSeedSamples(const SeedSettings& settings);

}  // namespace healthstore
