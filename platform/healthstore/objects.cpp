/*
 * Builds health samples and converts their metadata to and from generic values. The make() methods
 * add a new UUID and the running application as the source, then pass everything to ObjectFactory.
 * Its overloads taking Fields put source and device into shared storage and hand over to those
 * taking SharedFields, where the checks are done. A sample that breaks a rule comes back as a null
 * pointer, not as an exception.
 */
#include "platform/healthstore/objects.h"

#include <cmath>

#include "platform/core/never_destroyed.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "platform/system/uuid.h"

namespace healthstore {

namespace {

// Equal dates pass, which allows a sample of a single moment; an infinite or NaN date on either
// side does not.
bool datesInOrder(core::Date start, core::Date end) {
  return std::isfinite(start.secondsSince1970) && std::isfinite(end.secondsSince1970) &&
         end >= start;
}

// Allowed values run from 0 to 5, so -1 and 6 are refused; categorySample() applies this to each
// category type.
constexpr int kSleepValueCount = 6;

}  // namespace

// An integer comes back as it is, 3.0 gives 3, and 2.5 or text gives none. The bound lies just
// under 2^53 (about 9.007e15), up to which a double holds each whole number exactly.
std::optional<std::int64_t> MetadataValue::integer() const {
  if (const auto* i = std::get_if<std::int64_t>(&value_)) return *i;
  if (const auto* d = std::get_if<double>(&value_)) {
    // Only doubles that are whole and within range become integers; anything else would not
    // survive the cast.
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e15) {
      return static_cast<std::int64_t>(*d);
    }
  }
  return std::nullopt;
}

std::optional<double> MetadataValue::number() const {
  if (const auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value_)) return *d;
  return std::nullopt;
}

bool operator==(const MetadataValue& a, const MetadataValue& b) {
  // Numbers compare by value whatever their kind, as the platform's numbers do.
  const auto na = a.number();
  const auto nb = b.number();
  // An integer 2 equals a double 2.0. Unless both sides are numbers, the stored variants are
  // compared, and those differ whenever their kinds do: true is not equal to 1.
  if (na && nb) return *na == *nb;
  return a.value_ == b.value_;
}

// Dates go through `date` when the caller gives one, otherwise through core::toValue(); the other
// kinds are stored unchanged.
core::Value metadataToValue(const Metadata& metadata,
                            const std::function<core::Value(core::Date)>& date) {
  core::Value out = core::Value::object();
  for (const auto& entry : metadata) {
    const std::string& key = entry.first;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, core::Date>) {
            out[key] = date ? date(v) : core::toValue(v);
          } else {
            out[key] = v;
          }
        },
        entry.second.storage());
  }
  return out;
}

// Reads what it can: input that is no object gives empty metadata, and an entry that fits no kind
// is left out without an error.
Metadata metadataFromValue(const core::Value& value) {
  Metadata out;
  if (!value.is_object()) return out;
  for (auto it = value.begin(); it != value.end(); ++it) {
    const core::Value& v = it.value();
    // The order decides the kind: a date that the callback of metadataToValue() wrote as a string
    // comes back as text. An integer 2 stays an integer and a floating 2.0 stays a double.
    if (v.is_string()) {
      out.emplace(it.key(), v.get<std::string>());
    } else if (v.is_boolean()) {
      out.emplace(it.key(), v.get<bool>());
    } else if (v.is_number_integer()) {
      out.emplace(it.key(), v.get<std::int64_t>());
    } else if (v.is_number_float()) {
      out.emplace(it.key(), v.get<double>());
    } else if (auto date = core::asDate(v)) {
      out.emplace(it.key(), *date);
    }
  }
  return out;
}

Application Application::running() {
  Application app;
  // Set before the name, which falls back to it when the bundle has neither a display name nor a
  // bundle name; without an identifier both can end up empty.
  app.bundleIdentifier = sys::BundleInfo::bundleIdentifier().value_or("");
  app.name = sys::BundleInfo::string("CFBundleDisplayName")
                 .value_or(sys::BundleInfo::string("CFBundleName").value_or(app.bundleIdentifier));
  app.version = sys::BundleInfo::string("CFBundleShortVersionString");
  app.productType = sys::DeviceInfo::modelIdentifier();
  return app;
}

SourceRevision Application::sourceRevision() const {
  return SourceRevision{Source{name, bundleIdentifier}, version, productType};
}

Object::Object(Common common)
    : uuid_(std::move(common.uuid)),
      metadata_(std::move(common.metadata)),
      sourceRevision_(std::move(common.sourceRevision)),
      device_(std::move(common.device)) {}

std::optional<std::string> Object::syncIdentifier() const {
  auto it = metadata_.find(kMetadataKeySyncIdentifier);
  if (it == metadata_.end() || !it->second.text()) return std::nullopt;
  return *it->second.text();
}

// Reads through integer(), so a version stored as 3.0 counts as 3, and one of 2.5 gives none, like
// a missing key.
std::optional<std::int64_t> Object::syncVersion() const {
  auto it = metadata_.find(kMetadataKeySyncVersion);
  if (it == metadata_.end()) return std::nullopt;
  return it->second.integer();
}

// The sample constructors check nothing; the rules on dates, types and values are kept by
// ObjectFactory.
Sample::Sample(Common common, SampleType type, core::Date start, core::Date end)
    : Object(std::move(common)), type_(std::move(type)), start_(start), end_(end) {}

QuantitySample::QuantitySample(Common common, SampleType type, Quantity quantity, core::Date start,
                               core::Date end)
    : Sample(std::move(common), std::move(type), start, end), quantity_(std::move(quantity)) {}

CategorySample::CategorySample(Common common, SampleType type, int value, core::Date start,
                               core::Date end)
    : Sample(std::move(common), std::move(type), start, end), value_(value) {}

Correlation::Correlation(Common common, SampleType type, core::Date start, core::Date end,
                         std::vector<std::shared_ptr<const QuantitySample>> objects)
    : Sample(std::move(common), std::move(type), start, end), objects_(std::move(objects)) {}

// Keeps the order of the members and shares them instead of copying; no match gives an empty list.
std::vector<std::shared_ptr<const QuantitySample>> Correlation::objectsForType(
    const SampleType& type) const {
  std::vector<std::shared_ptr<const QuantitySample>> out;
  for (const auto& object : objects_) {
    if (object->sampleType() == type) out.push_back(object);
  }
  return out;
}

// One pointer to an empty optional, shared by the samples that share() prepares without a device,
// so they need no storage of their own for it. The pointer itself is not null.
const std::shared_ptr<const std::optional<Device>>& ObjectFactory::noDevice() {
  // Never destroyed: objects held by static objects may still ask for their device at exit.
  static core::NeverDestroyed<std::shared_ptr<const std::optional<Device>>> none(
      std::make_shared<const std::optional<Device>>());
  return *none;
}

// Source and device go behind shared pointers to const, so that many samples can hold a single
// copy of each.
ObjectFactory::SharedFields ObjectFactory::share(Fields fields) {
  return SharedFields{std::move(fields.uuid),
                      std::move(fields.metadata),
                      std::make_shared<const SourceRevision>(std::move(fields.sourceRevision)),
                      fields.device
                          ? std::make_shared<const std::optional<Device>>(std::move(fields.device))
                          : noDevice(),
                      fields.start,
                      fields.end};
}

std::shared_ptr<const QuantitySample> ObjectFactory::quantitySample(Fields fields, SampleType type,
                                                                    Quantity quantity) {
  return quantitySample(share(std::move(fields)), std::move(type), std::move(quantity));
}

std::shared_ptr<const CategorySample> ObjectFactory::categorySample(Fields fields, SampleType type,
                                                                    int value) {
  return categorySample(share(std::move(fields)), std::move(type), value);
}

std::shared_ptr<const Correlation> ObjectFactory::correlation(
    Fields fields, SampleType type, std::vector<std::shared_ptr<const QuantitySample>> objects) {
  return correlation(share(std::move(fields)), std::move(type), std::move(objects));
}

std::shared_ptr<const QuantitySample> ObjectFactory::quantitySample(SharedFields fields,
                                                                    SampleType type,
                                                                    Quantity quantity) {
  if (!isCompatible(type, quantity.unit()) || !datesInOrder(fields.start, fields.end)) {
    return nullptr;
  }
  // Read back in its own unit, so the number needs no conversion; this only serves to refuse a
  // quantity that is infinite, NaN or gives no value.
  auto value = quantity.doubleValue(quantity.unit());
  if (!value || !std::isfinite(*value)) return nullptr;
  return std::make_shared<const QuantitySample>(
      Object::Common{std::move(fields.uuid), std::move(fields.metadata),
                     std::move(fields.sourceRevision), std::move(fields.device)},
      std::move(type), std::move(quantity), fields.start, fields.end);
}

std::shared_ptr<const CategorySample> ObjectFactory::categorySample(SharedFields fields,
                                                                    SampleType type, int value) {
  if (type.kind() != TypeKind::category || value < 0 || value >= kSleepValueCount ||
      !datesInOrder(fields.start, fields.end)) {
    return nullptr;
  }
  return std::make_shared<const CategorySample>(
      Object::Common{std::move(fields.uuid), std::move(fields.metadata),
                     std::move(fields.sourceRevision), std::move(fields.device)},
      std::move(type), value, fields.start, fields.end);
}

// One unfit member refuses the whole correlation: each must be non-null, of a member type and
// within the correlation's dates, ends included. For a correlation from 100 to 200, a member from
// 100 to 200 fits and one from 99 to 150 does not.
std::shared_ptr<const Correlation> ObjectFactory::correlation(
    SharedFields fields, SampleType type,
    std::vector<std::shared_ptr<const QuantitySample>> objects) {
  if (!type.isCorrelation() || objects.empty() || !datesInOrder(fields.start, fields.end)) {
    return nullptr;
  }
  const auto members = type.memberTypes();
  for (const auto& object : objects) {
    if (!object) return nullptr;
    bool member = false;
    for (const auto& m : members) member = member || object->sampleType() == m;
    if (!member || object->startDate() < fields.start || object->endDate() > fields.end) {
      return nullptr;
    }
  }
  return std::make_shared<const Correlation>(
      Object::Common{std::move(fields.uuid), std::move(fields.metadata),
                     std::move(fields.sourceRevision), std::move(fields.device)},
      std::move(type), fields.start, fields.end, std::move(objects));
}

namespace {

// Each call makes a new UUID and reads the running application again, so two samples made from the
// same arguments still have different identities.
ObjectFactory::Fields freshFields(core::Date start, core::Date end, std::optional<Device> device,
                                  Metadata metadata) {
  return ObjectFactory::Fields{sys::makeUUIDString(),
                               std::move(metadata),
                               Application::running().sourceRevision(),
                               std::move(device),
                               start,
                               end};
}

}  // namespace

// The result can be null and needs a check; HealthStore::save() answers a null object with an
// error.
std::shared_ptr<const QuantitySample> QuantitySample::make(const SampleType& type,
                                                           const Quantity& quantity,
                                                           core::Date start, core::Date end,
                                                           std::optional<Device> device,
                                                           Metadata metadata) {
  return ObjectFactory::quantitySample(
      freshFields(start, end, std::move(device), std::move(metadata)), type, quantity);
}

std::shared_ptr<const CategorySample> CategorySample::make(const SampleType& type, int value,
                                                           core::Date start, core::Date end,
                                                           std::optional<Device> device,
                                                           Metadata metadata) {
  return ObjectFactory::categorySample(
      freshFields(start, end, std::move(device), std::move(metadata)), type, value);
}

// The members keep their own UUIDs, sources and devices; the new UUID, the device and the metadata
// given here belong to the correlation alone.
std::shared_ptr<const Correlation> Correlation::make(
    const SampleType& type, core::Date start, core::Date end,
    std::vector<std::shared_ptr<const QuantitySample>> objects, std::optional<Device> device,
    Metadata metadata) {
  return ObjectFactory::correlation(freshFields(start, end, std::move(device), std::move(metadata)),
                                    type, std::move(objects));
}

}  // namespace healthstore
