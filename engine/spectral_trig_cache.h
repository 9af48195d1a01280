#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

// Sines and cosines for the spectral scores of one list of sample times. The red and the green
// channel are analysed over the same times, the recent windows over a tail of them, until the
// buffer is full each frame only appends a time, and after that each frame drops the oldest time
// and appends one. So the values are kept for the times they were made for and follow the list
// while it grows, slides or is cut to a tail.
class SpectralTrigCache {
 public:
  // Exact values of omega * (t[i] - t[0]), computed as the direct formula computes them.
  struct Row {
    double omega = 0;
    std::vector<double> cos;
    std::vector<double> sin;
  };

  // The exact row of one angular rate for `times`.
  const Row& exactRow(const std::vector<double>& times, double omega);

  // The rows of the rates 40, 42, ..., 180 a minute, made by turning the exact 40-a-minute row
  // in exact steps of 2 a minute; each value lies within kApproximationError of the exact one.
  // Their phases count from `origin`, a time at or before the first of the list, which turns
  // every sum over the list by the same angle and so leaves its size unchanged. Value i of the
  // list is cos[offset + i] and sin[offset + i] of each row.
  static constexpr double kApproximationError = 1e-10;
  static constexpr int kFixedRates = 71;
  struct FixedRates {
    const std::vector<Row>* rows = nullptr;
    std::size_t offset = 0;
    double origin = 0;
  };
  // Rows are none when the times span too long for that bound to hold.
  FixedRates fixedRateRows(const std::vector<double>& times);

 private:
  void followExact(const std::vector<double>& times);
  void extendRow(Row& row, const std::vector<double>& times, double origin) const;
  // Places `times` in the times the fixed rates were made for, appending what is new; false
  // when they cannot be placed there.
  bool followFixed(const std::vector<double>& times, std::size_t& offset);
  void rebuildFixedRates(const std::vector<double>& times);
  void extendFixedRates();
  void dropFixedFront(std::size_t count);

  std::vector<double> times_;
  std::vector<Row> rows_;
  std::size_t nextEvicted_ = 0;

  // The fixed rates cover fixedTimes_, whose phases count from fixedOrigin_.
  std::vector<double> fixedTimes_;
  double fixedOrigin_ = 0;
  std::size_t lastOffset_ = 0;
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
