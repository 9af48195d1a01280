#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/dispatch_queue.h"
#include "platform/core/notification_center.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/testing.h"

// What the store's files share: a store's state on the database queue, the lifelines that keep
// replies from running too late, the reply gate, the test registers and the access sheet's queue.

namespace healthstore {

// Whether something may still call out: ended by its owner, after which nothing enters, and the
// end waits for calls under way on other threads.
class Lifeline {
 public:
  bool enter() {
    std::lock_guard lock(mutex_);
    if (!alive_) return false;
    running_.push_back(std::this_thread::get_id());
    return true;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    auto it = std::find(running_.begin(), running_.end(), std::this_thread::get_id());
    if (it != running_.end()) running_.erase(it);
    ended_.notify_all();
  }
  void end() {
    std::unique_lock lock(mutex_);
    alive_ = false;
    const auto self = std::this_thread::get_id();
    ended_.wait(lock, [&] {
      return std::all_of(running_.begin(), running_.end(), [&](auto id) { return id == self; });
    });
  }
  bool alive() const {
    std::lock_guard lock(mutex_);
    return alive_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool alive_ = true;
  std::vector<std::thread::id> running_;
};

// Runs `fn` only while every lifeline is alive, holding them for its duration.
template <typename Fn>
void whileAlive(std::initializer_list<Lifeline*> lifelines, Fn&& fn) {
  std::vector<Lifeline*> entered;
  for (Lifeline* l : lifelines) {
    if (!l->enter()) {
      for (Lifeline* e : entered) e->leave();
      return;
    }
    entered.push_back(l);
  }
  fn();
  for (Lifeline* e : entered) e->leave();
}

// Hands a reply to the global pool, or holds it while tests hold replies of the operation.
void deliver(Operation operation, std::function<void()> reply);

// What the test hooks read back: ignored saves, executed queries and open observer completions.
struct Registers {
  std::mutex mutex;
  std::vector<std::string> ignored;
  std::vector<testing::ExecutedQuery> executed;
  std::map<std::uint64_t, std::string> openCompletions;
  std::uint64_t nextCompletion = 1;
  std::function<std::optional<Error>(const SampleQuery&)> failSamples;
};

Registers& registers();

struct ObserverEntry {
  std::shared_ptr<ObserverQuery> query;
  Lifeline lifeline;
  // On the database queue only:
  bool stopped = false;
  bool dueOnForeground = false;
  bool backgroundScheduled = false;
  double lastBackgroundUpdate = -std::numeric_limits<double>::infinity();
  // An update handed out whose handler has not started yet: later changes ride along with it.
  std::atomic<bool> pending{false};
};

struct HealthStore::State : std::enable_shared_from_this<HealthStore::State> {
  Client client;
  std::shared_ptr<detail::Database> db;
  Lifeline lifeline;

  // On the database queue only:
  std::vector<std::shared_ptr<ObserverEntry>> observers;
  std::shared_ptr<void> listenerToken;
  bool inBackground = false;

  std::mutex queriesMutex;
  std::vector<std::pair<std::weak_ptr<Query>, std::shared_ptr<ObserverEntry>>> running;

  core::ObserverToken backgroundToken;
  core::ObserverToken foregroundToken;

  // Runs `work` on the database queue while the store lives.
  void onQueue(std::function<void(State&)> work) {
    std::weak_ptr<State> weak = weak_from_this();
    db->queue()->async([weak, work = std::move(work)] {
      if (auto self = weak.lock()) work(*self);
    });
  }

  // Sample queries read side by side but answer in the order they were taken up on the
  // database queue: a turn each, taken there, and answers kept until the turns before are given.
  std::uint64_t takeSampleTurn() {
    std::lock_guard lock(turnsMutex_);
    return turnsTaken_++;
  }
  void replyInTurn(std::uint64_t turn, std::function<void()> fn) {
    std::lock_guard lock(turnsMutex_);
    waitingAnswers_.emplace(turn, std::move(fn));
    for (auto next = waitingAnswers_.find(turnsAnswered_); next != waitingAnswers_.end();
         next = waitingAnswers_.find(turnsAnswered_)) {
      reply(Operation::samples, std::move(next->second));
      waitingAnswers_.erase(next);
      ++turnsAnswered_;
    }
  }

  // Hands a reply to the gate; it runs only while the store lives.
  void reply(Operation operation, std::function<void()> fn) {
    std::weak_ptr<State> weak = weak_from_this();
    deliver(operation, [weak, fn = std::move(fn)] {
      auto self = weak.lock();
      if (!self) return;
      whileAlive({&self->lifeline}, fn);
    });
  }

  std::optional<Error> unavailable() {
    if (!db->accessible()) return Error::make(ErrorCode::databaseInaccessible);
    auto available = db->deviceAvailable();
    if (!available) return Error::make(ErrorCode::databaseInaccessible);
    if (!*available) return Error::make(ErrorCode::unavailable);
    return std::nullopt;
  }

  // An injected fault for this operation, for an application client. An engaged optional
  // holding none is a fault without an error ("not completed").
  std::optional<std::optional<Error>> fault(Operation operation,
                                            const std::vector<std::string>& types) {
    if (client.isTool) return std::nullopt;
    auto f = db->takeFault(operation, types, client.application.bundleIdentifier);
    if (!f) return std::nullopt;
    if (!f->code) {
      if (operation == Operation::authorize) return std::optional<Error>{};
      return std::optional<Error>{Error::make(ErrorCode::databaseInaccessible)};
    }
    return std::optional<Error>{Error::make(*f->code)};
  }

  std::optional<Error> writeAccess(const SampleType& type) {
    if (client.isTool) return std::nullopt;
    bool notDetermined = false;
    for (const auto& t : type.accessTypes()) {
      auto status = db->access(client.application.bundleIdentifier, t.identifier());
      if (!status) return Error::make(ErrorCode::databaseInaccessible);
      if (status->first == AccessStatus::denied) return Error::make(ErrorCode::authorizationDenied);
      if (status->first == AccessStatus::notDetermined) notDetermined = true;
    }
    if (notDetermined) return Error::make(ErrorCode::authorizationNotDetermined);
    return std::nullopt;
  }

  bool readable(const std::string& typeIdentifier) {
    if (client.isTool) return true;
    auto type = SampleType::withIdentifier(typeIdentifier);
    if (!type) return false;
    for (const auto& t : type->accessTypes()) {
      auto status = db->access(client.application.bundleIdentifier, t.identifier());
      if (!status || status->second != AccessStatus::authorized) return false;
    }
    return true;
  }

  // Observers.
  void changed(const detail::ChangeSet& changes);
  void requestUpdate(const std::shared_ptr<ObserverEntry>& entry);
  void deliverUpdate(const std::shared_ptr<ObserverEntry>& entry, bool inBackgroundNow);
  void backgroundUpdate(const std::shared_ptr<ObserverEntry>& entry);
  void enteredForeground();

 private:
  std::mutex turnsMutex_;
  std::uint64_t turnsTaken_ = 0;
  std::uint64_t turnsAnswered_ = 0;
  std::map<std::uint64_t, std::function<void()>> waitingAnswers_;
};

// ---- Access sheet ----

struct SheetRequest {
  std::weak_ptr<HealthStore::State> state;
  std::vector<SampleType> share;
  std::vector<SampleType> read;
  HealthStore::Completion completion;
};

struct Sheets {
  std::mutex mutex;
  std::deque<SheetRequest> waiting;
  bool busy = false;  // a request is being decided or its sheet is up
  SheetPresenter presenter;
  std::optional<AccessRequest> shown;
  std::condition_variable shownChanged;  // a sheet went up
  std::function<void(std::optional<AccessAnswer>)> answerShown;
  std::optional<std::optional<AccessAnswer>> kept;
  std::uint64_t generation = 0;  // advanced by reset(): answers of older sheets are dropped
};

Sheets& sheets();

}  // namespace healthstore
