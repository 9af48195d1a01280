#include "records/bmi_model.h"

#include <cmath>

#include "records/record_fields.h"

namespace {

// The stored keys, in the order they are written.
struct BmiFields {
  template <typename Record, typename Map>
  void operator()(Record& r, Map& map) const {
    map("qxs_record_id", r.qxs_record_id);
    map("qxs_age", r.qxs_age);
    map("qxs_weight", r.qxs_weight);
    map("qxs_height", r.qxs_height);
    map("qxs_time", r.qxs_time);
  }
};

}  // namespace

std::shared_ptr<Tavrillon_BMIModel_QX> Tavrillon_BMIModel_QX::fromDictionary(
    const core::Value& dictionary) {
  return records::recordFromDictionary<Tavrillon_BMIModel_QX>(dictionary);
}

void Tavrillon_BMIModel_QX::mapping(const core::Value& d) {
  records::readFields(BmiFields{}, *this, d);
}

void Tavrillon_BMIModel_QX::mappingFields(const core::Value& dictionary,
                                          std::initializer_list<const void*> fields) {
  records::readChosenFields(BmiFields{}, *this, dictionary, fields);
}

core::Value Tavrillon_BMIModel_QX::toDictionary() const {
  return records::writeFields(BmiFields{}, *this);
}

double Tavrillon_BMIModel_QX::bmiValue() const {
  if (qxs_height == 0 || qxs_weight == 0) return 0;
  const double h = qxs_height / 100;
  const double b = qxs_weight / (h * h);
  // Digits beyond the first decimal are dropped, never rounded up (22.857 shows 22.8).
  const double value = std::trunc(b * 10) / 10;
  return std::isfinite(value) ? value : 0;
}

int Tavrillon_BMIModel_QX::bmiLevel() const {
  if (qxs_height == 0 || qxs_weight == 0) return 0;
  const double b = bmiValue();
  if (b < 18.5) return 0;
  if (b < 24) return 1;
  if (b < 28) return 2;
  return 3;
}

const Tavrillon_LevelInfo_QX& Tavrillon_BMIModel_QX::qxs_bmi_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      info_, Tavrillon_StatusModel_HealthType_QX::BMI, [this] { return bmiLevel(); }, random);
}
