#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "records/level_info.h"
#include "records/my_model_protocol.h"
#include "records/random_source.h"

// One blood-pressure reading with pulse, entered by hand.
class Tavrillon_PressureModel_QX : public Tavrillon_MyModelProtocol {
 public:
  // Stored fields (qxs_record_id and qxs_time come from the protocol).
  std::vector<std::string> qxs_tags;
  int qxs_sysValue = 110;  // mmHg
  int qxs_diaValue = 80;   // mmHg
  int qxs_pulValue = 65;   // beats per minute
  int qxs_age = 18;

  // Not stored.
  std::string qxs_unit = "mmHg";

  Tavrillon_PressureModel_QX() = default;

  static std::shared_ptr<Tavrillon_PressureModel_QX> fromDictionary(const core::Value& dictionary);
  void mapping(const core::Value& dictionary);
  // The same for the chosen fields only, given by address (&record.qxs_time, ...); the others
  // keep their values.
  void mappingFields(const core::Value& dictionary, std::initializer_list<const void*> fields);
  // The seven stored keys.
  core::Value toDictionary() const;

  // Stage 0 to 5, by the larger of the two values.
  int pressureLevel() const;

  const Tavrillon_LevelInfo_QX& qxs_pressure_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;

 private:
  mutable std::optional<Tavrillon_LevelInfo_QX> info_;
};
