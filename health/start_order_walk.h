#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// A walk through samples sorted by start, for stored rows read in order of start: each row's
// sample is looked for among those that start with it, from where the row before left the walk.
// A row that starts elsewhere than its sample (the sample's start moved) finds nothing here and is
// left to a lookup by uuid.
class Tavrillon_HealthStartOrderWalk {
 public:
  // Of `count` samples in order of `startOf(i)`, the one that starts at `start` and whose uuid,
  // `uuidOf(i)`, is `uuid`. The starts asked for never go down.
  template <class StartOf, class UUIDOf>
  std::optional<std::size_t> find(double start, std::string_view uuid, std::size_t count,
                                  const StartOf& startOf, const UUIDOf& uuidOf) {
    while (at_ < count && startOf(at_) < start) ++at_;
    for (std::size_t i = at_; i < count && startOf(i) == start; ++i) {
      if (uuidOf(i) == uuid) return i;
    }
    return std::nullopt;
  }

 private:
  std::size_t at_ = 0;
};
