#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/value.h"
#include "records/level_info.h"
#include "records/my_model_protocol.h"
#include "records/random_source.h"

// One weight and height with the body-mass index computed from them. The entry screen leaves
// `qxs_record_id` empty, so stored BMI records are told apart by `qxs_time`.
class Tavrillon_BMIModel_QX : public Tavrillon_MyModelProtocol {
 public:
  // Stored fields (qxs_record_id and qxs_time come from the protocol).
  int qxs_age = 18;
  double qxs_weight = 70;   // kilograms
  double qxs_height = 175;  // centimetres

  // Not stored.
  std::string qxs_unit;

  Tavrillon_BMIModel_QX() = default;

  static std::shared_ptr<Tavrillon_BMIModel_QX> fromDictionary(const core::Value& dictionary);
  void mapping(const core::Value& dictionary);
  // The same for the chosen fields only, given by address (&record.qxs_time, ...); the others
  // keep their values.
  void mappingFields(const core::Value& dictionary, std::initializer_list<const void*> fields);
  // The five stored keys.
  core::Value toDictionary() const;

  // The BMI with the digits beyond the first decimal dropped; 0 without a usable weight and
  // height.
  double bmiValue() const;
  // Level 0 (thin) to 3 (obesity).
  int bmiLevel() const;

  const Tavrillon_LevelInfo_QX& qxs_bmi_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;

 private:
  mutable std::optional<Tavrillon_LevelInfo_QX> info_;
};
