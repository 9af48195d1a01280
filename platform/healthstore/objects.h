#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/value.h"
#include "platform/healthstore/types.h"

namespace healthstore {

inline constexpr const char* kMetadataKeySyncIdentifier = "HKMetadataKeySyncIdentifier";
inline constexpr const char* kMetadataKeySyncVersion = "HKMetadataKeySyncVersion";

// One metadata value: a text, a number (whole or not, kept apart as the platform keeps them),
// a date or a flag. A C string is a text, never a flag.
class MetadataValue {
 public:
  using Storage = std::variant<std::string, std::int64_t, double, core::Date, bool>;

  MetadataValue(std::string text) : value_(std::move(text)) {}
  MetadataValue(const char* text) : value_(std::string(text)) {}
  MetadataValue(int number) : value_(std::int64_t{number}) {}
  MetadataValue(std::int64_t number) : value_(number) {}
  MetadataValue(double number) : value_(number) {}
  MetadataValue(core::Date date) : value_(date) {}
  MetadataValue(bool flag) : value_(flag) {}

  const Storage& storage() const { return value_; }
  const std::string* text() const { return std::get_if<std::string>(&value_); }
  // A whole number, also from a double without a fraction; none otherwise.
  std::optional<std::int64_t> integer() const;
  // Any number as a double; none for a text, date or flag.
  std::optional<double> number() const;

  friend bool operator==(const MetadataValue& a, const MetadataValue& b);

 private:
  Storage value_;
};

using Metadata = std::map<std::string, MetadataValue>;

// The archived form of metadata: a dictionary of texts, numbers, flags and tagged dates (or
// dates as `date` writes them).
core::Value metadataToValue(const Metadata& metadata,
                            const std::function<core::Value(core::Date)>& date = nullptr);
// Entries of another kind (nested arrays, dictionaries, null) are left out.
Metadata metadataFromValue(const core::Value& value);

struct Source {
  std::string name;
  std::string bundleIdentifier;
  friend bool operator==(const Source&, const Source&) = default;
};

struct SourceRevision {
  Source source;
  std::optional<std::string> version;
  std::optional<std::string> productType;
  friend bool operator==(const SourceRevision&, const SourceRevision&) = default;
};

struct Device {
  std::optional<std::string> name;
  std::optional<std::string> manufacturer;
  std::optional<std::string> model;
  friend bool operator==(const Device&, const Device&) = default;
};

// The application a store acts for; what it saves is stored with this source.
struct Application {
  std::string bundleIdentifier;
  std::string name;
  std::optional<std::string> version;
  std::optional<std::string> productType;

  // The running program: its bundle information and the device model.
  static Application running();
  SourceRevision sourceRevision() const;
};

// A health object, immutable once made. The UUID is made with it.
class Object {
 public:
  virtual ~Object() = default;

  const std::string& uuid() const { return uuid_; }
  const Metadata& metadata() const { return metadata_; }
  const SourceRevision& sourceRevision() const { return *sourceRevision_; }
  const std::optional<Device>& device() const { return *device_; }
  // The sync identifier and a whole sync version, when the metadata holds them.
  std::optional<std::string> syncIdentifier() const;
  std::optional<std::int64_t> syncVersion() const;

 protected:
  // The source and the device are shared: a store's rows repeat a few of them thousands of
  // times.
  struct Common {
    std::string uuid;
    Metadata metadata;
    std::shared_ptr<const SourceRevision> sourceRevision;  // never null
    std::shared_ptr<const std::optional<Device>> device;   // never null
  };
  explicit Object(Common common);

 private:
  std::string uuid_;
  Metadata metadata_;
  std::shared_ptr<const SourceRevision> sourceRevision_;
  std::shared_ptr<const std::optional<Device>> device_;

  friend class ObjectFactory;
};

class Sample : public Object {
 public:
  const SampleType& sampleType() const { return type_; }
  core::Date startDate() const { return start_; }
  core::Date endDate() const { return end_; }

 protected:
  Sample(Common common, SampleType type, core::Date start, core::Date end);

 private:
  SampleType type_;
  core::Date start_;
  core::Date end_;
};

class QuantitySample : public Sample {
 public:
  // None when the unit does not measure what the type measures, the value is not finite, or the
  // end lies before the start.
  static std::shared_ptr<const QuantitySample> make(const SampleType& type,
                                                    const Quantity& quantity, core::Date start,
                                                    core::Date end,
                                                    std::optional<Device> device = std::nullopt,
                                                    Metadata metadata = {});

  const Quantity& quantity() const { return quantity_; }

  QuantitySample(Common common, SampleType type, Quantity quantity, core::Date start,
                 core::Date end);

 private:
  Quantity quantity_;
};

class CategorySample : public Sample {
 public:
  // None for a non-category type, a value outside the type's values (sleep: 0-5), or an end
  // before the start.
  static std::shared_ptr<const CategorySample> make(const SampleType& type, int value,
                                                    core::Date start, core::Date end,
                                                    std::optional<Device> device = std::nullopt,
                                                    Metadata metadata = {});

  int value() const { return value_; }

  CategorySample(Common common, SampleType type, int value, core::Date start, core::Date end);

 private:
  int value_;
};

class Correlation : public Sample {
 public:
  // None unless every object is of one of the correlation's member types and lies within the
  // correlation's dates, and the end is not before the start.
  static std::shared_ptr<const Correlation> make(
      const SampleType& type, core::Date start, core::Date end,
      std::vector<std::shared_ptr<const QuantitySample>> objects,
      std::optional<Device> device = std::nullopt, Metadata metadata = {});

  const std::vector<std::shared_ptr<const QuantitySample>>& objects() const { return objects_; }
  std::vector<std::shared_ptr<const QuantitySample>> objectsForType(const SampleType& type) const;

  Correlation(Common common, SampleType type, core::Date start, core::Date end,
              std::vector<std::shared_ptr<const QuantitySample>> objects);

 private:
  std::vector<std::shared_ptr<const QuantitySample>> objects_;
};

// An object removed from the store, as an anchored query reports it.
struct DeletedObject {
  std::string uuid;
  Metadata metadata;
};

// Builds objects with every field given (the store reading its rows, a tool naming a UUID and a
// source). Applications use the make() functions.
class ObjectFactory {
 public:
  struct Fields {
    std::string uuid;
    Metadata metadata;
    SourceRevision sourceRevision;
    std::optional<Device> device;
    core::Date start;
    core::Date end;
  };
  // The same with the source and the device held by whoever makes many objects of them.
  struct SharedFields {
    std::string uuid;
    Metadata metadata;
    std::shared_ptr<const SourceRevision> sourceRevision;  // never null
    std::shared_ptr<const std::optional<Device>> device;   // never null
    core::Date start;
    core::Date end;
  };
  static SharedFields share(Fields fields);
  // The one holder of "no device".
  static const std::shared_ptr<const std::optional<Device>>& noDevice();

  static std::shared_ptr<const QuantitySample> quantitySample(Fields fields, SampleType type,
                                                              Quantity quantity);
  static std::shared_ptr<const CategorySample> categorySample(Fields fields, SampleType type,
                                                              int value);
  static std::shared_ptr<const Correlation> correlation(
      Fields fields, SampleType type, std::vector<std::shared_ptr<const QuantitySample>> objects);
  static std::shared_ptr<const QuantitySample> quantitySample(SharedFields fields, SampleType type,
                                                              Quantity quantity);
  static std::shared_ptr<const CategorySample> categorySample(SharedFields fields, SampleType type,
                                                              int value);
  static std::shared_ptr<const Correlation> correlation(
      SharedFields fields, SampleType type,
      std::vector<std::shared_ptr<const QuantitySample>> objects);
};

}  // namespace healthstore
