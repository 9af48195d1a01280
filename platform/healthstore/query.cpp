/*
 * Writes query anchors to keyed archives and reads them back, and constructs the three kinds of
 * query. The constructors only move their arguments into place: type and predicate go to the Query
 * base, the rest into the query's own members, and no handler is called here.
 */
#include "platform/healthstore/query.h"

#include "platform/system/keyed_archiver.h"

namespace healthstore {

namespace {

constexpr const char* kClassKey = "$class";
constexpr const char* kClassName = "HKQueryAnchor";
constexpr const char* kStoreKey = "store";
constexpr const char* kSequenceKey = "sequence";

}  // namespace

// The keys written here must stay in step with fromArchivedData, which refuses a dictionary that
// does not have exactly three entries.
core::Data QueryAnchor::archivedData() const {
  return sys::archivedData(core::Value{
      {kClassKey, kClassName}, {kStoreKey, storeIdentifier_}, {kSequenceKey, sequence_}});
}

std::optional<QueryAnchor> QueryAnchor::fromArchivedData(const core::Data& data) {
  const auto root = sys::unarchivedObject(data);
  if (!root || !root->is_object() || root->size() != 3) return std::nullopt;
  const auto cls = root->find(kClassKey);
  const auto store = root->find(kStoreKey);
  const auto sequence = root->find(kSequenceKey);
  // Each lookup is compared with end() before it is dereferenced, so a missing key gives no anchor
  // instead of an invalid read.
  if (cls == root->end() || *cls != kClassName || store == root->end() || !store->is_string() ||
      sequence == root->end() || !sequence->is_number_integer()) {
    return std::nullopt;
  }
  const auto value = sequence->get<std::int64_t>();
  // Zero is accepted as a sequence; only negative numbers are refused.
  if (value < 0) return std::nullopt;
  return QueryAnchor(store->get<std::string>(), value);
}

SampleQuery::SampleQuery(SampleType type, std::optional<Predicate> predicate, std::size_t limit,
                         std::vector<SortDescriptor> sortDescriptors, ResultsHandler resultsHandler)
    : Query(std::move(type), std::move(predicate)),
      limit_(limit),
      sort_(std::move(sortDescriptors)),
      handler_(std::move(resultsHandler)) {}

AnchoredObjectQuery::AnchoredObjectQuery(SampleType type, std::optional<Predicate> predicate,
                                         std::optional<QueryAnchor> anchor, std::size_t limit,
                                         ResultsHandler resultsHandler)
    : Query(std::move(type), std::move(predicate)),
      anchor_(std::move(anchor)),
      limit_(limit),
      handler_(std::move(resultsHandler)) {}

ObserverQuery::ObserverQuery(SampleType type, std::optional<Predicate> predicate,
                             UpdateHandler updateHandler)
    : Query(std::move(type), std::move(predicate)), handler_(std::move(updateHandler)) {}

}  // namespace healthstore
