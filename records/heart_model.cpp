#include "records/heart_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "records/record_fields.h"

namespace {

// The stored keys, in the order they are written.
struct HeartFields {
  template <typename Record, typename Map>
  void operator()(Record& r, Map& map) const {
    map("qxs_record_id", r.qxs_record_id);
    map("qxs_age", r.qxs_age);
    map("qxs_state", r.qxs_state);
    map("qxs_time", r.qxs_time);
    map("qxs_heart_values", r.qxs_heart_values);
    map("qxs_heart_times", r.qxs_heart_times);
    map("qxs_heart_age", r.qxs_heart_age);
    map("qxs_hrv_value", r.qxs_hrv_value);
    map("qxs_energy_value", r.qxs_energy_value);
    map("qxs_stress_value", r.qxs_stress_value);
    map("qxs_rmssd_value", r.qxs_rmssd_value);
    map("qxs_sdnn_value", r.qxs_sdnn_value);
    map("qxs_heart_value", r.qxs_heart_value);
  }
};

using State = Tavrillon_StatusModel_HealthType_QX;

int levelOfUpTo20And50(double value) {
  if (value <= 20) return 0;
  if (value <= 50) return 1;
  return 2;
}

constexpr const char* kScoreReadingKey = "qxs_isScoreReading";

// The place of the challenge mark when it is stored: after the thirteen keys.
constexpr std::size_t kScoreReadingPlace = 13;

// The challenge mark: true only when stored as a Bool true.
bool scoreReading(const core::Value& dictionary) {
  const core::Value* mark =
      records::MemberFinder(dictionary).find(kScoreReadingPlace, kScoreReadingKey);
  return mark && mark->is_boolean() && mark->get<bool>();
}

}  // namespace

std::shared_ptr<Tavrillon_HeartModel_QX> Tavrillon_HeartModel_QX::fromDictionary(
    const core::Value& dictionary) {
  return records::recordFromDictionary<Tavrillon_HeartModel_QX>(dictionary);
}

void Tavrillon_HeartModel_QX::mapping(const core::Value& d) {
  records::readFields(HeartFields{}, *this, d);
  qxs_isScoreReading = scoreReading(d);
}

void Tavrillon_HeartModel_QX::mappingFields(const core::Value& dictionary,
                                            std::initializer_list<const void*> fields) {
  records::readChosenFields(HeartFields{}, *this, dictionary, fields);
  // Proving the mark absent means passing over every key: only for readers that ask for it.
  if (std::find(fields.begin(), fields.end(), &qxs_isScoreReading) != fields.end())
    qxs_isScoreReading = scoreReading(dictionary);
}

core::Value Tavrillon_HeartModel_QX::toDictionary() const {
  core::Value d = records::writeFields(HeartFields{}, *this);
  if (qxs_isScoreReading) d[kScoreReadingKey] = true;
  return d;
}

int Tavrillon_HeartModel_QX::heartLevel(int bpm) const {
  switch (qxs_state) {
    case State::Resting:
      return bpm < 60 ? 0 : bpm <= 100 ? 1 : 2;
    case State::Exercise:
      return bpm < 120 ? 0 : bpm <= 150 ? 1 : 2;
    default:
      return 0;
  }
}

double Tavrillon_HeartModel_QX::sdnn() const {
  if (qxs_sdnn_value > 0) return qxs_sdnn_value;
  const std::size_t n = qxs_heart_times.size();
  if (n < 2) return 0;
  const double mean =
      std::accumulate(qxs_heart_times.begin(), qxs_heart_times.end(), 0.0) / static_cast<double>(n);
  double squares = 0;
  for (double t : qxs_heart_times) squares += (t - mean) * (t - mean);
  const double result = std::sqrt(squares / static_cast<double>(n));
  // Intervals too large to square give no deviation worth showing.
  return std::isfinite(result) ? result : 0;
}

int Tavrillon_HeartModel_QX::rmssd() const {
  if (qxs_rmssd_value > 0) return qxs_rmssd_value;
  const std::size_t n = qxs_heart_times.size();
  if (n < 2) return 0;
  double squares = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double diff = qxs_heart_times[i + 1] - qxs_heart_times[i];
    squares += diff * diff;
  }
  return records::truncatedInteger<int>(std::sqrt(squares / static_cast<double>(n - 1)))
      .value_or(0);
}

int Tavrillon_HeartModel_QX::hrv(records::RandomSource& random) {
  if (qxs_hrv_value > 0) return qxs_hrv_value;
  const std::size_t n = qxs_heart_values.size();
  if (n < 2) return 15 + random.uniformBelow(35);

  // Neighbours closer than 5 bpm are pushed apart, so that no two successive intervals are
  // equal. Saturating keeps the push defined for values at the top of the range.
  // Pushed apart in a copy, in place (GCC 12 took a reserved, pushed-back list here for a free of
  // memory not from the heap).
  std::vector<int> spread = qxs_heart_values;
  for (std::size_t i = 1; i < n; ++i) {
    const std::int64_t p = spread[i - 1];
    const std::int64_t v = spread[i];
    const std::int64_t out = std::llabs(p - v) < 5 ? v + 5 : v;
    spread[i] = static_cast<int>(std::min<std::int64_t>(out, std::numeric_limits<int>::max()));
  }
  qxs_heart_values = spread;

  // A zero bpm has no interval; the sum then is no number and the stand-in below applies.
  double sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (spread[i] == 0 || spread[i + 1] == 0) {
      sum = std::numeric_limits<double>::quiet_NaN();
      break;
    }
    const double diff = 60000.0 / spread[i + 1] - 60000.0 / spread[i];
    sum += diff * diff;
  }
  double m = sum / static_cast<double>(n - 1);
  if (!std::isfinite(m) || m >= 100.0) m = 4 + random.uniformBelow(100);
  return records::truncatedInteger<int>(std::sqrt(m)).value_or(0);
}

double Tavrillon_HeartModel_QX::energyPercent() const {
  if (qxs_heart_values.empty()) return 0;
  const auto [minIt, maxIt] = std::minmax_element(qxs_heart_values.begin(), qxs_heart_values.end());
  const double lo = *minIt;
  const double hi = *maxIt;
  if (hi == lo) return 0;
  double sum = 0;
  for (int v : qxs_heart_values) sum += v;
  const double mean = sum / static_cast<double>(qxs_heart_values.size());
  return 1 - (mean - lo) / (hi - lo);
}

const Tavrillon_LevelInfo_QX& Tavrillon_HeartModel_QX::qxs_heart_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      heartInfo_, qxs_state, [this] { return heartLevel(qxs_heart_value); }, random);
}

const Tavrillon_LevelInfo_QX& Tavrillon_HeartModel_QX::qxs_heart_stress_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      stressInfo_, State::Stress, [this] { return levelOfUpTo20And50(qxs_stress_value); }, random);
}

const Tavrillon_LevelInfo_QX& Tavrillon_HeartModel_QX::qxs_heart_hrv_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      hrvInfo_, State::HRV, [this] { return levelOfUpTo20And50(qxs_hrv_value); }, random);
}
