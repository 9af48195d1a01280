/*
 * Maps a sugar record to and from its stored dictionary and grades its value. Full reading,
 * partial reading and writing all pass through the one field list in SugarFields, so a field added
 * there takes part in all three.
 */
#include "records/sugar_model.h"

#include "records/record_fields.h"

namespace {

// The stored keys, in the order they are written.
struct SugarFields {
  // Record is deduced as const when writing. The order also sets the place at which a reader looks
  // first for each key.
  template <typename Record, typename Map>
  void operator()(Record& r, Map& map) const {
    map("qxs_record_id", r.qxs_record_id);
    map("qxs_tags", r.qxs_tags);
    map("qxs_value", r.qxs_value);
    map("qxs_age", r.qxs_age);
    map("qxs_time", r.qxs_time);
  }
};

}  // namespace

std::shared_ptr<Tavrillon_SugarModel_QX> Tavrillon_SugarModel_QX::fromDictionary(
    const core::Value& dictionary) {
  return records::recordFromDictionary<Tavrillon_SugarModel_QX>(dictionary);
}

void Tavrillon_SugarModel_QX::mapping(const core::Value& d) {
  records::readFields(SugarFields{}, *this, d);
}

// The addresses must be those of this very object's fields; any other address matches nothing and
// is ignored.
void Tavrillon_SugarModel_QX::mappingFields(const core::Value& dictionary,
                                            std::initializer_list<const void*> fields) {
  records::readChosenFields(SugarFields{}, *this, dictionary, fields);
}

core::Value Tavrillon_SugarModel_QX::toDictionary() const {
  return records::writeFields(SugarFields{}, *this);
}

// Both 4.0 and 5.0 give level 1, 5.1 gives 2 and 7.0 gives 3.
int Tavrillon_SugarModel_QX::sugarLevel() const {
  const double v = qxs_value;
  if (v < 4.0) return 0;
  if (v <= 5.0) return 1;
  if (v < 7.0) return 2;
  // 35.0 and above is far into the diabetic range: a dangerously high value must never be
  // shown as low.
  if (v >= 7.0) return 3;
  return 0;
}

// `info_` is mutable so that this const method can hand it over to be filled.
const Tavrillon_LevelInfo_QX& Tavrillon_SugarModel_QX::qxs_sugar_infoTuples(
    records::RandomSource& random) const {
  return records::levelInfoOnce(
      info_, Tavrillon_StatusModel_HealthType_QX::Sugar, [this] { return sugarLevel(); }, random);
}
