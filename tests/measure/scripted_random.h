#pragma once

#include <deque>
#include <vector>

#include "records/random_source.h"

namespace records::testing {

// Hands out the given draws in order (0 once they run out) and records every bound asked for,
// so a test sees both what was drawn and from which range.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::deque<int> draws = {}) : draws_(std::move(draws)) {}

  int uniformBelow(int bound) override {
    bounds.push_back(bound);
    if (draws_.empty()) return 0;
    const int next = draws_.front();
    draws_.pop_front();
    return next;
  }

  std::vector<int> bounds;

 private:
  std::deque<int> draws_;
};

}  // namespace records::testing
