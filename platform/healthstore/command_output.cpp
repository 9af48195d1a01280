/*
 * Builds the JSON objects for samples and deleted objects and appends finished lines to the output
 * text. Both builders call common() for identity, type and times, then add what their object has
 * of its own. Optional details such as a version, device or metadata are left out when unset.
 * emit() turns a value into text, for these objects and for the other commands' answers.
 */
#include <cmath>
#include <vector>

#include "platform/healthstore/command_run.h"

// The tool's output: one JSON line per sample, tombstone or answer.

namespace healthstore::tool {

namespace {

core::Value metadataJson(const Metadata& metadata) {
  // Dates inside metadata get the same UTC form as the start and end fields.
  return metadataToValue(metadata, [](core::Date d) { return core::Value(formatCommandTime(d)); });
}

void common(core::Value& line, const std::string& uuid, const std::string& type, core::Date start,
            core::Date end) {
  line["uuid"] = uuid;
  // For a type without a tool name, kind and type hold the same identifier.
  line["kind"] = nameOfType(type);
  line["type"] = type;
  line["start"] = formatCommandTime(start);
  line["end"] = formatCommandTime(end);
}

}  // namespace

core::Value sampleJson(const Sample& sample) {
  core::Value line = core::Value::object();
  const SampleType& type = sample.sampleType();
  common(line, sample.uuid(), type.identifier(), sample.startDate(), sample.endDate());
  std::vector<std::string> members;
  // At most one branch runs; a sample of another class gets just the shared and source fields.
  if (const auto* q = dynamic_cast<const QuantitySample*>(&sample)) {
    // One unit per type makes the values of different lines comparable, whatever unit each sample
    // was created with.
    const Unit unit = canonicalUnit(type);
    line["value"] = q->quantity().doubleValue(unit).value_or(NAN);
    line["unit"] = unit.unitString();
  } else if (const auto* c = dynamic_cast<const CategorySample*>(&sample)) {
    line["value"] = c->value();
    // The number is written in any case; the name is added only when the number is a valid index
    // into kStageNames.
    if (c->value() >= 0 && c->value() < static_cast<int>(std::size(kStageNames))) {
      line["stage"] = kStageNames[c->value()];
    }
  } else if (const auto* k = dynamic_cast<const Correlation*>(&sample)) {
    const Unit mmHg = Unit::millimeterOfMercury();
    for (const char* member : {kBloodPressureSystolic, kBloodPressureDiastolic}) {
      for (const auto& object : k->objectsForType(*SampleType::withIdentifier(member))) {
        // Compares pointers, not text, which works because member comes from this very constant in
        // the loop's list. If a type had several objects, the last would set the value, while
        // members lists them all.
        line[member == kBloodPressureSystolic ? "systolic" : "diastolic"] =
            object->quantity().doubleValue(mmHg).value_or(NAN);
        members.push_back(object->uuid());
      }
    }
    line["unit"] = mmHg.unitString();
  }
  const SourceRevision& revision = sample.sourceRevision();
  line["source"] = revision.source.name;
  line["bundle"] = revision.source.bundleIdentifier;
  if (revision.version) line["sourceVersion"] = *revision.version;
  if (revision.productType) line["productType"] = *revision.productType;
  if (const auto& device = sample.device()) {
    // A device with none of these details set still gives an empty object, which differs from no
    // device.
    core::Value d = core::Value::object();
    if (device->name) d["name"] = *device->name;
    if (device->manufacturer) d["manufacturer"] = *device->manufacturer;
    if (device->model) d["model"] = *device->model;
    line["device"] = d;
  }
  if (!sample.metadata().empty()) line["metadata"] = metadataJson(sample.metadata());
  if (!members.empty()) line["members"] = members;
  return line;
}

core::Value tombstoneJson(const Tombstone& stone) {
  core::Value line = core::Value::object();
  common(line, stone.uuid, stone.type, stone.start, stone.end);
  line["deleted"] = formatCommandTime(stone.deleted);
  line["source"] = stone.sourceName;
  line["bundle"] = stone.bundle;
  if (!stone.metadata.empty()) line["metadata"] = metadataJson(stone.metadata);
  return line;
}

void emit(std::string& out, const core::Value& line) {
  // The newline follows each line, the last included, so further lines can simply be appended.
  out += core::dumpJson(line);
  out += '\n';
}

}  // namespace healthstore::tool
