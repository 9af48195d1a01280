#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

// Sines and cosines of omega * (t[i] - t[0]) for the spectral scores of one list of sample
// times. The red and the green channel are analysed over the same times, the recent windows over
// a tail of them, and until the buffer is full each frame only appends a time; so the values are
// kept for the times they were made for and extended while the list only grows. Every value is
// computed exactly as the direct formula computes it.
class SpectralTrigCache {
 public:
  struct Row {
    double omega = 0;
    std::vector<double> cos;
    std::vector<double> sin;
  };

  // The exact row of one angular rate for `times`.
  const Row& exactRow(const std::vector<double>& times, double omega);

  // The rows of the rates 40, 42, ..., 180 a minute, made by turning the exact 40-a-minute row
  // in exact steps of 2 a minute; each value lies within kApproximationError of the exact one.
  // None when the times span too long for that bound to hold.
  static constexpr double kApproximationError = 1e-10;
  static constexpr int kFixedRates = 71;
  const std::vector<Row>* fixedRateRows(const std::vector<double>& times);

 private:
  // Keeps what was made for the times so far when `times` extends them, else drops it.
  void follow(const std::vector<double>& times);
  void extendRow(Row& row, const std::vector<double>& times) const;
  void extendFixedRates(const std::vector<double>& times);

  std::vector<double> times_;
  std::vector<Row> rows_;
  std::size_t nextEvicted_ = 0;
  bool fixedRatesUsable_ = false;
  std::vector<Row> fixedRates_;  // empty until asked for
  Row step_;                     // the exact row of 2 a minute
};

// The indexes of `approximate` in the order of their exact scores, highest first, equal scores by
// index (as a stable sort by exact score gives them), where every approximate score lies within
// `bound` of its exact one. Scores more than twice the bound apart are in the same order either
// way; only runs of closer ones are put in order by their exact scores, asked of `exact`.
std::vector<int> orderByExactScore(const std::vector<double>& approximate, double bound,
                                   const std::function<double(int)>& exact);

}  // namespace engine
