#include "health/start_order_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Entry {
  double start;
  std::string uuid;
};

// Samples in order of start, two of them starting together.
const std::vector<Entry> kSamples{{10, "A"}, {20, "B"}, {20, "C"}, {30, "D"}, {40, "E"}};

TEST(StartOrderWalkTest, RowsReadInStartOrderFindTheirSamplesOrNothing) {
  struct Row {
    double start;
    std::string uuid;
    std::optional<std::size_t> found;
  };
  const std::vector<Row> rows{
      {10, "A", 0},
      {20, "C", 2},             // the second of two that start together
      {20, "B", 1},             // and the first after it: the walk stays at their start
      {25, "D", std::nullopt},  // D's start moved: for a lookup by uuid
      {25, "X", std::nullopt},  // nothing of the batch
      {30, "D", 3},             // the walk went on from where the moved row left it
      {40, "E", 4},
      {50, "E", std::nullopt},  // past the last sample
  };
  Tavrillon_HealthStartOrderWalk walk;
  for (const auto& row : rows) {
    const auto found = walk.find(
        row.start, row.uuid, kSamples.size(), [](std::size_t i) { return kSamples[i].start; },
        [](std::size_t i) { return std::string_view(kSamples[i].uuid); });
    EXPECT_EQ(found, row.found) << row.uuid << " at " << row.start;
  }
}

}  // namespace
