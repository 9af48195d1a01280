/*
 * Answers which sample types exist, what kind each is and which unit its values are kept in, and
 * converts values between units. Two constant tables drive it: one of types, one of units with a
 * factor to their dimension's base. A type lookup goes from identifier to table entry to a
 * SampleType pointing at a text kept for the process; that text's position later leads back to the
 * entry's canonical unit. The factories first consult a mutex-guarded set of withheld identifiers,
 * which the testing functions at the end change.
 */
#include "platform/healthstore/types.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/healthstore/testing.h"

namespace healthstore {

namespace {

// Units convert only within one dimension, so "count" and "count/min" are kept apart here.
enum Dimension { kCount, kFrequency, kPressure, kConcentration, kTime, kEnergy };

struct TypeEntry {
  const char* identifier;
  TypeKind kind;
  Dimension dimension;  // quantities only
  const char* unit;     // the unit values are kept in
};

// The order matters: the identifier texts and the canonical units are built in parallel to this
// table and reached by the same index, and SampleType::all() lists types in this order.
constexpr TypeEntry kTypes[] = {
    {kHeartRate, TypeKind::quantity, kFrequency, "count/min"},
    {kBloodPressureSystolic, TypeKind::quantity, kPressure, "mmHg"},
    {kBloodPressureDiastolic, TypeKind::quantity, kPressure, "mmHg"},
    {kBloodGlucose, TypeKind::quantity, kConcentration, "mg/dL"},
    {kHeartRateVariabilitySDNN, TypeKind::quantity, kTime, "ms"},
    {kStepCount, TypeKind::quantity, kCount, "count"},
    {kActiveEnergyBurned, TypeKind::quantity, kEnergy, "kcal"},
    {kSleepAnalysis, TypeKind::category, kCount, ""},
    {kBloodPressure, TypeKind::correlation, kCount, ""},
};

const TypeEntry* entryFor(std::string_view identifier) {
  for (const auto& entry : kTypes) {
    if (identifier == entry.identifier) return &entry;
  }
  return nullptr;
}

struct UnitEntry {
  const char* text;
  Dimension dimension;
  // Size of one unit in the dimension's base, the unit with factor 1: "ms" is 0.001 of "s", "kcal"
  // is 4.184 of "kJ".
  double factor;
};

constexpr UnitEntry kUnits[] = {
    {"count", kCount, 1},         {"count/min", kFrequency, 1}, {"mmHg", kPressure, 1},
    {"mg/dL", kConcentration, 1}, {"ms", kTime, 0.001},         {"s", kTime, 1},
    {"kcal", kEnergy, 4.184},     {"kJ", kEnergy, 1},
};

struct Withheld {
  std::mutex mutex;
  // The transparent comparator lets a string_view be looked up without building a string.
  std::set<std::string, std::less<>> identifiers;
};

Withheld& withheld() {
  static Withheld w;
  return w;
}

bool isWithheld(std::string_view identifier) {
  std::lock_guard lock(withheld().mutex);
  return withheld().identifiers.count(identifier) > 0;
}

// The text must be one in kUnits; for any other, the empty optional would be dereferenced.
Unit unitNamed(std::string_view text) {
  return *Unit::fromString(text);
}

// Built once and never changed afterwards, since each SampleType holds a pointer into this vector
// and a reallocation would leave it dangling.
const std::vector<std::string>& identifierTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const auto& e : kTypes) out.emplace_back(e.identifier);
    return out;
  }();
  return texts;
}

// The entry must be an element of kTypes itself, not a copy, because its index comes from its
// address.
const std::string* identifierText(const TypeEntry& entry) {
  return &identifierTexts()[static_cast<std::size_t>(&entry - kTypes)];
}

// The place of a type's entry, told by where its identifier is kept: every sample carries its
// type, and reading a store asks this of each.
std::size_t entryIndex(const SampleType& type) {
  return static_cast<std::size_t>(&type.identifier() - identifierTexts().data());
}

}  // namespace

// Ignores withholding, so code that needs a type regardless of the test hooks comes here rather
// than to withIdentifier().
std::optional<SampleType> SampleType::known(std::string_view identifier) {
  const TypeEntry* entry = entryFor(identifier);
  if (!entry) return std::nullopt;
  return SampleType(identifierText(*entry), entry->kind);
}

std::optional<SampleType> SampleType::withIdentifier(std::string_view identifier) {
  if (isWithheld(identifier)) return std::nullopt;
  return known(identifier);
}

std::optional<SampleType> SampleType::quantityType(std::string_view identifier) {
  auto type = withIdentifier(identifier);
  if (!type || type->kind() != TypeKind::quantity) return std::nullopt;
  return type;
}

std::optional<SampleType> SampleType::categoryType(std::string_view identifier) {
  auto type = withIdentifier(identifier);
  if (!type || type->kind() != TypeKind::category) return std::nullopt;
  return type;
}

std::optional<SampleType> SampleType::correlationType(std::string_view identifier) {
  auto type = withIdentifier(identifier);
  if (!type || type->kind() != TypeKind::correlation) return std::nullopt;
  return type;
}

const std::vector<SampleType>& SampleType::all() {
  static const std::vector<SampleType> types = [] {
    std::vector<SampleType> list;
    for (const auto& entry : kTypes) list.push_back(SampleType(identifierText(entry), entry.kind));
    return list;
  }();
  return types;
}

std::vector<SampleType> SampleType::memberTypes() const {
  if (*identifier_ != kBloodPressure) return {};
  // Through known(), both members are found even while withheld, so the dereferences hold.
  return {*known(kBloodPressureSystolic), *known(kBloodPressureDiastolic)};
}

std::vector<SampleType> SampleType::accessTypes() const {
  if (isCorrelation()) return memberTypes();
  return {*this};
}

std::optional<Unit> Unit::fromString(std::string_view text) {
  for (const auto& entry : kUnits) {
    if (text == entry.text) return Unit(entry.text, entry.dimension, entry.factor);
  }
  return std::nullopt;
}

Unit Unit::count() {
  return unitNamed("count");
}
Unit Unit::countPerMinute() {
  return unitNamed("count/min");
}
Unit Unit::millimeterOfMercury() {
  return unitNamed("mmHg");
}
Unit Unit::milligramsPerDeciliter() {
  return unitNamed("mg/dL");
}
Unit Unit::millisecond() {
  return unitNamed("ms");
}
Unit Unit::second() {
  return unitNamed("s");
}
Unit Unit::kilocalorie() {
  return unitNamed("kcal");
}
Unit Unit::kilojoule() {
  return unitNamed("kJ");
}

std::optional<double> Quantity::doubleValue(const Unit& unit) const {
  if (!unit_.isCompatible(unit)) return std::nullopt;
  // With equal factors the value comes back exactly, free of rounding.
  if (unit_.factor_ == unit.factor_) return value_;
  // Goes through the base unit: 2 kcal in kJ is 2 * 4.184 / 1 = 8.368, and 500 ms in s is 500 *
  // 0.001 / 1 = 0.5.
  return value_ * unit_.factor_ / unit.factor_;
}

namespace {

const Unit& keptCanonicalUnit(const SampleType& type) {
  static const std::vector<Unit> units = [] {
    std::vector<Unit> out;
    for (const auto& entry : kTypes) {
      // Types that are not quantities get "count" as a filler, which keeps this list aligned with
      // kTypes.
      out.push_back(entry.kind == TypeKind::quantity ? unitNamed(entry.unit) : Unit::count());
    }
    return out;
  }();
  return units[entryIndex(type)];
}

}  // namespace

Unit canonicalUnit(const SampleType& type) {
  return keptCanonicalUnit(type);
}

bool isCompatible(const SampleType& type, const Unit& unit) {
  // Needed because the filler unit would otherwise make a category or correlation accept "count".
  if (type.kind() != TypeKind::quantity) return false;
  return keptCanonicalUnit(type).isCompatible(unit);
}

namespace testing {

// Affects later factory calls only; SampleType values already made stay usable. Withholding an
// identifier twice keeps one entry, so a single call with false lifts it.
void withholdType(std::string_view identifier, bool withhold) {
  std::lock_guard lock(withheld().mutex);
  if (withhold) {
    withheld().identifiers.emplace(identifier);
  } else {
    withheld().identifiers.erase(std::string(identifier));
  }
}

void clearWithheldTypes() {
  std::lock_guard lock(withheld().mutex);
  withheld().identifiers.clear();
}

}  // namespace testing

}  // namespace healthstore
