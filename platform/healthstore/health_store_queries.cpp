/*
 * Runs queries on the database queue and sends their answers through the reply gate. Sample
 * queries take a turn on the queue, read beside it and answer in turn; anchored queries read on
 * the queue itself. Observer queries stay registered until stopped: changed() picks the observers
 * a change concerns, requestUpdate() chooses between now, later and the next return to the
 * foreground, and deliverUpdate() calls the handler. Observer flags belong to the database queue,
 * while the list of running queries has a mutex, as execute() and stop() use it on the caller's
 * thread.
 */
#include "platform/healthstore/health_store.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "platform/core/clock.h"
#include "platform/healthstore/health_store_state.h"

// Queries: sample and anchored queries, observer queries with their updates in the foreground and
// the background, and background delivery.

namespace healthstore {

namespace {

using detail::Database;

// Least time in seconds between two background updates of one observer: weekly gives 7 * 86400 =
// 604800, and 0 makes an update due as soon as it is asked for.
double periodOf(BackgroundFrequency frequency) {
  switch (frequency) {
    case BackgroundFrequency::immediate:
      return 0;
    case BackgroundFrequency::hourly:
      return 3600;
    case BackgroundFrequency::daily:
      return 86400;
    case BackgroundFrequency::weekly:
      return 7 * 86400;
  }
  return 3600;
}

void noteExecuted(Operation operation, const Query& query, bool withAnchor) {
  std::lock_guard lock(registers().mutex);
  registers().executed.push_back({operation, query.sampleType().identifier(), withAnchor});
}

// What a test chose to answer the query with instead of its samples.
std::optional<Error> testFailure(const SampleQuery& query) {
  std::function<std::optional<Error>(const SampleQuery&)> decide;
  {
    // The hook is copied under the lock but called after its release, so it can use the registers
    // itself without a deadlock.
    std::lock_guard lock(registers().mutex);
    decide = registers().failSamples;
  }
  return decide ? decide(query) : std::nullopt;
}

}  // namespace

// An observer is concerned when its type was changed by this application, or by another one while
// the type is readable. Readability can take several database lookups, so it is worked out at most
// once per type and change set.
void HealthStore::State::changed(const detail::ChangeSet& changes) {
  std::map<std::string, bool> readableCache;
  for (const auto& entry : observers) {
    const std::string& type = entry->query->sampleType().identifier();
    bool touched = false;
    for (const auto& [changedType, bundle] : changes) {
      if (changedType != type) continue;
      if (bundle == client.application.bundleIdentifier) {
        touched = true;
      } else {
        auto it = readableCache.find(type);
        if (it == readableCache.end()) it = readableCache.emplace(type, readable(type)).first;
        touched = it->second;
      }
      if (touched) break;
    }
    if (touched) requestUpdate(entry);
  }
}

// In the foreground a pending update also covers this change. In the background, a type without
// active delivery leaves the update for the foreground; otherwise the frequency decides.
void HealthStore::State::requestUpdate(const std::shared_ptr<ObserverEntry>& entry) {
  if (entry->stopped) return;
  if (!inBackground) {
    if (!entry->pending) deliverUpdate(entry, false);
    return;
  }
  const std::string& type = entry->query->sampleType().identifier();
  auto background = db->background(client.application.bundleIdentifier, type);
  if (!background || background->stopped) {
    entry->dueOnForeground = true;
    return;
  }
  const double period = periodOf(background->frequency);
  const double now = core::Clock::current().now();
  // With hourly delivery and a last update at 1000, due is 4600: a change at 2000 is scheduled
  // 2600 ahead, one at 5000 goes out at once. The first update does not wait, as
  // lastBackgroundUpdate starts at minus infinity.
  const double due = entry->lastBackgroundUpdate + period;
  if (now >= due) {
    backgroundUpdate(entry);
    return;
  }
  // One timer per observer is enough, since its update covers the changes that come in before it
  // fires.
  if (entry->backgroundScheduled) return;
  entry->backgroundScheduled = true;
  std::weak_ptr<State> weak = weak_from_this();
  db->queue()->asyncAfter(due - now, [weak, entry] {
    auto self = weak.lock();
    if (!self) return;
    entry->backgroundScheduled = false;
    // The application may have changed state during the wait. If it is still in the background,
    // the decision is made again with the current delivery settings.
    if (self->inBackground) {
      self->requestUpdate(entry);
    } else if (!entry->stopped && !entry->pending) {
      self->deliverUpdate(entry, false);
    }
  });
}

void HealthStore::State::backgroundUpdate(const std::shared_ptr<ObserverEntry>& entry) {
  if (entry->pending) return;
  const std::string& type = entry->query->sampleType().identifier();
  const std::string& app = client.application.bundleIdentifier;
  auto background = db->background(app, type);
  constexpr std::int64_t kMissedLimit = 3;
  if (!background || background->stopped || background->missed >= kMissedLimit) {
    // Three updates left unanswered in a row: the system stops waking the application for it.
    if (background && !background->stopped) db->stopBackground(app, type);
    entry->dueOnForeground = true;
    return;
  }
  entry->lastBackgroundUpdate = core::Clock::current().now();
  // Noted as unanswered when handed out; the completion made in deliverUpdate() notes the answer
  // with true.
  db->noteBackgroundUpdate(app, type, false);
  deliverUpdate(entry, true);
}

// Gives each observer at most one catch-up update, however many changes came in. The mark is
// cleared even when an update is pending, since that one covers them.
void HealthStore::State::enteredForeground() {
  inBackground = false;
  for (const auto& entry : observers) {
    if (!entry->dueOnForeground) continue;
    entry->dueOnForeground = false;
    if (!entry->stopped && !entry->pending) deliverUpdate(entry, false);
  }
}

// An injected fault does not hold the update back; it reaches the handler as its error.
void HealthStore::State::deliverUpdate(const std::shared_ptr<ObserverEntry>& entry,
                                       bool inBackgroundNow) {
  entry->pending = true;
  const std::string type = entry->query->sampleType().identifier();
  std::optional<Error> error;
  if (auto f = fault(Operation::observer, {type})) {
    error = f->value_or(Error::make(ErrorCode::databaseInaccessible));
  }
  std::uint64_t id;
  {
    std::lock_guard lock(registers().mutex);
    id = registers().nextCompletion++;
    registers().openCompletions.emplace(id, type);
  }
  // Copies of the completion share this flag, so only the first call has an effect, whichever copy
  // makes it.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<State> weak = weak_from_this();
  const std::string app = client.application.bundleIdentifier;
  std::function<void()> completion = [weak, answered, id, type, app, inBackgroundNow] {
    if (answered->exchange(true)) return;
    {
      std::lock_guard lock(registers().mutex);
      registers().openCompletions.erase(id);
    }
    if (!inBackgroundNow) return;
    if (auto self = weak.lock()) {
      self->onQueue([type, app](State& s) { s.db->noteBackgroundUpdate(app, type, true); });
    }
  };
  reply(Operation::observer, [entry, completion, error] {
    whileAlive({&entry->lifeline}, [&] {
      // Cleared before the handler runs: a change that arrives while the handler reads could be
      // missed by that read, so it must be able to ask for another update.
      entry->pending = false;
      entry->query->updateHandler()(entry->query, completion, error);
    });
  });
}

// ---- Queries ----

void HealthStore::execute(std::shared_ptr<Query> query) {
  if (!query) return;
  if (auto sampleQuery = std::dynamic_pointer_cast<SampleQuery>(query)) {
    noteExecuted(Operation::samples, *sampleQuery, false);
    state_->onQueue([q = std::move(sampleQuery)](State& s) {
      // While the store lives, each path from here on has to answer this turn, errors included,
      // because replyInTurn() holds later answers until it does. If turn 1 is read before turn 0,
      // its answer waits in waitingAnswers_.
      const std::uint64_t turn = s.takeSampleTurn();
      auto answer = [turn, q](State& state, std::variant<SampleList, Error> result) {
        std::optional<Error> error;
        SampleList samples;
        if (auto* failure = std::get_if<Error>(&result)) {
          error = *failure;
        } else {
          samples = std::move(std::get<SampleList>(result));
        }
        state.replyInTurn(turn, [q, samples = std::move(samples), error]() mutable {
          if (q->resultsHandler()) q->resultsHandler()(q, std::move(samples), error);
        });
      };
      if (auto error = s.unavailable()) return answer(s, *error);
      if (auto f = s.fault(Operation::samples, {q->sampleType().identifier()})) {
        return answer(s, f->value_or(Error::make(ErrorCode::databaseInaccessible)));
      }
      if (auto error = testFailure(*q)) return answer(s, *error);
      // The read runs beside this queue, so that queries read two at a time and a long one holds
      // up no save.
      const bool readable = s.readable(q->sampleType().identifier());
      s.db->readQueue()->async([weak = s.weak_from_this(), q, readable, answer]() mutable {
        auto self = weak.lock();
        if (!self) return;
        auto result = self->db->samplesBeside(self->client, readable, q->sampleType(),
                                              q->predicate(), q->sortDescriptors(), q->limit());
        if (result) return answer(*self, std::move(*result));
        // No connection of its own could be opened: the database queue reads it.
        self->onQueue([q, readable, answer](State& state) mutable {
          answer(state, state.db->samples(state.client, readable, q->sampleType(), q->predicate(),
                                          q->sortDescriptors(), q->limit()));
        });
      });
    });
    return;
  }
  if (auto anchoredQuery = std::dynamic_pointer_cast<AnchoredObjectQuery>(query)) {
    noteExecuted(Operation::anchored, *anchoredQuery, anchoredQuery->anchor().has_value());
    state_->onQueue([q = std::move(anchoredQuery)](State& s) {
      // Anchored queries take no turns; a failure passes empty lists and no anchor.
      auto fail = [&](Error error) {
        s.reply(Operation::anchored, [q, error] {
          if (q->resultsHandler()) q->resultsHandler()(q, {}, {}, std::nullopt, error);
        });
      };
      if (auto error = s.unavailable()) return fail(*error);
      if (auto f = s.fault(Operation::anchored, {q->sampleType().identifier()})) {
        return fail(f->value_or(Error::make(ErrorCode::databaseInaccessible)));
      }
      auto result = s.db->anchored(s.client, s.readable(q->sampleType().identifier()),
                                   q->sampleType(), q->predicate(), q->anchor(), q->limit());
      if (auto* error = std::get_if<Error>(&result)) return fail(*error);
      auto found = std::move(std::get<Database::AnchoredResult>(result));
      s.reply(Operation::anchored, [q, found = std::move(found)]() mutable {
        if (q->resultsHandler()) {
          q->resultsHandler()(q, std::move(found.samples), std::move(found.deleted), found.anchor,
                              std::nullopt);
        }
      });
    });
    return;
  }
  if (auto observerQuery = std::dynamic_pointer_cast<ObserverQuery>(query)) {
    auto entry = std::make_shared<ObserverEntry>();
    // The entry holds the query strongly, so it keeps running after the caller drops it, until
    // stop() or the end of the store.
    entry->query = observerQuery;
    {
      // Registered on the caller's thread, so a stop() right after execute() finds the entry even
      // if the queue has not reached it yet.
      std::lock_guard lock(state_->queriesMutex);
      for (const auto& [running, e] : state_->running) {
        if (running.lock() == query) return;  // already running
      }
      state_->running.emplace_back(query, entry);
    }
    noteExecuted(Operation::observer, *observerQuery, false);
    state_->onQueue([entry](State& s) {
      // A stop() on another thread can queue its work ahead of this; without the check the
      // observer would be added after its removal.
      if (entry->stopped) return;
      // One listener serves all observers of the store. It holds the store weakly, so that the
      // database does not keep it alive.
      if (!s.listenerToken) {
        std::weak_ptr<State> weak = s.weak_from_this();
        s.listenerToken = s.db->addListener([weak](const detail::ChangeSet& changes) {
          if (auto self = weak.lock()) self->changed(changes);
        });
      }
      s.observers.push_back(entry);
      // A new observer gets a first update without waiting for a change, under the same foreground
      // and background rules.
      s.requestUpdate(entry);
    });
  }
}

void HealthStore::stop(const std::shared_ptr<Query>& query) {
  std::shared_ptr<ObserverEntry> entry;
  {
    std::lock_guard lock(state_->queriesMutex);
    auto it = std::find_if(state_->running.begin(), state_->running.end(),
                           [&](const auto& e) { return e.first.lock() == query; });
    if (it == state_->running.end()) return;
    entry = it->second;
    state_->running.erase(it);
  }
  // Waits for a handler running on another thread, but not for one that called stop() itself. The
  // mutex is released by now, so a handler being waited for can still call execute() or stop().
  entry->lifeline.end();
  state_->onQueue([entry](State& s) {
    entry->stopped = true;
    std::erase(s.observers, entry);
  });
}

// Stores the frequency that requestUpdate() looks up on each background change; no observer has to
// be running for it.
void HealthStore::enableBackgroundDelivery(const SampleType& type, BackgroundFrequency frequency,
                                           Completion completion) {
  state_->onQueue([type, frequency, completion = std::move(completion)](State& s) {
    auto fail = [&](std::optional<Error> error) {
      s.reply(Operation::background, [completion, error] { completion(false, error); });
    };
    if (auto error = s.unavailable()) return fail(error);
    if (type.isCorrelation()) {
      return fail(Error::invalidArgument("correlation types do not support background delivery"));
    }
    if (auto f = s.fault(Operation::background, {type.identifier()})) return fail(*f);
    if (!s.db->setBackground(s.client.application.bundleIdentifier, type.identifier(), frequency)) {
      return fail(Error::make(ErrorCode::databaseInaccessible));
    }
    s.reply(Operation::background, [completion] { completion(true, std::nullopt); });
  });
}

}  // namespace healthstore
