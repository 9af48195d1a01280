#include "platform/healthstore/health_store.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/notification_center.h"
#include "platform/core/paths.h"
#include "platform/healthstore/testing.h"
#include "platform/views/application.h"

namespace healthstore {

namespace {

using detail::Database;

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

struct ReplyGate {
  std::mutex mutex;
  std::map<Operation, std::deque<std::function<void()>>> held;
};

ReplyGate& gate() {
  static ReplyGate g;
  return g;
}

// Released replies run one after another on a queue of their own, so that replies let go by two
// calls in a row keep that order too (the global queue would run the two batches side by side).
void runInOrder(std::deque<std::function<void()>> replies) {
  if (replies.empty()) return;
  static core::NeverDestroyed<std::shared_ptr<core::DispatchQueue>> released(
      core::DispatchQueue::make("healthstore.released-replies"));
  (*released)->async([replies = std::move(replies)] {
    for (const auto& reply : replies) reply();
  });
}

void deliver(Operation operation, std::function<void()> reply) {
  {
    std::lock_guard lock(gate().mutex);
    auto it = gate().held.find(operation);
    if (it != gate().held.end()) {
      it->second.push_back(std::move(reply));
      return;
    }
  }
  core::DispatchQueue::global()->async(std::move(reply));
}

struct Registers {
  std::mutex mutex;
  std::vector<std::string> ignored;
  std::vector<testing::ExecutedQuery> executed;
  std::map<std::uint64_t, std::string> openCompletions;
  std::uint64_t nextCompletion = 1;
};

Registers& registers() {
  static Registers r;
  return r;
}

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

}  // namespace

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
  std::shared_ptr<Database> db;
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
};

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
  const double due = entry->lastBackgroundUpdate + period;
  if (now >= due) {
    backgroundUpdate(entry);
    return;
  }
  if (entry->backgroundScheduled) return;
  entry->backgroundScheduled = true;
  std::weak_ptr<State> weak = weak_from_this();
  db->queue()->asyncAfter(due - now, [weak, entry] {
    auto self = weak.lock();
    if (!self) return;
    entry->backgroundScheduled = false;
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
  db->noteBackgroundUpdate(app, type, false);
  deliverUpdate(entry, true);
}

void HealthStore::State::enteredForeground() {
  inBackground = false;
  for (const auto& entry : observers) {
    if (!entry->dueOnForeground) continue;
    entry->dueOnForeground = false;
    if (!entry->stopped && !entry->pending) deliverUpdate(entry, false);
  }
}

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
      entry->pending = false;
      entry->query->updateHandler()(entry->query, completion, error);
    });
  });
}

HealthStore::HealthStore() : HealthStore(Options{}) {}

HealthStore::HealthStore(Options options) : state_(std::make_shared<State>()) {
  const auto dir = options.dataDirectory ? *options.dataDirectory : core::Paths::dataDirectory();
  state_->client.application = options.application ? *options.application : Application::running();
  state_->client.isTool = options.asTool;
  state_->db = Database::open(fileIn(dir));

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
  state_->backgroundToken.reset();
  state_->foregroundToken.reset();
  state_->lifeline.end();
  std::vector<std::shared_ptr<ObserverEntry>> entries;
  {
    std::lock_guard lock(state_->queriesMutex);
    for (auto& [query, entry] : state_->running) {
      if (entry) entries.push_back(entry);
    }
    state_->running.clear();
  }
  for (auto& entry : entries) entry->lifeline.end();
}

std::filesystem::path HealthStore::fileIn(const std::filesystem::path& dataDirectory) {
  return dataDirectory / "platform" / "health.sqlite";
}

bool HealthStore::isHealthDataAvailable() {
  auto db = Database::open(fileIn(core::Paths::dataDirectory()));
  bool available = true;
  db->queue()->sync([&] { available = db->deviceAvailable().value_or(true); });
  return available;
}

bool HealthStore::healthDataAvailable() const {
  bool available = true;
  auto db = state_->db;
  db->queue()->sync([&] { available = db->deviceAvailable().value_or(true); });
  return available;
}

const Application& HealthStore::application() const {
  return state_->client.application;
}

AuthorizationStatus HealthStore::authorizationStatus(const SampleType& type) const {
  if (state_->client.isTool) return AuthorizationStatus::sharingAuthorized;
  if (type.isCorrelation()) return AuthorizationStatus::notDetermined;
  auto status = AccessStatus::notDetermined;
  auto db = state_->db;
  const std::string& app = state_->client.application.bundleIdentifier;
  db->queue()->sync([&] {
    if (auto found = db->access(app, type.identifier())) status = found->first;
  });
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

namespace {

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
  std::function<void(std::optional<AccessAnswer>)> answerShown;
  std::optional<std::optional<AccessAnswer>> kept;
  std::uint64_t generation = 0;  // advanced by reset(): answers of older sheets are dropped
};

Sheets& sheets() {
  static Sheets s;
  return s;
}

void decideNext();

// The types of `types` whose status in one direction is still not determined; none on a
// failure to read.
std::optional<std::vector<SampleType>> unasked(HealthStore::State& s,
                                               const std::vector<SampleType>& types, bool write) {
  std::vector<SampleType> out;
  for (const auto& type : types) {
    auto status = s.db->access(s.client.application.bundleIdentifier, type.identifier());
    if (!status) return std::nullopt;
    const AccessStatus direction = write ? status->first : status->second;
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
  decideNext();
}

// Takes the first waiting request and decides it again: answered at once when nothing is left to
// ask, else its sheet goes up.
void decideNext() {
  SheetRequest request;
  std::uint64_t generation;
  {
    std::lock_guard lock(sheets().mutex);
    if (sheets().busy || sheets().waiting.empty()) return;
    sheets().busy = true;
    request = std::move(sheets().waiting.front());
    sheets().waiting.pop_front();
    generation = sheets().generation;
  }
  auto state = request.state.lock();
  if (!state) {
    finishSheet();
    return;
  }
  state->onQueue([request = std::move(request), generation](HealthStore::State& s) {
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
    auto once = std::make_shared<std::atomic<bool>>(false);
    std::function<void(std::optional<AccessAnswer>)> answer =
        [weak, shown, once, generation,
         completion = request.completion](std::optional<AccessAnswer> choice) {
          if (once->exchange(true)) return;
          {
            std::lock_guard lock(sheets().mutex);
            if (sheets().generation != generation) return;
          }
          auto state = weak.lock();
          if (!state) {
            finishSheet();
            return;
          }
          state->onQueue([shown, choice, completion](HealthStore::State& s) {
            const std::string& app = s.client.application.bundleIdentifier;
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
            finishSheet();
          });
        };
    SheetPresenter presenter;
    std::optional<std::optional<AccessAnswer>> kept;
    {
      std::lock_guard lock(sheets().mutex);
      presenter = sheets().presenter;
      if (!presenter) {
        if (sheets().kept) {
          kept = std::move(sheets().kept);
          sheets().kept.reset();
        } else {
          sheets().shown = shown;
          sheets().answerShown = answer;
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
      sheets().waiting.push_back(SheetRequest{s.weak_from_this(), share, read, completion});
    }
    decideNext();
  });
}

// ---- Saves and deletions ----

void HealthStore::save(std::shared_ptr<const Sample> object, Completion completion) {
  save(std::vector<std::shared_ptr<const Sample>>{std::move(object)}, std::move(completion));
}

void HealthStore::save(std::vector<std::shared_ptr<const Sample>> objects, Completion completion) {
  state_->onQueue([objects = std::move(objects), completion = std::move(completion)](State& s) {
    auto fail = [&](std::optional<Error> error) {
      s.reply(Operation::save, [completion, error] { completion(false, error); });
    };
    if (auto error = s.unavailable()) return fail(error);
    if (objects.empty()) return fail(Error::invalidArgument("no objects to save"));
    std::vector<std::string> types;
    for (const auto& object : objects) {
      if (!object) return fail(Error::invalidArgument("no object"));
      types.push_back(object->sampleType().identifier());
    }
    if (auto f = s.fault(Operation::save, types)) return fail(*f);
    for (const auto& object : objects) {
      if (auto error = s.writeAccess(object->sampleType())) return fail(error);
    }
    auto result = s.db->save(s.client, objects);
    if (auto* error = std::get_if<Error>(&result)) return fail(*error);
    const auto& saved = std::get<Database::SaveResult>(result);
    if (!saved.ignored.empty()) {
      std::lock_guard lock(registers().mutex);
      registers().ignored.insert(registers().ignored.end(), saved.ignored.begin(),
                                 saved.ignored.end());
    }
    s.reply(Operation::save, [completion] { completion(true, std::nullopt); });
  });
}

void HealthStore::deleteObject(std::shared_ptr<const Sample> object, Completion completion) {
  if (!object) {
    state_->onQueue([completion = std::move(completion)](State& s) {
      s.reply(Operation::remove,
              [completion] { completion(false, Error::invalidArgument("no object")); });
    });
    return;
  }
  deleteObjects(
      object->sampleType(), Predicate::objectWithUUID(object->uuid()),
      [completion = std::move(completion)](bool success, std::size_t, std::optional<Error> error) {
        completion(success, std::move(error));
      });
}

void HealthStore::deleteObjects(const SampleType& type, std::optional<Predicate> predicate,
                                DeleteCompletion completion) {
  state_->onQueue(
      [type, predicate = std::move(predicate), completion = std::move(completion)](State& s) {
        auto fail = [&](std::optional<Error> error) {
          s.reply(Operation::remove, [completion, error] { completion(false, 0, error); });
        };
        if (auto error = s.unavailable()) return fail(error);
        if (auto f = s.fault(Operation::remove, {type.identifier()})) return fail(*f);
        if (auto error = s.writeAccess(type)) return fail(error);
        auto result = s.db->remove(s.client, type, predicate);
        if (auto* error = std::get_if<Error>(&result)) return fail(*error);
        const std::size_t count = std::get<std::size_t>(result);
        s.reply(Operation::remove, [completion, count] { completion(true, count, std::nullopt); });
      });
}

// ---- Queries ----

void HealthStore::execute(std::shared_ptr<Query> query) {
  if (!query) return;
  if (auto sampleQuery = std::dynamic_pointer_cast<SampleQuery>(query)) {
    noteExecuted(Operation::samples, *sampleQuery, false);
    state_->onQueue([q = std::move(sampleQuery)](State& s) {
      auto answer = [&](SampleList samples, std::optional<Error> error) {
        s.reply(Operation::samples, [q, samples = std::move(samples), error]() mutable {
          if (q->resultsHandler()) q->resultsHandler()(q, std::move(samples), error);
        });
      };
      if (auto error = s.unavailable()) return answer({}, error);
      if (auto f = s.fault(Operation::samples, {q->sampleType().identifier()})) {
        return answer({}, f->value_or(Error::make(ErrorCode::databaseInaccessible)));
      }
      auto result =
          s.db->samples(s.client, s.readable(q->sampleType().identifier()), q->sampleType(),
                        q->predicate(), q->sortDescriptors(), q->limit());
      if (auto* error = std::get_if<Error>(&result)) return answer({}, *error);
      answer(std::move(std::get<SampleList>(result)), std::nullopt);
    });
    return;
  }
  if (auto anchoredQuery = std::dynamic_pointer_cast<AnchoredObjectQuery>(query)) {
    noteExecuted(Operation::anchored, *anchoredQuery, anchoredQuery->anchor().has_value());
    state_->onQueue([q = std::move(anchoredQuery)](State& s) {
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
    entry->query = observerQuery;
    {
      std::lock_guard lock(state_->queriesMutex);
      for (const auto& [running, e] : state_->running) {
        if (running.lock() == query) return;  // already running
      }
      state_->running.emplace_back(query, entry);
    }
    noteExecuted(Operation::observer, *observerQuery, false);
    state_->onQueue([entry](State& s) {
      if (entry->stopped) return;
      if (!s.listenerToken) {
        std::weak_ptr<State> weak = s.weak_from_this();
        s.listenerToken = s.db->addListener([weak](const detail::ChangeSet& changes) {
          if (auto self = weak.lock()) self->changed(changes);
        });
      }
      s.observers.push_back(entry);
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
  entry->lifeline.end();
  state_->onQueue([entry](State& s) {
    entry->stopped = true;
    std::erase(s.observers, entry);
  });
}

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

// ---- Test hooks ----

namespace testing {

void holdReplies(Operation operation) {
  std::lock_guard lock(gate().mutex);
  gate().held[operation];
}

std::size_t releaseReplies(Operation operation, std::size_t count) {
  std::deque<std::function<void()>> out;
  {
    std::lock_guard lock(gate().mutex);
    auto it = gate().held.find(operation);
    if (it == gate().held.end()) return 0;
    while (count-- > 0 && !it->second.empty()) {
      out.push_back(std::move(it->second.front()));
      it->second.pop_front();
    }
  }
  const std::size_t released = out.size();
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
    gate().held.erase(it);
  }
  runInOrder(std::move(out));
}

std::size_t heldReplyCount(Operation operation) {
  std::lock_guard lock(gate().mutex);
  auto it = gate().held.find(operation);
  return it == gate().held.end() ? 0 : it->second.size();
}

std::optional<AccessRequest> presentedSheet() {
  std::lock_guard lock(sheets().mutex);
  return sheets().shown;
}

bool answerSheet(std::optional<AccessAnswer> answer) {
  std::function<void(std::optional<AccessAnswer>)> answerShown;
  {
    std::lock_guard lock(sheets().mutex);
    if (!sheets().answerShown) {
      sheets().kept = std::move(answer);
      return false;
    }
    answerShown = sheets().answerShown;
    sheets().answerShown = nullptr;
  }
  answerShown(std::move(answer));
  return true;
}

std::vector<std::string> ignoredSaves() {
  std::lock_guard lock(registers().mutex);
  return registers().ignored;
}

std::vector<ExecutedQuery> executedQueries() {
  std::lock_guard lock(registers().mutex);
  return registers().executed;
}

std::vector<std::string> openObserverCompletions() {
  std::lock_guard lock(registers().mutex);
  std::vector<std::string> out;
  for (const auto& [id, type] : registers().openCompletions) out.push_back(type);
  return out;
}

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
    ++sheets().generation;
  }
  std::lock_guard lock(registers().mutex);
  registers().ignored.clear();
  registers().executed.clear();
  registers().openCompletions.clear();
}

}  // namespace testing

}  // namespace healthstore
