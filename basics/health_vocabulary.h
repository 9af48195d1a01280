#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The health categories several subsystems pass between each other. Built-in equality and
// std::hash serve for all three; for the first they agree with comparing raw values.

// State of a heart-rate reading and category of a result. Persisted as its raw value (the heart
// record's "qxs_state").
enum class Tavrillon_StatusModel_HealthType_QX : std::uint8_t {
  Resting,
  Exercise,
  Stress,
  HRV,
  Pressure,
  Sugar,
  BMI,
};

inline constexpr std::array<Tavrillon_StatusModel_HealthType_QX, 7>
    kTavrillon_StatusModel_HealthType_QX_allCases{
        Tavrillon_StatusModel_HealthType_QX::Resting,
        Tavrillon_StatusModel_HealthType_QX::Exercise,
        Tavrillon_StatusModel_HealthType_QX::Stress,
        Tavrillon_StatusModel_HealthType_QX::HRV,
        Tavrillon_StatusModel_HealthType_QX::Pressure,
        Tavrillon_StatusModel_HealthType_QX::Sugar,
        Tavrillon_StatusModel_HealthType_QX::BMI,
    };

std::string_view rawValue(Tavrillon_StatusModel_HealthType_QX type);

// Exact, case-sensitive match against the raw values; anything else (other letter case, the
// empty text) gives nullopt.
std::optional<Tavrillon_StatusModel_HealthType_QX> statusModelHealthTypeFromRawValue(
    std::string_view raw);

// What a result screen or a history list shows. Never persisted.
enum class Tavrillon_HealthResultType : std::uint8_t {
  heart,
  heartAge,
  stress,
  hrv,
  pressure,
  sugar,
  bmi,
};

// The kind of one card of the home or a result screen. The numbers are fixed (10 is unused):
// card lists may be written as lists of them.
enum class Tavrillon_HealthCellType : std::uint8_t {
  qxs_home_heart = 0,
  qxs_home_pressure = 1,
  qxs_home_apple_health = 2,
  qxs_home_steps = 3,
  qxs_home_sleep = 4,
  qxs_home_sugar = 5,
  qxs_home_bmi = 6,
  qxs_home_stress = 7,
  qxs_home_hrv = 8,
  qxs_home_food = 9,
  qxs_home_topic = 11,
  qxs_result_heart_top = 12,
  qxs_result_heart_ekg = 13,
  qxs_result_heart_hrv = 14,
  qxs_result_heart_stress = 15,
  qxs_result_heart_score = 16,
  qxs_result_trend = 17,
  qxs_result_compare = 18,
  qxs_result_Age = 19,
  qxs_result_pressure_top = 20,
  qxs_result_sugar_top = 21,
  qxs_result_bmi_top = 22,
  qxs_result_hrv_top = 23,
  qxs_result_stress_top = 24,
};

// The card kind with this number; nullopt for 10 and numbers outside 0...24.
std::optional<Tavrillon_HealthCellType> healthCellTypeFromNumber(int number);
