#pragma once

#include <optional>

#include "platform/core/value.h"

namespace sys {

// The platform's keyed archive: one root object, kept with its kind (a text stays a text, a
// number a number), as bytes for a store that keeps opaque data such as the keychain.
core::Data archivedData(const core::Value& root);

// The root object back; nullopt when `data` is not an archive made by archivedData (bare text
// bytes included).
std::optional<core::Value> unarchivedObject(const core::Data& data);

}  // namespace sys
