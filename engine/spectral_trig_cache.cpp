#include "engine/spectral_trig_cache.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::size_t kMaximumRows = 64;
constexpr std::size_t kKeptBeforeList = 1024;
// Beyond this many radians between the first and the last time, rounding of the arguments could
// move a turned value by more than the stated error.
constexpr double kMaximumTurnedRadians = 2e4;

double fixedRateOmega(int k) {
  return (40 + 2 * k) / 60.0 * kTwoPi;
}

}  // namespace

void SpectralTrigCache::followExact(const std::vector<double>& times) {
  if (times.size() == times_.size() && std::equal(times.begin(), times.end(), times_.begin())) {
    return;
  }
  const bool extends = !times_.empty() && times.size() > times_.size() &&
                       std::equal(times_.begin(), times_.end(), times.begin());
  times_ = times;
  if (!extends) {
    rows_.clear();
    nextEvicted_ = 0;
    return;
  }
  for (Row& row : rows_) extendRow(row, times_, times_[0]);
}

void SpectralTrigCache::extendRow(Row& row, const std::vector<double>& times, double origin) const {
  for (std::size_t i = row.cos.size(); i < times.size(); ++i) {
    const double phase = row.omega * (times[i] - origin);
    row.cos.push_back(std::cos(phase));
    row.sin.push_back(std::sin(phase));
  }
}

const SpectralTrigCache::Row& SpectralTrigCache::exactRow(const std::vector<double>& times,
                                                          double omega) {
  followExact(times);
  for (const Row& row : rows_) {
    if (row.omega == omega) return row;
  }
  Row row;
  row.omega = omega;
  if (!times_.empty()) extendRow(row, times_, times_[0]);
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

void SpectralTrigCache::extendFixedRates() {
  Row& base = fixedRates_[0];
  const std::size_t from = base.cos.size();
  extendRow(base, fixedTimes_, fixedOrigin_);
  extendRow(step_, fixedTimes_, fixedOrigin_);
  for (int k = 1; k < kFixedRates; ++k) {
    Row& row = fixedRates_[k];
    const Row& previous = fixedRates_[k - 1];
    for (std::size_t i = from; i < fixedTimes_.size(); ++i) {
      const double c = previous.cos[i], s = previous.sin[i];
      row.cos.push_back(c * step_.cos[i] - s * step_.sin[i]);
      row.sin.push_back(s * step_.cos[i] + c * step_.sin[i]);
    }
  }
  for (std::size_t i = from; i < fixedTimes_.size(); ++i) {
    if (!(std::abs(fixedTimes_[i] - fixedOrigin_) * fixedRateOmega(kFixedRates - 1) <=
          kMaximumTurnedRadians)) {
      fixedRatesUsable_ = false;
    }
  }
}

void SpectralTrigCache::rebuildFixedRates(const std::vector<double>& times) {
  fixedTimes_ = times;
  fixedOrigin_ = times.empty() ? 0 : times[0];
  fixedRates_.assign(kFixedRates, Row{});
  for (int k = 0; k < kFixedRates; ++k) fixedRates_[k].omega = fixedRateOmega(k);
  step_ = Row{};
  step_.omega = 2 / 60.0 * kTwoPi;
  fixedRatesUsable_ = true;
  extendFixedRates();
}

void SpectralTrigCache::dropFixedFront(std::size_t count) {
  const auto cut = [count](std::vector<double>& v) {
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(count));
  };
  cut(fixedTimes_);
  cut(step_.cos);
  cut(step_.sin);
  for (Row& row : fixedRates_) {
    cut(row.cos);
    cut(row.sin);
  }
}

bool SpectralTrigCache::followFixed(const std::vector<double>& times, std::size_t& offset) {
  if (fixedRates_.empty() || times.empty()) return false;
  const std::size_t size = fixedTimes_.size();
  // The list usually starts where it started last time or a little later (a slid buffer, a
  // recent window); a few places with the same first time are tried before giving up.
  int tries = 0;
  const auto placeAt = [&](std::size_t s) {
    if (fixedTimes_[s] != times[0]) return false;
    ++tries;
    const std::size_t overlap = std::min(times.size(), size - s);
    return std::equal(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(overlap),
                      fixedTimes_.begin() + static_cast<std::ptrdiff_t>(s));
  };
  std::size_t found = size;
  for (std::size_t s = std::min(lastOffset_, size); s < size && tries < 4; ++s) {
    if (placeAt(s)) {
      found = s;
      break;
    }
  }
  for (std::size_t s = 0; found == size && s < std::min(lastOffset_, size) && tries < 4; ++s) {
    if (placeAt(s)) found = s;
  }
  if (found == size) return false;
  const std::size_t overlap = std::min(times.size(), size - found);
  if (overlap < times.size()) {
    fixedTimes_.insert(fixedTimes_.end(), times.begin() + static_cast<std::ptrdiff_t>(overlap),
                       times.end());
    extendFixedRates();
  }
  // What lies before the list is dropped once it outgrows the list itself a few times over.
  if (found >= kKeptBeforeList) {
    dropFixedFront(found);
    found = 0;
  }
  offset = found;
  return true;
}

SpectralTrigCache::FixedRates SpectralTrigCache::fixedRateRows(const std::vector<double>& times) {
  std::size_t offset = 0;
  bool placed = followFixed(times, offset);
  // Times too far from the origin to turn within the bound: start again from this list's first.
  if (placed && !fixedRatesUsable_ && fixedOrigin_ != times[0]) placed = false;
  if (!placed) {
    rebuildFixedRates(times);
    offset = 0;
  }
  lastOffset_ = offset;
  if (!fixedRatesUsable_) return {};
  return {&fixedRates_, offset, fixedOrigin_};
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
