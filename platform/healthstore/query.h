#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/healthstore/error.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/predicate.h"

namespace healthstore {

class HealthStore;

// Where an anchored query left off: the store it was made by and that store's change sequence.
class QueryAnchor {
 public:
  QueryAnchor(std::string storeIdentifier, std::int64_t sequence)
      : storeIdentifier_(std::move(storeIdentifier)), sequence_(sequence) {}

  const std::string& storeIdentifier() const { return storeIdentifier_; }
  std::int64_t sequence() const { return sequence_; }

  // A keyed archive (sys::archivedData) of the anchor.
  core::Data archivedData() const;
  // None for any bytes that are not an anchor's archive.
  static std::optional<QueryAnchor> fromArchivedData(const core::Data& data);

  friend bool operator==(const QueryAnchor&, const QueryAnchor&) = default;

 private:
  std::string storeIdentifier_;
  std::int64_t sequence_ = 0;
};

using SampleList = std::vector<std::shared_ptr<const Sample>>;

// Something a store runs. A store keeps a query it runs until its results are handed over (an
// observer query: until it is stopped), so callers need not keep it.
class Query {
 public:
  virtual ~Query() = default;
  const SampleType& sampleType() const { return type_; }
  const std::optional<Predicate>& predicate() const { return predicate_; }

 protected:
  Query(SampleType type, std::optional<Predicate> predicate)
      : type_(std::move(type)), predicate_(std::move(predicate)) {}

 private:
  SampleType type_;
  std::optional<Predicate> predicate_;
};

// The samples of one type that match, sorted by the descriptors in turn (store order without
// any), at most `limit` of them (kObjectQueryNoLimit: all).
class SampleQuery : public Query {
 public:
  using ResultsHandler = std::function<void(std::shared_ptr<SampleQuery> query, SampleList samples,
                                            std::optional<Error> error)>;

  SampleQuery(SampleType type, std::optional<Predicate> predicate, std::size_t limit,
              std::vector<SortDescriptor> sortDescriptors, ResultsHandler resultsHandler);

  std::size_t limit() const { return limit_; }
  const std::vector<SortDescriptor>& sortDescriptors() const { return sort_; }
  const ResultsHandler& resultsHandler() const { return handler_; }

 private:
  std::size_t limit_;
  std::vector<SortDescriptor> sort_;
  ResultsHandler handler_;
};

// What changed since an anchor: samples added and objects deleted after it, in the order they
// were made, and the anchor to continue from. Without an anchor (or with one of another store):
// every matching sample and no deletions.
class AnchoredObjectQuery : public Query {
 public:
  using ResultsHandler =
      std::function<void(std::shared_ptr<AnchoredObjectQuery> query, SampleList samples,
                         std::vector<DeletedObject> deletedObjects,
                         std::optional<QueryAnchor> newAnchor, std::optional<Error> error)>;

  AnchoredObjectQuery(SampleType type, std::optional<Predicate> predicate,
                      std::optional<QueryAnchor> anchor, std::size_t limit,
                      ResultsHandler resultsHandler);

  const std::optional<QueryAnchor>& anchor() const { return anchor_; }
  std::size_t limit() const { return limit_; }
  const ResultsHandler& resultsHandler() const { return handler_; }

 private:
  std::optional<QueryAnchor> anchor_;
  std::size_t limit_;
  ResultsHandler handler_;
};

// Told when samples of its type change. The update handler is given a completion handler that
// the caller calls once it has dealt with the update.
class ObserverQuery : public Query {
 public:
  using UpdateHandler =
      std::function<void(std::shared_ptr<ObserverQuery> query,
                         std::function<void()> completionHandler, std::optional<Error> error)>;

  ObserverQuery(SampleType type, std::optional<Predicate> predicate, UpdateHandler updateHandler);

  const UpdateHandler& updateHandler() const { return handler_; }

 private:
  UpdateHandler handler_;
};

}  // namespace healthstore
