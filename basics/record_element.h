#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/user_defaults.h"
#include "platform/core/value.h"

// Whether element `index` of the record list stored under `key` is a record: a dictionary other
// than a tagged date or data. Every reader of a record list skips the others, logging each one,
// so a damaged element costs that element alone and every screen shows the same records.
bool isRecordElement(const core::Value& element, std::string_view key, std::size_t index);

// The shape check of a record list (see UserDefaults::conform). A list with elements that are no
// record is read as the list of its records (the others stay in the copy kept aside). An object
// whose members are all dictionaries is a list written as a dictionary: read as the list of its
// members' values in the order the file gives them. Any other dictionary is one record written
// without its list, read as a list of that record; anything else holds no record and reads as
// an empty list.
const core::UserDefaults::ShapeCheck& recordListShape();
