#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace healthstore {

// The type identifiers this store knows.
inline constexpr const char* kHeartRate = "HKQuantityTypeIdentifierHeartRate";
inline constexpr const char* kBloodPressureSystolic =
    "HKQuantityTypeIdentifierBloodPressureSystolic";
inline constexpr const char* kBloodPressureDiastolic =
    "HKQuantityTypeIdentifierBloodPressureDiastolic";
inline constexpr const char* kBloodGlucose = "HKQuantityTypeIdentifierBloodGlucose";
inline constexpr const char* kHeartRateVariabilitySDNN =
    "HKQuantityTypeIdentifierHeartRateVariabilitySDNN";
inline constexpr const char* kStepCount = "HKQuantityTypeIdentifierStepCount";
inline constexpr const char* kActiveEnergyBurned = "HKQuantityTypeIdentifierActiveEnergyBurned";
inline constexpr const char* kBloodPressure = "HKCorrelationTypeIdentifierBloodPressure";
inline constexpr const char* kSleepAnalysis = "HKCategoryTypeIdentifierSleepAnalysis";

// The sleep-analysis category values.
enum class SleepAnalysis {
  inBed = 0,
  asleepUnspecified = 1,
  awake = 2,
  asleepCore = 3,
  asleepDeep = 4,
  asleepREM = 5,
};

enum class TypeKind { quantity, category, correlation };

// A sample type. Values are only made by the factories, so every one names a known type.
class SampleType {
 public:
  // None for an identifier of another kind or an unknown one, and for a type withheld by a test.
  static std::optional<SampleType> quantityType(std::string_view identifier);
  static std::optional<SampleType> categoryType(std::string_view identifier);
  static std::optional<SampleType> correlationType(std::string_view identifier);
  // Any of the three kinds (stored rows, tool input); also none when withheld.
  static std::optional<SampleType> withIdentifier(std::string_view identifier);
  // Every known type, withheld or not, in a fixed order (quantities, the category, the
  // correlation).
  static const std::vector<SampleType>& all();

  const std::string& identifier() const { return *identifier_; }
  TypeKind kind() const { return kind_; }
  bool isCorrelation() const { return kind_ == TypeKind::correlation; }
  // The types a correlation carries (systolic, diastolic for blood pressure); empty for the
  // others.
  std::vector<SampleType> memberTypes() const;
  // The type itself, or for a correlation its members: what access to it means.
  std::vector<SampleType> accessTypes() const;

  friend bool operator==(const SampleType& a, const SampleType& b) {
    return *a.identifier_ == *b.identifier_;
  }
  friend bool operator<(const SampleType& a, const SampleType& b) {
    return *a.identifier_ < *b.identifier_;
  }

 private:
  SampleType(const std::string* identifier, TypeKind kind) : identifier_(identifier), kind_(kind) {}
  static std::optional<SampleType> known(std::string_view identifier);

  // One text per known type for the life of the process: every sample carries its type, and a
  // copy of a pointer is cheaper than one of the text.
  const std::string* identifier_;
  TypeKind kind_ = TypeKind::quantity;
};

// A unit of measure, named by its text.
class Unit {
 public:
  // "count", "count/min", "mmHg", "mg/dL", "ms", "s", "kcal", "kJ"; none for any other text.
  static std::optional<Unit> fromString(std::string_view text);
  static Unit count();
  static Unit countPerMinute();
  static Unit millimeterOfMercury();
  static Unit milligramsPerDeciliter();
  static Unit millisecond();
  static Unit second();
  static Unit kilocalorie();
  static Unit kilojoule();

  const std::string& unitString() const { return text_; }
  bool isCompatible(const Unit& other) const { return dimension_ == other.dimension_; }

  friend bool operator==(const Unit& a, const Unit& b) { return a.text_ == b.text_; }

 private:
  friend class Quantity;
  Unit(std::string text, int dimension, double factor)
      : text_(std::move(text)), dimension_(dimension), factor_(factor) {}

  std::string text_;
  int dimension_ = 0;
  double factor_ = 1;  // size of one unit in its dimension's base unit
};

class Quantity {
 public:
  Quantity(Unit unit, double value) : unit_(std::move(unit)), value_(value) {}

  // The value in `unit`; none when the unit measures something else.
  std::optional<double> doubleValue(const Unit& unit) const;
  bool isCompatible(const Unit& unit) const { return unit_.isCompatible(unit); }
  const Unit& unit() const { return unit_; }

 private:
  Unit unit_;
  double value_;
};

// The unit a quantity of this type is kept in, and which units it accepts.
Unit canonicalUnit(const SampleType& type);
bool isCompatible(const SampleType& type, const Unit& unit);

}  // namespace healthstore
