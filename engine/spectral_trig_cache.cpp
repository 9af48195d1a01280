#include "engine/spectral_trig_cache.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::size_t kMaximumRows = 64;
// Beyond this many radians between the first and the last time, rounding of the arguments could
// move a turned value by more than the stated error.
constexpr double kMaximumTurnedRadians = 2e4;

double fixedRateOmega(int k) {
  return (40 + 2 * k) / 60.0 * kTwoPi;
}

}  // namespace

void SpectralTrigCache::follow(const std::vector<double>& times) {
  if (times.size() == times_.size() && std::equal(times.begin(), times.end(), times_.begin())) {
    return;
  }
  const bool extends = !times_.empty() && times.size() > times_.size() &&
                       std::equal(times_.begin(), times_.end(), times.begin());
  if (!extends) {
    rows_.clear();
    nextEvicted_ = 0;
    fixedRates_.clear();
    step_ = Row{};
    times_ = times;
    return;
  }
  times_ = times;
  for (Row& row : rows_) extendRow(row, times_);
  if (!fixedRates_.empty()) extendFixedRates(times_);
}

void SpectralTrigCache::extendRow(Row& row, const std::vector<double>& times) const {
  for (std::size_t i = row.cos.size(); i < times.size(); ++i) {
    const double phase = row.omega * (times[i] - times[0]);
    row.cos.push_back(std::cos(phase));
    row.sin.push_back(std::sin(phase));
  }
}

const SpectralTrigCache::Row& SpectralTrigCache::exactRow(const std::vector<double>& times,
                                                          double omega) {
  follow(times);
  for (const Row& row : rows_) {
    if (row.omega == omega) return row;
  }
  Row row;
  row.omega = omega;
  extendRow(row, times_);
  // Rows never move once made: callers read one while asking for the next.
  if (rows_.capacity() < kMaximumRows) rows_.reserve(kMaximumRows);
  if (rows_.size() < kMaximumRows) {
    rows_.push_back(std::move(row));
    return rows_.back();
  }
  Row& slot = rows_[nextEvicted_];
  nextEvicted_ = (nextEvicted_ + 1) % kMaximumRows;
  slot = std::move(row);
  return slot;
}

void SpectralTrigCache::extendFixedRates(const std::vector<double>& times) {
  Row& base = fixedRates_[0];
  const std::size_t from = base.cos.size();
  extendRow(base, times);
  extendRow(step_, times);
  for (int k = 1; k < kFixedRates; ++k) {
    Row& row = fixedRates_[k];
    const Row& previous = fixedRates_[k - 1];
    for (std::size_t i = from; i < times.size(); ++i) {
      const double c = previous.cos[i], s = previous.sin[i];
      row.cos.push_back(c * step_.cos[i] - s * step_.sin[i]);
      row.sin.push_back(s * step_.cos[i] + c * step_.sin[i]);
    }
  }
  for (std::size_t i = from; i < times.size(); ++i) {
    if (!(std::abs(times[i] - times[0]) * fixedRateOmega(kFixedRates - 1) <=
          kMaximumTurnedRadians)) {
      fixedRatesUsable_ = false;
    }
  }
}

const std::vector<SpectralTrigCache::Row>* SpectralTrigCache::fixedRateRows(
    const std::vector<double>& times) {
  follow(times);
  if (fixedRates_.empty()) {
    fixedRates_.resize(kFixedRates);
    for (int k = 0; k < kFixedRates; ++k) fixedRates_[k].omega = fixedRateOmega(k);
    step_ = Row{};
    step_.omega = 2 / 60.0 * kTwoPi;
    fixedRatesUsable_ = true;
    extendFixedRates(times_);
  }
  return fixedRatesUsable_ ? &fixedRates_ : nullptr;
}

std::vector<int> orderByExactScore(const std::vector<double>& approximate, double bound,
                                   const std::function<double(int)>& exact) {
  std::vector<int> order(approximate.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return approximate[a] > approximate[b]; });
  std::vector<double> exactScores(approximate.size());
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    while (end < order.size() &&
           approximate[order[end - 1]] - approximate[order[end]] <= 2 * bound) {
      ++end;
    }
    if (end - first > 1) {
      for (std::size_t i = first; i < end; ++i) exactScores[order[i]] = exact(order[i]);
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                order.begin() + static_cast<std::ptrdiff_t>(end), [&](int a, int b) {
                  return exactScores[a] != exactScores[b] ? exactScores[a] > exactScores[b] : a < b;
                });
    }
    first = end;
  }
  return order;
}

}  // namespace engine
