/*
 * Carries out direct reads and changes on one store by running each on the database's own queue
 * and waiting for it, so they take turns with the other work queued there. run() turns an unusable
 * file into an empty result, while save() and remove() start from an error instead.
 */
#include "platform/healthstore/control.h"

#include "platform/core/paths.h"
#include "platform/healthstore/health_store.h"

namespace healthstore {

// Database::open() gives the Database already held for the same path, if there is one, so its
// connection and queue are shared. A failed open does not throw; it shows in accessible().
Control::Control(std::optional<std::filesystem::path> dataDirectory)
    : db_(detail::Database::open(
          HealthStore::fileIn(dataDirectory ? *dataDirectory : core::Paths::dataDirectory()))) {}

// The return type is deduced, so this definition must stay above the methods that call it.
template <typename Fn>
auto Control::run(Fn&& fn) {
  decltype(fn()) result{};
  db_->queue()->sync([&] {
    // Checked on the queue, right before use; otherwise the value-initialized result stands:
    // false, none or an empty list.
    if (db_->accessible()) result = fn();
  });
  return result;
}

bool Control::setAccess(const std::string& app, const std::string& typeIdentifier,
                        std::optional<AccessStatus> write, std::optional<AccessStatus> read) {
  return run([&] { return db_->setAccess(app, typeIdentifier, write, read); });
}

std::optional<std::pair<AccessStatus, AccessStatus>> Control::access(
    const std::string& app, const std::string& typeIdentifier) {
  return run([&] { return db_->access(app, typeIdentifier); });
}

bool Control::resetAccess(const std::string& app) {
  return run([&] { return db_->resetAccess(app); });
}

bool Control::setDeviceAvailable(bool available) {
  return run([&] { return db_->setDeviceAvailable(available); });
}

std::optional<bool> Control::deviceAvailable() {
  return run([&] { return db_->deviceAvailable(); });
}

std::optional<std::int64_t> Control::addFault(const Fault& fault) {
  return run([&] { return db_->addFault(fault); });
}

// An empty list can also mean an unusable file; accessible() tells the two apart.
std::vector<Fault> Control::faults() {
  return run([&] { return db_->faults(); });
}

bool Control::clearFaults(std::optional<std::int64_t> id) {
  return run([&] { return db_->clearFaults(id); });
}

std::variant<detail::Database::SaveResult, Error> Control::save(
    const Application& source, const std::vector<std::shared_ptr<const Sample>>& objects) {
  // Not through run(): an empty result would read as success. The database answers an error
  // of its own when the file cannot be used.
  std::variant<detail::Database::SaveResult, Error> result =
      Error::make(ErrorCode::databaseInaccessible);
  db_->queue()->sync([&] { result = db_->save(Client{source, true}, objects); });
  return result;
}

std::variant<std::size_t, Error> Control::remove(const ObjectFilter& filter) {
  // Through run(), an unusable file would give a count of 0, which reads as a removal that matched
  // nothing.
  std::variant<std::size_t, Error> result = Error::make(ErrorCode::databaseInaccessible);
  db_->queue()->sync([&] { result = db_->removeWhere(filter); });
  return result;
}

std::optional<SampleList> Control::objects(const ObjectFilter& filter) {
  return run([&] { return db_->objects(filter); });
}

std::optional<std::vector<Tombstone>> Control::tombstones(const ObjectFilter& filter) {
  return run([&] { return db_->tombstones(filter); });
}

std::optional<std::pair<std::int64_t, std::int64_t>> Control::counts() {
  return run([&] { return db_->counts(); });
}

std::vector<detail::Database::Background> Control::backgroundDeliveries() {
  return run([&] { return db_->backgrounds(); });
}

std::optional<std::int64_t> Control::sequence() {
  return run([&] { return db_->sequence(); });
}

// Read off the queue, as only opening the file sets it; the reference lives as long as the
// Database.
const std::string& Control::storeIdentifier() const {
  return db_->storeIdentifier();
}

}  // namespace healthstore
