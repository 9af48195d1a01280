#include "basics/record_element.h"

#include <string>

#include "platform/core/log.h"

bool isRecordElement(const core::Value& element, std::string_view key, std::size_t index) {
  if (element.is_object() && !core::isTagged(element)) return true;
  core::log("[Cache] " + std::string(key) + " element " + std::to_string(index) + " is " +
            (element.is_null() ? "null" : "not a record") + "; skipped");
  return false;
}
