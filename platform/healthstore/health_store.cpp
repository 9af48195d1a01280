/*
 * Opens the shared database for a store, ties the store to the application's background and
 * foreground notifications, and ends its callbacks when it is destroyed. Replies leave through
 * deliver(), which sends them to the global pool unless a test holds their operation; held ones
 * wait in the gate until released, then run on a serial queue. The gate and the registers belong
 * to the whole process, each under its own mutex, so the test hooks act on every store at once.
 * Device flag reads go through the database queue and wait for it.
 */
#include "platform/healthstore/health_store.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/core/time_limit.h"
#include "platform/healthstore/health_store_state.h"
#include "platform/healthstore/testing.h"
#include "platform/views/application.h"

// The store's life: its opening and closing, the device flag, the reply gate and the test hooks
// over the gate and the registers.

namespace healthstore {

namespace {

using detail::Database;

// An operation is held while it has an entry in `held`, even an empty one; a missing entry means
// its replies pass. The mutex guards the map and its deques.
struct ReplyGate {
  std::mutex mutex;
  std::condition_variable parked;  // a reply was held
  std::map<Operation, std::deque<std::function<void()>>> held;
};

// The gate, the registers and the access sheets are never destroyed: a store or a query held by
// a static object may still answer through them while the process exits.
ReplyGate& gate() {
  static core::NeverDestroyed<ReplyGate> g;
  return *g;
}

// Released replies run one after another on a queue of their own, so that replies let go by two
// calls in a row keep that order too (the global queue would run the two batches side by side).
const std::shared_ptr<core::DispatchQueue>& releasedQueue() {
  static core::NeverDestroyed<std::shared_ptr<core::DispatchQueue>> released(
      core::DispatchQueue::make("healthstore.released-replies"));
  return *released;
}

void runInOrder(std::deque<std::function<void()>> replies) {
  if (replies.empty()) return;
  // The whole batch is one block, so its replies run in the order they were parked with no other
  // batch between them.
  releasedQueue()->async([replies = std::move(replies)] {
    for (const auto& reply : replies) reply();
  });
}

}  // namespace

void deliver(Operation operation, std::function<void()> reply) {
  {
    // Looking up the entry and parking the reply happen under one lock, so a reply cannot be added
    // to a deque that stopHoldingReplies() has just taken away.
    std::lock_guard lock(gate().mutex);
    auto it = gate().held.find(operation);
    if (it != gate().held.end()) {
      it->second.push_back(std::move(reply));
      gate().parked.notify_all();
      return;
    }
  }
  core::DispatchQueue::global()->async(std::move(reply));
}

Registers& registers() {
  static core::NeverDestroyed<Registers> r;
  return *r;
}

HealthStore::HealthStore() : HealthStore(Options{}) {}

HealthStore::HealthStore(Options options) : state_(std::make_shared<State>()) {
  const auto dir = options.dataDirectory ? *options.dataDirectory : core::Paths::dataDirectory();
  state_->client.application = options.application ? *options.application : Application::running();
  state_->client.isTool = options.asTool;
  state_->db = Database::open(fileIn(dir));

  // The observers hold the state weakly: a registration does not keep a closed store's state
  // alive, and a notification that comes after it is gone does nothing. The flag changes go
  // through onQueue instead of being made on the posting thread.
  std::weak_ptr<State> weak = state_;
  auto& center = core::NotificationCenter::defaultCenter();
  state_->backgroundToken =
      center.addObserver(views::kApplicationDidEnterBackgroundNotification, nullptr,
                         [weak](const core::Notification&) {
                           if (auto self = weak.lock()) {
                             self->onQueue([](State& s) { s.inBackground = true; });
                           }
                         });
  state_->foregroundToken =
      center.addObserver(views::kApplicationWillEnterForegroundNotification, nullptr,
                         [weak](const core::Notification&) {
                           if (auto self = weak.lock()) {
                             self->onQueue([](State& s) { s.enteredForeground(); });
                           }
                         });
}

HealthStore::~HealthStore() {
  // Notifications are dropped first, then the store's own lifeline ends, then that of each running
  // observer query.
  state_->backgroundToken.reset();
  state_->foregroundToken.reset();
  state_->lifeline.end();
  std::vector<std::shared_ptr<ObserverEntry>> entries;
  {
    std::lock_guard lock(state_->queriesMutex);
    for (auto& [query, entry] : state_->running) {
      // Queries may be listed without an observer entry; those have no lifeline of their own to
      // end. The copied pointers keep the entries alive past the clear() below.
      if (entry) entries.push_back(entry);
    }
    state_->running.clear();
  }
  // Ended only after queriesMutex is let go, so that nothing end() does runs under it.
  for (auto& entry : entries) entry->lifeline.end();
}

std::filesystem::path HealthStore::fileIn(const std::filesystem::path& dataDirectory) {
  return dataDirectory / "platform" / "health.sqlite";
}

bool HealthStore::isHealthDataAvailable() {
  auto db = Database::open(fileIn(core::Paths::dataDirectory()));
  bool available = true;
  // sync() returns after the block has run, which is why it may write to a local by reference. A
  // flag that cannot be read counts as available.
  db->queue()->sync([&] { available = db->deviceAvailable().value_or(true); });
  return available;
}

bool HealthStore::healthDataAvailable() const {
  bool available = true;
  // Asks this store's own database, which may lie in another directory than the one the static
  // function reads.
  auto db = state_->db;
  db->queue()->sync([&] { available = db->deviceAvailable().value_or(true); });
  return available;
}

const Application& HealthStore::application() const {
  return state_->client.application;
}

// ---- Test hooks ----

namespace testing {

void holdReplies(Operation operation) {
  std::lock_guard lock(gate().mutex);
  // The subscript creates an empty deque when there is none, and that alone starts the holding.
  // Holding twice keeps the replies already parked.
  gate().held[operation];
}

std::size_t releaseReplies(Operation operation, std::size_t count) {
  std::deque<std::function<void()>> out;
  {
    std::lock_guard lock(gate().mutex);
    auto it = gate().held.find(operation);
    if (it == gate().held.end()) return 0;
    // Takes the oldest first and stops when either the count or the deque runs out: with 5 held, a
    // count of 2 releases two and leaves three, a count of 9 releases all five. The entry stays,
    // so later replies are still held.
    while (count-- > 0 && !it->second.empty()) {
      out.push_back(std::move(it->second.front()));
      it->second.pop_front();
    }
  }
  const std::size_t released = out.size();
  // Queued after the gate's mutex is released; the count is read before the move empties `out`.
  runInOrder(std::move(out));
  return released;
}

void stopHoldingReplies(Operation operation) {
  std::deque<std::function<void()>> out;
  {
    std::lock_guard lock(gate().mutex);
    auto it = gate().held.find(operation);
    if (it == gate().held.end()) return;
    out = std::move(it->second);
    // Erasing the entry ends the holding: the next reply of this operation goes straight to the
    // global pool.
    gate().held.erase(it);
  }
  runInOrder(std::move(out));
}

std::size_t heldReplyCount(Operation operation) {
  std::lock_guard lock(gate().mutex);
  auto it = gate().held.find(operation);
  return it == gate().held.end() ? 0 : it->second.size();
}

bool waitForHeldReplies(Operation operation, std::size_t count, double realSeconds) {
  std::unique_lock lock(gate().mutex);
  return core::waitAtMost(gate().parked, lock, realSeconds, [&] {
    auto it = gate().held.find(operation);
    // A count of 0 is met only while the operation is held, because a missing entry never
    // satisfies the wait.
    return it != gate().held.end() && it->second.size() >= count;
  });
}

void finishReleasedReplies() {
  // An empty block on the serial queue: once it has run, each batch queued before it has run too.
  releasedQueue()->sync([] {});
}

std::vector<std::string> ignoredSaves() {
  std::lock_guard lock(registers().mutex);
  return registers().ignored;
}

std::vector<ExecutedQuery> executedQueries() {
  std::lock_guard lock(registers().mutex);
  return registers().executed;
}

void failSampleQueries(std::function<std::optional<Error>(const SampleQuery&)> decide) {
  std::lock_guard lock(registers().mutex);
  registers().failSamples = std::move(decide);
}

std::vector<std::string> openObserverCompletions() {
  std::lock_guard lock(registers().mutex);
  std::vector<std::string> out;
  // One element per open completion, so a type with two of them is listed twice.
  for (const auto& [id, type] : registers().openCompletions) out.push_back(type);
  return out;
}

// Puts the process-wide test state back to its start. The mutexes are taken one after another,
// never nested. Held replies are discarded without being run, and so are the requests waiting for
// a sheet.
void reset() {
  clearWithheldTypes();
  {
    std::lock_guard lock(gate().mutex);
    gate().held.clear();
  }
  {
    std::lock_guard lock(sheets().mutex);
    sheets().waiting.clear();
    sheets().busy = false;
    sheets().presenter = nullptr;
    sheets().shown.reset();
    sheets().answerShown = nullptr;
    sheets().kept.reset();
    // Answers made for an earlier sheet carry the old number and are ignored from here on, so a
    // late one cannot disturb a sheet put up after the reset.
    ++sheets().generation;
  }
  std::lock_guard lock(registers().mutex);
  registers().ignored.clear();
  registers().executed.clear();
  registers().openCompletions.clear();
  registers().failSamples = nullptr;
}

}  // namespace testing

}  // namespace healthstore
