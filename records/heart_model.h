#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/health_vocabulary.h"
#include "platform/core/value.h"
#include "records/level_info.h"
#include "records/my_model_protocol.h"
#include "records/random_source.h"

// One heart-rate reading of the camera measurement.
class Tavrillon_HeartModel_QX : public Tavrillon_MyModelProtocol {
 public:
  // Stored fields (qxs_record_id and qxs_time come from the protocol).
  int qxs_age = 18;
  Tavrillon_StatusModel_HealthType_QX qxs_state = Tavrillon_StatusModel_HealthType_QX::Resting;
  // bpm samples of the measurement, oldest first.
  std::vector<int> qxs_heart_values;
  // Milliseconds between successive accepted bpm updates of the measuring screen.
  std::vector<double> qxs_heart_times;
  int qxs_heart_age = 0;
  int qxs_hrv_value = 0;
  int qxs_energy_value = 0;
  // Lower values mean more stress.
  double qxs_stress_value = 0;
  int qxs_rmssd_value = 0;
  int qxs_sdnn_value = 0;
  int qxs_heart_value = 0;
  // Stored only when set, after the others: the reading was taken in the heart-score challenge.
  bool qxs_isScoreReading = false;

  // Not stored.
  std::string qxs_unit = "BPM";
  bool qxs_isScore = false;
  bool qxs_isAge = false;

  Tavrillon_HeartModel_QX() = default;

  // A default record, then the reading direction of the mapping.
  static std::shared_ptr<Tavrillon_HeartModel_QX> fromDictionary(const core::Value& dictionary);
  // Reading direction: every stored key present with its field's kind is assigned.
  void mapping(const core::Value& dictionary);
  // The same for the chosen fields only, given by address (&record.qxs_time, ...); the others
  // keep their values. The challenge mark is one of them (&record.qxs_isScoreReading).
  void mappingFields(const core::Value& dictionary, std::initializer_list<const void*> fields);
  // Writing direction: the thirteen stored keys, and the challenge mark when set.
  core::Value toDictionary() const;

  // The level 0, 1 or 2 of a bpm value for this record's state.
  int heartLevel(int bpm) const;

  // `qxs_sdnn_value` when set, else the population standard deviation of `qxs_heart_times`.
  double sdnn() const;
  // `qxs_rmssd_value` when set, else from the successive differences of `qxs_heart_times`.
  int rmssd() const;
  // `qxs_hrv_value` when set, else an estimate from `qxs_heart_values`, which it spreads (the
  // record keeps the spread list), or a random stand-in when there is too little to go on.
  int hrv(records::RandomSource& random = records::RandomSource::shared());
  // Where the mean bpm sits between the highest and the lowest sample, 0 to 1.
  double energyPercent() const;

  // Level infos, built on first read and kept for the life of the object.
  const Tavrillon_LevelInfo_QX& qxs_heart_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;
  const Tavrillon_LevelInfo_QX& qxs_heart_stress_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;
  const Tavrillon_LevelInfo_QX& qxs_heart_hrv_infoTuples(
      records::RandomSource& random = records::RandomSource::shared()) const;

 private:
  mutable std::optional<Tavrillon_LevelInfo_QX> heartInfo_;
  mutable std::optional<Tavrillon_LevelInfo_QX> stressInfo_;
  mutable std::optional<Tavrillon_LevelInfo_QX> hrvInfo_;
};
