#include "basics/device_uuid.h"

#include "platform/core/log.h"
#include "platform/system/keyed_archiver.h"
#include "platform/system/uuid.h"
#include "platform/system/vendor_identifier.h"

namespace {

constexpr keychain::Accessibility kAccessibility = keychain::Accessibility::afterFirstUnlock;

std::string freshIdentifier() {
  auto vendor = sys::identifierForVendor();
  if (vendor && !vendor->empty()) return *vendor;
  return sys::makeUUIDString();
}

}  // namespace

keychain::Query Tavrillon_UUID_QX::baseQuery(std::string_view key) {
  return keychain::Query{std::string(key), std::string(key), kAccessibility};
}

Tavrillon_UUID_QX::LoadResult Tavrillon_UUID_QX::load(std::string_view key) {
  auto found = keychain::Keychain::standard()->copyMatching(baseQuery(key));
  LoadResult result{found.status, std::nullopt};
  if (found.status == keychain::Status::success) result.value = sys::unarchivedObject(found.data);
  return result;
}

bool Tavrillon_UUID_QX::save(const core::Value& value, std::string_view key) {
  auto chain = keychain::Keychain::standard();
  chain->remove(baseQuery(key));
  keychain::Item item{std::string(key), std::string(key), kAccessibility, sys::archivedData(value)};
  return chain->add(item) == keychain::Status::success;
}

std::string Tavrillon_UUID_QX::deviceUUID() {
  const LoadResult loaded = load(kKey);
  std::string identifier;
  if (loaded.status == keychain::Status::success && loaded.value && loaded.value->is_string() &&
      !loaded.value->get_ref<const std::string&>().empty()) {
    identifier = loaded.value->get<std::string>();
  } else if (loaded.status == keychain::Status::success ||
             loaded.status == keychain::Status::itemNotFound) {
    // No item, or one without a usable text (another kind, or the empty text an earlier
    // version stored when the platform gave no vendor identifier).
    identifier = freshIdentifier();
    core::log(save(core::Value(identifier), kKey) ? "Tavrillon_:存储成功" : "Tavrillon_:存储失败");
  } else {
    // A read that failed says nothing about the item: replacing it would change the device's
    // identity over a passing error.
    core::log(std::string("Tavrillon_: keychain read failed: ") +
              std::string(keychain::describe(loaded.status)));
    identifier = freshIdentifier();
  }
  core::log("Tavrillon_: UUID = " + identifier);
  return identifier;
}
