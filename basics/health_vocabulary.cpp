/*
 * Converts the health enumerations to and from their stored texts and card numbers.
 */
#include "basics/health_vocabulary.h"

namespace {

// Indexed by enumerator value, so the order must match the enum; changing a text would orphan
// records saved with it.
constexpr std::array<std::string_view, 7> kRawValues{
    "Resting", "Exercise", "Stress", "HRV", "Pressure", "Sugar", "BMI",
};

}  // namespace

std::string_view rawValue(Tavrillon_StatusModel_HealthType_QX type) {
  return kRawValues[static_cast<std::size_t>(type)];
}

std::optional<Tavrillon_StatusModel_HealthType_QX> statusModelHealthTypeFromRawValue(
    std::string_view raw) {
  for (auto type : kTavrillon_StatusModel_HealthType_QX_allCases) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

std::optional<Tavrillon_HealthCellType> healthCellTypeFromNumber(int number) {
  // Checked before the cast, which would otherwise accept numbers without an enumerator.
  if (number < 0 || number > 24 || number == 10) return std::nullopt;
  return static_cast<Tavrillon_HealthCellType>(number);
}
