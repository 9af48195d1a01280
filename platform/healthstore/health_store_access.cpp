/*
 * Tells the write status of a type and takes authorization requests from check to stored answer. A
 * request is checked on its store's queue, joins a list shared by the process, and is taken from
 * it when no other is in progress. The types still undetermined then go to the presenter, to an
 * answer left beforehand, or into `shown` for a test to answer. The answer writes the access rows,
 * replies and calls finishSheet(), which clears `busy` and starts the next request; a path that
 * skipped this would block all later requests, unless reset() has already cleared the flag.
 */
#include "platform/healthstore/health_store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/time_limit.h"
#include "platform/healthstore/health_store_state.h"

// Authorisation: the write status of a type, and requests through the access sheet, one sheet at
// a time for the whole process.

namespace healthstore {

AuthorizationStatus HealthStore::authorizationStatus(const SampleType& type) const {
  if (state_->client.isTool) return AuthorizationStatus::sharingAuthorized;
  // Correlation types cannot be requested, so their status never leaves notDetermined.
  if (type.isCorrelation()) return AuthorizationStatus::notDetermined;
  auto status = AccessStatus::notDetermined;
  auto db = state_->db;
  const std::string& app = state_->client.application.bundleIdentifier;
  // Asked by screens on the main thread while a sync's query may hold the queue for long.
  if (auto found = db->accessBeside(app, type.identifier())) {
    status = found->first;
  } else {
    db->queue()->sync([&] {
      if (auto found = db->access(app, type.identifier())) status = found->first;
    });
  }
  switch (status) {
    case AccessStatus::authorized:
      return AuthorizationStatus::sharingAuthorized;
    case AccessStatus::denied:
      return AuthorizationStatus::sharingDenied;
    case AccessStatus::notDetermined:
      break;
  }
  return AuthorizationStatus::notDetermined;
}

// ---- Access sheet ----

Sheets& sheets() {
  static core::NeverDestroyed<Sheets> s;
  return *s;
}

namespace {

// Declared ahead because finishSheet() and decideNext() call each other.
void decideNext();

// The types of `types` whose status in one direction is still not determined; none on a
// failure to read.
std::optional<std::vector<SampleType>> unasked(HealthStore::State& s,
                                               const std::vector<SampleType>& types, bool write) {
  std::vector<SampleType> out;
  for (const auto& type : types) {
    auto status = s.db->access(s.client.application.bundleIdentifier, type.identifier());
    // A failed read must not look like an empty list, which would mean that nothing is left to ask
    // and be answered with success.
    if (!status) return std::nullopt;
    const AccessStatus direction = write ? status->first : status->second;
    // A type listed twice is asked once: {A, A} gives {A}.
    if (direction == AccessStatus::notDetermined &&
        std::find(out.begin(), out.end(), type) == out.end()) {
      out.push_back(type);
    }
  }
  return out;
}

void finishSheet() {
  {
    std::lock_guard lock(sheets().mutex);
    sheets().busy = false;
    sheets().shown.reset();
    sheets().answerShown = nullptr;
  }
  // Called after the block above has released the mutex, as decideNext() locks it again.
  decideNext();
}

// Takes the first waiting request and decides it again: answered at once when nothing is left to
// ask, else its sheet goes up.
void decideNext() {
  SheetRequest request;
  std::uint64_t generation;
  {
    std::lock_guard lock(sheets().mutex);
    // With a sheet in progress the request simply stays in the list; the finishSheet() of that
    // sheet comes back for it.
    if (sheets().busy || sheets().waiting.empty()) return;
    sheets().busy = true;
    request = std::move(sheets().waiting.front());
    sheets().waiting.pop_front();
    generation = sheets().generation;
  }
  // Requests hold their store weakly. If it was destroyed while waiting, its request is dropped
  // without a reply and the next one gets its turn.
  auto state = request.state.lock();
  if (!state) {
    finishSheet();
    return;
  }
  state->onQueue([request = std::move(request), generation](HealthStore::State& s) {
    // The statuses are read only now because an earlier sheet may have settled them: of two
    // waiting requests for the same type, the first shows a sheet and the second finds both lists
    // empty and succeeds without one.
    auto share = unasked(s, request.share, true);
    auto read = unasked(s, request.read, false);
    if (!share || !read) {
      s.reply(Operation::authorize,
              [c = request.completion] { c(false, Error::make(ErrorCode::databaseInaccessible)); });
      finishSheet();
      return;
    }
    if (share->empty() && read->empty()) {
      s.reply(Operation::authorize, [c = request.completion] { c(true, std::nullopt); });
      finishSheet();
      return;
    }
    AccessRequest shown{s.client.application.name, s.client.application.bundleIdentifier, *share,
                        *read};
    std::weak_ptr<HealthStore::State> weak = s.weak_from_this();
    // The answer function is copied to the presenter and to `answerShown`; the shared flag makes
    // all copies count as one, so only the first call has an effect.
    auto once = std::make_shared<std::atomic<bool>>(false);
    std::function<void(std::optional<AccessAnswer>)> answer =
        [weak, shown, once, generation,
         completion = request.completion](std::optional<AccessAnswer> choice) {
          if (once->exchange(true)) return;
          {
            std::lock_guard lock(sheets().mutex);
            // Left without finishSheet(): reset() has already cleared `busy`, and the flag may now
            // belong to a newer sheet.
            if (sheets().generation != generation) return;
          }
          auto state = weak.lock();
          // The store went away while its sheet was up. Nothing is stored or replied, but the turn
          // must still pass on.
          if (!state) {
            finishSheet();
            return;
          }
          state->onQueue([shown, choice, completion](HealthStore::State& s) {
            const std::string& app = s.client.application.bundleIdentifier;
            // A shown type that the answer leaves out is stored as denied: with A and B shown for
            // sharing and only A in the answer, A becomes authorized and B denied. A dismissed
            // sheet writes nothing, so the same types can be asked again later.
            if (choice) {
              for (const auto& type : shown.share) {
                s.db->setAccess(app, type.identifier(),
                                choice->share.count(type.identifier()) ? AccessStatus::authorized
                                                                       : AccessStatus::denied,
                                std::nullopt);
              }
              for (const auto& type : shown.read) {
                s.db->setAccess(app, type.identifier(), std::nullopt,
                                choice->read.count(type.identifier()) ? AccessStatus::authorized
                                                                      : AccessStatus::denied);
              }
            }
            const bool success = choice.has_value();
            s.reply(Operation::authorize,
                    [completion, success] { completion(success, std::nullopt); });
            // Comes after the writes, so that the next request reads the statuses just stored.
            finishSheet();
          });
        };
    SheetPresenter presenter;
    // The outer optional says whether an answer was left beforehand, the inner one whether that
    // answer is a choice or a dismissal.
    std::optional<std::optional<AccessAnswer>> kept;
    {
      // The choice between a kept answer and `shown` is made under the mutex that answerSheet()
      // takes, so an answer given at the same moment is either found here or finds `answerShown`
      // set. The presenter is copied out and called on the main queue without the lock.
      std::lock_guard lock(sheets().mutex);
      presenter = sheets().presenter;
      if (!presenter) {
        if (sheets().kept) {
          kept = std::move(sheets().kept);
          sheets().kept.reset();
        } else {
          sheets().shown = shown;
          sheets().answerShown = answer;
          sheets().shownChanged.notify_all();
        }
      }
    }
    if (presenter) {
      core::DispatchQueue::main()->async([presenter, shown, answer] { presenter(shown, answer); });
    } else if (kept) {
      core::DispatchQueue::global()->async([answer, choice = *kept] { answer(choice); });
    }
  });
}

}  // namespace

AccessAnswer AccessAnswer::allowAll(const AccessRequest& request) {
  AccessAnswer answer;
  for (const auto& t : request.share) answer.share.insert(t.identifier());
  for (const auto& t : request.read) answer.read.insert(t.identifier());
  return answer;
}

// Read each time a sheet is about to go up, so a change applies from the next sheet on and leaves
// the present one alone.
void setSheetPresenter(SheetPresenter presenter) {
  std::lock_guard lock(sheets().mutex);
  sheets().presenter = std::move(presenter);
}

void HealthStore::requestAuthorization(const std::vector<SampleType>& share,
                                       const std::vector<SampleType>& read, Completion completion) {
  state_->onQueue([share, read, completion = std::move(completion)](State& s) {
    auto fail = [&](std::optional<Error> error) {
      s.reply(Operation::authorize, [completion, error] { completion(false, error); });
    };
    if (auto error = s.unavailable()) return fail(error);
    if (share.empty() && read.empty()) {
      return fail(Error::invalidArgument("no types to share or read"));
    }
    // One correlation type in either list refuses the whole request, before anything is asked.
    for (const auto* list : {&share, &read}) {
      for (const auto& type : *list) {
        if (type.isCorrelation()) {
          return fail(Error::invalidArgument("correlation types cannot be authorized (" +
                                             type.identifier() + ")"));
        }
      }
    }
    std::vector<std::string> types;
    for (const auto* list : {&share, &read}) {
      for (const auto& type : *list) types.push_back(type.identifier());
    }
    if (auto f = s.fault(Operation::authorize, types)) return fail(*f);
    if (s.client.isTool) {
      s.reply(Operation::authorize, [completion] { completion(true, std::nullopt); });
      return;
    }
    {
      std::lock_guard lock(sheets().mutex);
      // Only a request that passed all the checks above gets here; the refused ones and the tool's
      // have been replied to without touching the sheets.
      sheets().waiting.push_back(SheetRequest{s.weak_from_this(), share, read, completion});
    }
    decideNext();
  });
}

// ---- Test hooks ----

namespace testing {

// Filled only when a sheet goes up with no presenter set and no answer kept; a sheet given to a
// presenter does not appear here.
std::optional<AccessRequest> presentedSheet() {
  std::lock_guard lock(sheets().mutex);
  return sheets().shown;
}

std::optional<AccessRequest> waitForPresentedSheet(double realSeconds) {
  std::unique_lock lock(sheets().mutex);
  // The result of the wait is not needed: if time runs out, `shown` is still empty and is returned
  // so.
  core::waitAtMost(sheets().shownChanged, lock, realSeconds,
                   [] { return sheets().shown.has_value(); });
  return sheets().shown;
}

bool answerSheet(std::optional<AccessAnswer> answer) {
  std::function<void(std::optional<AccessAnswer>)> answerShown;
  {
    std::lock_guard lock(sheets().mutex);
    if (!sheets().answerShown) {
      // With no sheet to answer, the answer is kept for the next one that goes up without a
      // presenter. A second call before then replaces it.
      sheets().kept = std::move(answer);
      return false;
    }
    answerShown = sheets().answerShown;
    sheets().answerShown = nullptr;
  }
  // Called outside the lock because the answer function takes the same mutex to compare
  // generations.
  answerShown(std::move(answer));
  return true;
}

}  // namespace testing

}  // namespace healthstore
