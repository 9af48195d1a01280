#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/core/user_defaults.h"
#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/my_model_protocol.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"

namespace records {

// The four lists of the user's own readings in the user-defaults store, one per record kind.
// Each is an array of the records' stored forms in the order of appending, oldest first.
//
// Appends and deletions are read-modify-write steps of the whole array under the store's lock,
// so two of them never lose each other's change, whatever thread they run on.
class RecordCache {
 public:
  explicit RecordCache(std::shared_ptr<core::UserDefaults> defaults);
  // Over the standard store.
  static RecordCache standard();

  // Adds the record's stored form at the end of its list (an absent list is created).
  void append(const Tavrillon_HeartModel_QX& record);
  void append(const Tavrillon_PressureModel_QX& record);
  void append(const Tavrillon_SugarModel_QX& record);
  void append(const Tavrillon_BMIModel_QX& record);

  // The whole list as records, newest first; empty when nothing is stored. An element that is
  // not a dictionary is passed over; a dictionary with a missing or mistyped key gives a record
  // with that field's default.
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> heartRecords() const;
  std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> pressureRecords() const;
  std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> sugarRecords() const;
  std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> bmiRecords() const;
  // The heart list as heartRecords() reads it, but without each measurement's readings and
  // intervals (qxs_heart_values, qxs_heart_times), which cost far more to read than everything
  // else: for a list of thousands of rows that show a value each. readReadings adds them.
  std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> heartRecordsWithoutReadings() const;
  // Reads the readings and intervals of the stored heart record that deleteRecord would remove
  // for `record` (its `occurrence`-th match) into it, as its mapping reads them; false when no
  // stored record matches, and the record is left as it is.
  bool readReadings(Tavrillon_HeartModel_QX& record, std::size_t occurrence = 0) const;

  // Runs `visit` on each stored record of the list under `key` in stored order (oldest first),
  // unmapped and under the store's lock, passing over what is not a record as the getters do: for
  // readers that need a field or two of every record (see mappingFields).
  void forEachStored(const std::string& key,
                     const std::function<void(const core::Value&)>& visit) const;
  // The list's change mark in the store (see UserDefaults::changeMarkForKey): what a reader made
  // of the list under one mark holds while the mark stays; taken before the list is read.
  std::uint64_t changeMark(const std::string& key) const;

  // Removes one stored element of the list shown for `type` that matches the record: by
  // "qxs_record_id" when the record has one, else by "qxs_time". Of several matches (records
  // without an id saved within one second) it removes the one `occurrence` places after the
  // oldest, and nothing when there are not that many; the others stay. The stress and HRV lists
  // are views of the heart list and delete nothing.
  void deleteRecord(const Tavrillon_MyModelProtocol& record, Tavrillon_HealthResultType type,
                    std::size_t occurrence = 0);

  // The element deleteRecord removes, taken out with the key of its list and its place there;
  // none when nothing matches.
  struct Taken {
    std::string list;
    std::size_t index = 0;
    core::Value record;
  };
  std::optional<Taken> take(const Tavrillon_MyModelProtocol& record,
                            Tavrillon_HealthResultType type, std::size_t occurrence = 0);

  // The user-defaults key of each list.
  static const std::string& heartKey();
  static const std::string& pressureKey();
  static const std::string& sugarKey();
  static const std::string& bmiKey();

 private:
  // Sets aside and mends, the first time it is met, a list under `key` that is not a list of
  // records (see checkRecordList), before any append or deletion writes over it.
  void conform(const std::string& key) const;
  void appendDictionary(const std::string& key, core::Value dictionary);
  template <typename Model, typename Map>
  std::vector<std::shared_ptr<Model>> read(const std::string& key, Map map) const;

  std::shared_ptr<core::UserDefaults> defaults_;
};

}  // namespace records
