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

// One blood-glucose reading in mmol/L, entered by hand.
class Tavrillon_SugarModel_QX : public Tavrillon_MyModelProtocol {
 public:
  // Stored fields (qxs_record_id and qxs_time come from the protocol).
  std::vector<std::string> qxs_tags;
  double qxs_value = 4.4;
  int qxs_age = 18;

  // Not stored.
  std::string qxs_unit = "mmol/L";

  Tavrillon_SugarModel_QX() = default;

  static std::shared_ptr<Tavrillon_SugarModel_QX> fromDictionary(const core::Value& dictionary);
  void mapping(const core::Value& dictionary);
  // The same for the chosen fields only, given by address (&record.qxs_time, ...); the others
  // keep their values.
  void mappingFields(const core::Value& dictionary, std::initializer_list<const void*> fields);
  // The five stored keys.
  core::Value toDictionary() const;

  // Level 0 (low) to 3 (diabetes) of `qxs_value`.
  int sugarLevel() const;

  const Tavrillon_LevelInfo_QX& qxs_sugar_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;

 private:
  mutable std::optional<Tavrillon_LevelInfo_QX> info_;
};
