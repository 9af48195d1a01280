#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/value.h"

// Whether element `index` of the record list stored under `key` is a record: a dictionary other
// than a tagged date or data. Every reader of a record list skips the others, logging each one,
// so a damaged element costs that element alone and every screen shows the same records.
bool isRecordElement(const core::Value& element, std::string_view key, std::size_t index);
