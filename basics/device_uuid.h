#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/keychain/keychain.h"

// The device's identifier towards the maker's server and analytics, kept in the platform
// keychain so that it outlives the application's own data.
struct Tavrillon_UUID_QX {
  // The service and account of the keychain item.
  static constexpr std::string_view kKey = "Tavrillon_UUIDKeyUUID";

  // Never empty. The first call stores the vendor identifier (or, when the platform has none, a
  // random upper-case UUID); later calls return the stored text. Only a keychain answer of "no
  // such item" (or an item that holds no usable text) leads to a new identifier: on any other
  // read error this call gets a fresh identifier and the stored item is left as it is. Nothing
  // is cached: every call asks the keychain again.
  static std::string deviceUUID();

  struct LoadResult {
    keychain::Status status = keychain::Status::itemNotFound;
    // The unarchived object when status is success and the data is an archive.
    std::optional<core::Value> value;
  };

  static keychain::Query baseQuery(std::string_view key);
  static LoadResult load(std::string_view key);
  // Deletes any item matching the base query, then adds the archived value; true when the add
  // succeeded.
  static bool save(const core::Value& value, std::string_view key);
};
