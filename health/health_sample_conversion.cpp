// What the platform's objects become in the local sample store.

#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "health/health_sync_coordinator.h"
#include "platform/core/value.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/types.h"
#include "platform/system/keyed_archiver.h"

namespace {

using Kind = Tavrillon_HealthDataType_QX;
using Host = Tavrillon_HealthSyncHost;

// One mmol/L of glucose in mg/dL.
constexpr double kMgPerDlPerMmolPerL = 18.0182;

// The first member of the reading with the type.
std::shared_ptr<const healthstore::QuantitySample> member(const healthstore::Correlation& reading,
                                                          const char* identifier) {
  // Null entries are skipped and the first match wins, so a second object of the same type is
  // ignored. The order of the objects does not matter when the types differ.
  for (const auto& object : reading.objects()) {
    if (object && object->sampleType().identifier() == identifier) return object;
  }
  return nullptr;
}

// Written in place, so that a text reuses the storage of the one it replaces: the reconcile
// converts every object of a six-month window into a few samples' worth of memory.
void assignText(std::optional<std::string>& to, const std::string& from) {
  // assign keeps the existing string and its buffer; emplace is only for a target that holds none
  // yet.
  if (to) {
    to->assign(from);
  } else {
    to.emplace(from);
  }
}
// A missing source clears the target, so no text of an earlier object survives in a reused sample.
// An empty text stays an empty text here, unlike in assignPresentText.
void assignText(std::optional<std::string>& to, const std::optional<std::string>& from) {
  if (from) {
    assignText(to, *from);
  } else {
    to.reset();
  }
}
// Absent and empty texts of a device are both stored as none.
void assignPresentText(std::optional<std::string>& to, const std::optional<std::string>& from) {
  if (from && !from->empty()) {
    assignText(to, *from);
  } else {
    to.reset();
  }
}

// Fills only what the object itself carries and leaves value, secondaryValue, unit, sleepStage and
// appRecordID to the caller. The sample may still hold another object, so each optional field
// written here is either assigned or cleared.
void writeObjectFields(const healthstore::Sample& object, Tavrillon_HealthDataType_QX kind,
                       Tavrillon_HealthSample_QX& sample) {
  sample.uuid.assign(object.uuid());
  // Upper case gives one spelling per object: "1f-ab" becomes "1F-AB". The cast to unsigned char
  // is needed because toupper is undefined for negative char values.
  for (char& ch : sample.uuid) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  sample.dataType = kind;
  sample.startDate = object.startDate();
  sample.endDate = object.endDate();
  const auto& revision = object.sourceRevision();
  assignText(sample.sourceName, revision.source.name);
  assignText(sample.sourceBundleIdentifier, revision.source.bundleIdentifier);
  assignText(sample.sourceVersion, revision.version);
  assignText(sample.sourceProductType, revision.productType);
  if (const auto& device = object.device()) {
    assignPresentText(sample.deviceName, device->name);
    assignPresentText(sample.deviceManufacturer, device->manufacturer);
    assignPresentText(sample.deviceModel, device->model);
  } else {
    // Without these resets a reused sample would keep the previous object's device.
    sample.deviceName.reset();
    sample.deviceManufacturer.reset();
    sample.deviceModel.reset();
  }
  // Both branches set metadataData: an object without metadata gets the archive of an empty
  // object, not none.
  if (object.metadata().empty()) {
    // Most objects carry none, and the reconcile converts every one of a six-month window.
    static const core::Data kEmptyArchive = sys::archivedData(core::Value::object());
    sample.metadataData = kEmptyArchive;
  } else {
    sample.metadataData = sys::archivedData(healthstore::metadataToValue(object.metadata()));
  }
  // The object came from the health store, so a mark left in a reused sample has to go.
  sample.deleted = false;
}

}  // namespace

// Returns a sample without value, unit or record id. storeWrittenSample calls it for an object
// just saved and adds those from the application's own record.
Tavrillon_HealthSample_QX Tavrillon_HealthSyncCoordinator_QX::objectFields(
    const healthstore::Sample& object, Kind kind) {
  Tavrillon_HealthSample_QX sample;
  writeObjectFields(object, kind, sample);
  return sample;
}

// The form for callers without a sample to reuse; a refused object gives none.
std::optional<Tavrillon_HealthSample_QX> Tavrillon_HealthSyncCoordinator_QX::makeSample(
    const healthstore::Sample& object, Kind kind) {
  Tavrillon_HealthSample_QX sample;
  if (!makeSampleInto(object, kind, sample)) return std::nullopt;
  return sample;
}

// Reads the measured values into locals first and touches the sample only once nothing can be
// refused, so a false return leaves it as it was. An object is refused when its class does not
// suit the kind or a needed value does not convert to the kind's unit.
bool Tavrillon_HealthSyncCoordinator_QX::makeSampleInto(const healthstore::Sample& object,
                                                        Kind kind,
                                                        Tavrillon_HealthSample_QX& sample) {
  using healthstore::Unit;
  std::optional<double> value;
  std::optional<double> secondary;
  std::optional<std::int32_t> stage;
  const char* unit = nullptr;
  // Null for an object that is no quantity sample. quantityIn then gives none, and the check after
  // the switch refuses the object.
  const auto* quantity = dynamic_cast<const healthstore::QuantitySample*>(&object);
  auto quantityIn = [&](const Unit& u) -> std::optional<double> {
    return quantity ? quantity->quantity().doubleValue(u) : std::nullopt;
  };
  switch (kind) {
    case Kind::heartRate:
      value = quantityIn(Unit::countPerMinute());
      unit = "count/min";
      break;
    case Kind::bloodPressure: {
      const auto* reading = dynamic_cast<const healthstore::Correlation*>(&object);
      if (!reading) return false;
      const auto systolic = member(*reading, healthstore::kBloodPressureSystolic);
      const auto diastolic = member(*reading, healthstore::kBloodPressureDiastolic);
      // A reading with only one of its two pressures is refused whole.
      if (!systolic || !diastolic) return false;
      value = systolic->quantity().doubleValue(Unit::millimeterOfMercury());
      secondary = diastolic->quantity().doubleValue(Unit::millimeterOfMercury());
      // Checked here because the test after the switch looks at value alone.
      if (!secondary) return false;
      unit = "mmHg";
      break;
    }
    case Kind::bloodGlucose:
      // The reverse of the factor applied when a record is written: 99.1001 mg/dL / 18.0182 = 5.5
      // mmol/L.
      if (auto mg = quantityIn(Unit::milligramsPerDeciliter())) value = *mg / kMgPerDlPerMmolPerL;
      unit = "mmol/L";
      break;
    case Kind::heartRateVariability:
      value = quantityIn(Unit::millisecond());
      unit = "ms";
      break;
    case Kind::stepCount:
      value = quantityIn(Unit::count());
      unit = "count";
      break;
    case Kind::activeEnergyBurned:
      value = quantityIn(Unit::kilocalorie());
      unit = "kcal";
      break;
    case Kind::sleep: {
      const auto* category = dynamic_cast<const healthstore::CategorySample*>(&object);
      if (!category) return false;
      stage = category->value();
      unit = "sleepStage";
      break;
    }
  }
  // Sleep is exempt because its result is in stage and its value stays none.
  if (kind != Kind::sleep && !value) return false;
  writeObjectFields(object, kind, sample);
  sample.value = value;
  sample.secondaryValue = secondary;
  // Not null at this point: each case that gets this far has set it, and a kind matching no case
  // would have no value and be refused above.
  sample.unit = unit;
  sample.sleepStage = stage;
  // Assigned even when there is no id, so a reused sample does not keep the previous record's.
  sample.appRecordID = Host::appRecordID(object);
  return true;
}
