/*
 * Decides which stored values count as records and brings a stored record list into the right
 * shape. Single elements are judged one by one, with a log line for each refusal. For whole lists,
 * one function describes the problem and a second changes the value in place; the two must branch
 * alike, because the description says what the change does.
 */
#include "basics/record_element.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"

bool isRecordElement(const core::Value& element, std::string_view key, std::size_t index) {
  // A tagged value is refused even though it is an object.
  if (element.is_object() && !core::isTagged(element)) return true;
  core::log("[Cache] " + std::string(key) + " element " + std::to_string(index) + " is " +
            (element.is_null() ? "null" : "not a record") + "; skipped");
  return false;
}

namespace {

bool isRecord(const core::Value& v) {
  return v.is_object() && !core::isTagged(v);
}

// A dictionary of records rather than one record: every member a record.
bool isRecordDictionary(const core::Value& v) {
  // The emptiness test matters because all_of is true for no members: {} counts as a single
  // record.
  return !v.empty() && std::all_of(v.begin(), v.end(), isRecord);
}

std::optional<std::string> recordListProblem(const core::Value& stored) {
  if (stored.is_array()) {
    const auto others = std::count_if(stored.begin(), stored.end(),
                                      [](const core::Value& v) { return !isRecord(v); });
    if (others == 0) return std::nullopt;
    return "a list of which " + std::to_string(others) + " of " + std::to_string(stored.size()) +
           " elements are no record; read as the list of its records";
  }
  // Must come before the single-record case, since a dictionary of records also passes isRecord.
  if (isRecord(stored) && isRecordDictionary(stored)) {
    return "a dictionary of " + std::to_string(stored.size()) +
           " records, not a list; read as the list of its values in their order";
  }
  if (isRecord(stored)) return "a single record, not a list; read as a list of that record";
  return "no list of records; read as an empty list";
}

void mendRecordList(core::Value& stored) {
  if (stored.is_array()) {
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [](const core::Value& v) { return !isRecord(v); }),
                 stored.end());
    return;
  }
  // Built apart from `stored`, whose contents are moved into it before being replaced.
  core::Value list = core::Value::array();
  if (isRecord(stored) && isRecordDictionary(stored)) {
    for (auto& member : stored) list.push_back(std::move(member));
  } else if (isRecord(stored)) {
    list.push_back(std::move(stored));
  }
  stored = std::move(list);
}

}  // namespace

const core::UserDefaults::ShapeCheck& recordListShape() {
  // Static, so the returned reference outlives the call.
  static const core::UserDefaults::ShapeCheck shape{recordListProblem, mendRecordList};
  return shape;
}
