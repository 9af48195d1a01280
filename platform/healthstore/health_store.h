#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/healthstore/access_sheet.h"
#include "platform/healthstore/database.h"
#include "platform/healthstore/error.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/predicate.h"
#include "platform/healthstore/query.h"
#include "platform/healthstore/types.h"

namespace healthstore {

enum class AuthorizationStatus { notDetermined = 0, sharingDenied = 1, sharingAuthorized = 2 };

// The health store of one data directory (its file platform/health.sqlite), acting for one
// application. Every store of the process over that file shares one connection and one database
// queue; another process (the health tool) may use the file at the same time.
//
// Every reply (completion, results handler, observer update) runs once on the global pool, never
// on the main thread and never inside the call that started it. None runs once the store is
// destroyed, or, for an observer query, once it is stopped.
class HealthStore {
 public:
  using Completion = std::function<void(bool success, std::optional<Error> error)>;
  using DeleteCompletion =
      std::function<void(bool success, std::size_t deletedCount, std::optional<Error> error)>;

  struct Options {
    // The data directory; core::Paths' when absent.
    std::optional<std::filesystem::path> dataDirectory;
    // The application acted for; the running one when absent.
    std::optional<Application> application;
    // The store's own tool: reads and removes everyone's objects, needs no access, meets no
    // fault. It saves with `application` as the source.
    bool asTool = false;
  };

  // The running application over the standard data directory.
  HealthStore();
  explicit HealthStore(Options options);
  ~HealthStore();
  HealthStore(const HealthStore&) = delete;
  HealthStore& operator=(const HealthStore&) = delete;

  // platform/health.sqlite under `dataDirectory`.
  static std::filesystem::path fileIn(const std::filesystem::path& dataDirectory);

  // The device flag of the standard data directory's store: true unless set otherwise.
  static bool isHealthDataAvailable();
  bool healthDataAvailable() const;

  const Application& application() const;

  // The write status of `type` for this application. Whether reading was allowed is never told.
  AuthorizationStatus authorizationStatus(const SampleType& type) const;

  // Asks for the types not yet asked, through the access sheet. Success means the question was
  // answered (whatever was allowed); a dismissed sheet gives success false without an error.
  void requestAuthorization(const std::vector<SampleType>& share,
                            const std::vector<SampleType>& read, Completion completion);

  // Stores the objects (all or none) with this application as their source.
  void save(std::shared_ptr<const Sample> object, Completion completion);
  void save(std::vector<std::shared_ptr<const Sample>> objects, Completion completion);

  // Removes this application's own objects; others are neither removed nor counted.
  void deleteObject(std::shared_ptr<const Sample> object, Completion completion);
  void deleteObjects(const SampleType& type, std::optional<Predicate> predicate,
                     DeleteCompletion completion);

  void execute(std::shared_ptr<Query> query);
  // No update of the query runs once this returns (unless called from inside one).
  void stop(const std::shared_ptr<Query>& query);

  // Lets observer queries of the type run while the application is in the background, at most
  // once per period.
  void enableBackgroundDelivery(const SampleType& type, BackgroundFrequency frequency,
                                Completion completion);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace healthstore
