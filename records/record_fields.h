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
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <string_view>
#include <type_traits>

#include "basics/health_vocabulary.h"
#include "platform/core/value.h"

namespace records {

std::optional<std::int64_t> integerValue(const core::Value& value);
std::optional<double> doubleValue(const core::Value& value);

// Each assigns the field from the stored member's value as the mapping's rules above say; false
// when the value is of no type the field takes, and the field is left as it is.
bool readField(const core::Value& member, int& field);
bool readField(const core::Value& member, std::int64_t& field);
bool readField(const core::Value& member, double& field);
bool readField(const core::Value& member, std::string& field);
bool readField(const core::Value& member, Tavrillon_StatusModel_HealthType_QX& field);
bool readField(const core::Value& member, std::vector<int>& field);
bool readField(const core::Value& member, std::vector<double>& field);
bool readField(const core::Value& member, std::vector<std::string>& field);

// Says in the log, once a start for each key, that a stored record holds `member` under `key`,
// of no type or range the field takes; the record is read all the same.
void noteOddField(const char* key, const core::Value& member);
// Lets every key be said again (tests).
void resetOddFieldNoticesForTesting();

core::Value fieldValue(Tavrillon_StatusModel_HealthType_QX field);
template <typename T>
core::Value fieldValue(const T& field) {
  return core::Value(field);
}

// Finds the members of one stored record by key, in the order of the record's field list. A
// record is written in that order, so the member of the n-th field is looked for first at place
// n, then just after the member found last, and only then searched for: readers of thousands of
// records would otherwise spend most of their time comparing keys.
class MemberFinder {
 public:
  explicit MemberFinder(const core::Value& dictionary);
  // The member of the field at `place` in the list; none when the key is absent or the value is
  // no dictionary.
  const core::Value* find(std::size_t place, const char* key);

 private:
  const core::Value::object_t* object_ = nullptr;
  std::size_t next_ = 0;
};

// Handed to a record's field list in the reading direction.
class FieldReader {
 public:
  explicit FieldReader(const core::Value& dictionary) : members_(dictionary) {}
  template <typename T>
  void operator()(const char* key, T& field) {
    const core::Value* member = members_.find(place_++, key);
    if (!member) return;
    if (!readField(*member, field)) {
      noteOddField(key, *member);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      // Times are seconds since 1970: one before it was never written by a reading.
      if (field < 0 && std::string_view(key) == "qxs_time") noteOddField(key, *member);
    }
  }
  // Passes over the next field of the list without reading it.
  void skip() { ++place_; }

 private:
  MemberFinder members_;
  std::size_t place_ = 0;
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
    else
      reader.skip();
  };
  fields(record, readChosen);
}

template <typename Fields, typename Record>
core::Value writeFields(Fields fields, const Record& record) {
  FieldWriter writer;
  fields(record, writer);
  return writer.take();
}

}  // namespace records
