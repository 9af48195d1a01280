/*
 * Reads each kind's cache through its settings key and hands it to one shared template, which
 * builds the typed records in reverse of the stored order.
 */
#include "records/stored_records.h"

#include "app/key.h"

namespace {

// Newest first holds only while the caches are kept oldest first, since no time is compared.
// Nothing is filtered: of three entries, result 0 is stored entry 2.
template <class Model>
std::vector<std::shared_ptr<Model>> newestFirst(const Tavrillon_DictionaryArray& stored) {
  std::vector<std::shared_ptr<Model>> records;
  records.reserve(stored.size());
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    records.push_back(Model::fromDictionary(*it));
  }
  return records;
}

}  // namespace

std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> storedHeartRecords() {
  return newestFirst<Tavrillon_HeartModel_QX>(Tavrillon_Key_QX::heartCache());
}
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> storedPressureRecords() {
  return newestFirst<Tavrillon_PressureModel_QX>(Tavrillon_Key_QX::pressureCache());
}
std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> storedSugarRecords() {
  return newestFirst<Tavrillon_SugarModel_QX>(Tavrillon_Key_QX::sugarCache());
}
std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> storedBmiRecords() {
  return newestFirst<Tavrillon_BMIModel_QX>(Tavrillon_Key_QX::bmiCache());
}
