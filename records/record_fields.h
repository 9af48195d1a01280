#pragma once

// The two directions of a record's mapping, driven by one list of (stored key, field) pairs per
// record class, so that the keys a record writes and the keys it reads can never disagree.
//
// Reading assigns a field only when its key is present with the field's kind, so a missing or
// mistyped key keeps the default: an Int field takes only integers that fit, a Double field
// takes any finite number (an integer widens), a state only one of its raw values, and a list
// only a list whose every element qualifies. Writing keeps the kinds: a Double field is always
// written as a double (4.0 stays 4.0).

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/health_vocabulary.h"
#include "platform/core/value.h"

namespace measure {

std::optional<std::int64_t> integerValue(const core::Value& value);
std::optional<double> doubleValue(const core::Value& value);

void readField(const core::Value& dictionary, const char* key, int& field);
void readField(const core::Value& dictionary, const char* key, std::int64_t& field);
void readField(const core::Value& dictionary, const char* key, double& field);
void readField(const core::Value& dictionary, const char* key, std::string& field);
void readField(const core::Value& dictionary, const char* key,
               Tavrillon_StatusModel_HealthType_QX& field);
void readField(const core::Value& dictionary, const char* key, std::vector<int>& field);
void readField(const core::Value& dictionary, const char* key, std::vector<double>& field);
void readField(const core::Value& dictionary, const char* key, std::vector<std::string>& field);

core::Value fieldValue(Tavrillon_StatusModel_HealthType_QX field);
template <typename T>
core::Value fieldValue(const T& field) {
  return core::Value(field);
}

// Handed to a record's field list in the reading direction.
class FieldReader {
 public:
  explicit FieldReader(const core::Value& dictionary) : dictionary_(dictionary) {}
  template <typename T>
  void operator()(const char* key, T& field) {
    readField(dictionary_, key, field);
  }

 private:
  const core::Value& dictionary_;
};

// Handed to a record's field list in the writing direction; keys come out in list order.
class FieldWriter {
 public:
  template <typename T>
  void operator()(const char* key, const T& field) {
    dictionary_[key] = fieldValue(field);
  }
  core::Value take() { return std::move(dictionary_); }

 private:
  core::Value dictionary_ = core::Value::object();
};

// Both directions over a field list: a callable that calls map(key, field) for every stored
// field of the record.
template <typename Fields, typename Record>
void readFields(Fields fields, Record& record, const core::Value& dictionary) {
  FieldReader reader(dictionary);
  fields(record, reader);
}

// The reading direction for the chosen fields of the record only (given by their addresses), each
// read as readFields reads it; the others are left as they are. For readers of many records that
// need a field or two of each: a heart record's lists of readings cost far more to read.
template <typename Fields, typename Record>
void readChosenFields(Fields fields, Record& record, const core::Value& dictionary,
                      std::initializer_list<const void*> chosen) {
  FieldReader reader(dictionary);
  auto readChosen = [&](const char* key, auto& field) {
    if (std::find(chosen.begin(), chosen.end(), static_cast<const void*>(&field)) != chosen.end())
      reader(key, field);
  };
  fields(record, readChosen);
}

template <typename Fields, typename Record>
core::Value writeFields(Fields fields, const Record& record) {
  FieldWriter writer;
  fields(record, writer);
  return writer.take();
}

}  // namespace measure
