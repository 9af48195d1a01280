#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/time_limit.h"
#include "platform/healthstore/access_sheet.h"
#include "platform/healthstore/database.h"
#include "platform/healthstore/error.h"
#include "platform/healthstore/query.h"

// Hooks for tests of the store and of its users. Process-wide; reset() puts them all back.
namespace healthstore::testing {

// While withheld, the type factories give no type of this identifier.
void withholdType(std::string_view identifier, bool withhold = true);
void clearWithheldTypes();

// Replies of `operation` wait from now on instead of running.
void holdReplies(Operation operation);
// Lets up to `count` waiting replies run, oldest first, one after another on one pool thread;
// the rest keep waiting and new ones still wait. The number let go.
std::size_t releaseReplies(Operation operation,
                           std::size_t count = std::numeric_limits<std::size_t>::max());
// Stops holding and lets every waiting reply run.
void stopHoldingReplies(Operation operation);
std::size_t heldReplyCount(Operation operation);
// Blocks until at least `count` replies of `operation` wait, up to `realSeconds` (by default as
// long as that takes); whether they do.
bool waitForHeldReplies(Operation operation, std::size_t count,
                        double realSeconds = core::kNoTimeLimit);
// Blocks until every reply let go so far has run.
void finishReleasedReplies();

// While set, a sample query for which `decide` answers an error is answered with that error instead
// of its samples (a fault of the query answers first); none stops it. `decide` runs on the
// store's queue, so that it sees the queries in the order the store runs them.
void failSampleQueries(std::function<std::optional<Error>(const SampleQuery&)> decide);

// The sheet shown without a presenter, while it waits for its answer.
std::optional<AccessRequest> presentedSheet();
// Blocks until a sheet is shown without a presenter, up to `realSeconds` (by default as long as
// that takes); that sheet, if any.
std::optional<AccessRequest> waitForPresentedSheet(double realSeconds = core::kNoTimeLimit);
// Answers that sheet (none: dismissed); with no sheet up the answer is kept for the next one, a
// later call replacing it. True when a sheet was up.
bool answerSheet(std::optional<AccessAnswer> answer);

// The UUIDs of objects whose save stored nothing because a newer or equal version was kept.
std::vector<std::string> ignoredSaves();

// One entry per observer update whose completion handler has not been called: the type
// identifier.
std::vector<std::string> openObserverCompletions();

// One query a store of this process was given to run.
struct ExecutedQuery {
  Operation operation = Operation::samples;  // samples, anchored or observer
  std::string type;                          // its type identifier
  bool withAnchor = false;                   // an anchored query given an anchor
  friend bool operator==(const ExecutedQuery&, const ExecutedQuery&) = default;
};
// Oldest first.
std::vector<ExecutedQuery> executedQueries();

// What the latest sample or anchored query (by `operation`) of this process cost: SQLite's
// virtual-machine steps over every statement it ran (how much of the file it went through), and
// the pages it read from the file for not finding them in SQLite's cache.
struct QueryCost {
  std::int64_t steps = 0;
  std::int64_t pagesRead = 0;
};
QueryCost lastQueryCost(Operation operation);

// Clears every hook above, the sheet presenter and the sheet queue (waiting requests are
// dropped, unanswered).
void reset();

}  // namespace healthstore::testing
