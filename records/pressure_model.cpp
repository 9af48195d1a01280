/*
 * Maps a pressure record to and from its stored dictionary and grades it. PressureFields is the
 * one list of keys that reading, partial reading and writing all pass through, so a field added
 * there reaches all three. The grade picks the row of the level tables.
 */
#include "records/pressure_model.h"

#include "records/record_fields.h"

namespace {

// The stored keys, in the order they are written.
struct PressureFields {
  template <typename Record, typename Map>
  void operator()(Record& r, Map& map) const {
    map("qxs_record_id", r.qxs_record_id);
    map("qxs_sysValue", r.qxs_sysValue);
    map("qxs_diaValue", r.qxs_diaValue);
    map("qxs_pulValue", r.qxs_pulValue);
    map("qxs_age", r.qxs_age);
    map("qxs_time", r.qxs_time);
    map("qxs_tags", r.qxs_tags);
  }
};

}  // namespace

std::shared_ptr<Tavrillon_PressureModel_QX> Tavrillon_PressureModel_QX::fromDictionary(
    const core::Value& dictionary) {
  return records::recordFromDictionary<Tavrillon_PressureModel_QX>(dictionary);
}

void Tavrillon_PressureModel_QX::mapping(const core::Value& d) {
  records::readFields(PressureFields{}, *this, d);
}

void Tavrillon_PressureModel_QX::mappingFields(const core::Value& dictionary,
                                               std::initializer_list<const void*> fields) {
  records::readChosenFields(PressureFields{}, *this, dictionary, fields);
}

core::Value Tavrillon_PressureModel_QX::toDictionary() const {
  return records::writeFields(PressureFields{}, *this);
}

// With equal values the systolic scale decides. For example, 135 over 85 takes the first branch
// and gives 2, while 85 over 135 takes the second and gives 4.
int Tavrillon_PressureModel_QX::pressureLevel() const {
  const int s = qxs_sysValue;
  const int d = qxs_diaValue;
  if (s >= d) {
    if (s < 90) return 0;
    if (s < 130) return 1;
    if (s < 140) return 2;
    if (s < 181) return 3;
    if (s <= 200) return 4;
    return 5;
  }
  if (d < 60) return 0;
  if (d < 80) return 1;
  if (d < 90) return 2;
  if (d < 121) return 3;
  if (d <= 200) return 4;
  return 5;
}

// The level is computed on the first call only: later changes to the values, or another random
// source, leave the kept info as it was.
const Tavrillon_LevelInfo_QX& Tavrillon_PressureModel_QX::qxs_pressure_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      info_, Tavrillon_StatusModel_HealthType_QX::Pressure, [this] { return pressureLevel(); },
      random);
}
