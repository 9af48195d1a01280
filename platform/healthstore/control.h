#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/healthstore/database.h"

namespace healthstore {

// What the system's settings and the health tool change in a store directly: access, the device
// flag, faults, and the objects other applications and the watch write. Every call is
// synchronous and answers false, none or an error when the file cannot be used.
class Control {
 public:
  // The store of `dataDirectory` (core::Paths' when absent).
  explicit Control(std::optional<std::filesystem::path> dataDirectory = std::nullopt);

  // Sets the given directions of one type for one application; the others stay.
  bool setAccess(const std::string& app, const std::string& typeIdentifier,
                 std::optional<AccessStatus> write, std::optional<AccessStatus> read);
  std::optional<std::pair<AccessStatus, AccessStatus>> access(const std::string& app,
                                                              const std::string& typeIdentifier);
  // Every type of the application back to not determined.
  bool resetAccess(const std::string& app);

  bool setDeviceAvailable(bool available);
  std::optional<bool> deviceAvailable();

  // The new fault's id.
  std::optional<std::int64_t> addFault(const Fault& fault);
  std::vector<Fault> faults();
  // One fault, or every fault when none is named. False when the named one does not exist.
  bool clearFaults(std::optional<std::int64_t> id = std::nullopt);

  // Stores the objects (all or none) with `source` as their source; neither access nor faults
  // apply.
  std::variant<detail::Database::SaveResult, Error> save(
      const Application& source, const std::vector<std::shared_ptr<const Sample>>& objects);
  std::variant<std::size_t, Error> remove(const ObjectFilter& filter);
  std::optional<SampleList> objects(const ObjectFilter& filter = {});
  std::optional<std::vector<Tombstone>> tombstones(const ObjectFilter& filter = {});
  // Objects (correlation members not counted) and tombstones.
  std::optional<std::pair<std::int64_t, std::int64_t>> counts();

  std::vector<detail::Database::Background> backgroundDeliveries();
  std::optional<std::int64_t> sequence();
  const std::string& storeIdentifier() const;
  bool accessible() const { return db_->accessible(); }

 private:
  template <typename Fn>
  auto run(Fn&& fn);

  std::shared_ptr<detail::Database> db_;
};

}  // namespace healthstore
