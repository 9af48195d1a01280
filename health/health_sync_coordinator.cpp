#include "health/health_sync_coordinator.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "basics/console_log.h"
#include "health/health_data_store.h"
#include "health/start_order_walk.h"
#include "platform/core/value.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/predicate.h"
#include "platform/healthstore/types.h"
#include "platform/views/application.h"

namespace {

using Kind = Tavrillon_HealthDataType_QX;
using Host = Tavrillon_HealthSyncHost;
using Failure = Tavrillon_HealthFailure_QX;
using Coordinator = Tavrillon_HealthSyncCoordinator_QX;

std::string kindName(Kind kind) {
  return std::string(rawValue(kind));
}

std::string upperCased(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

struct Converted {
  std::vector<Tavrillon_HealthSample_QX> samples;
  // Every object received, converted or not: what the platform still holds.
  std::vector<std::string> receivedUUIDs;
};

// A batch the local sample store did not take (its file busy, damaged or not open): the run
// reports it, so that neither the last-sync time nor the kind's anchor moves past it.
Failure localStoreRefused() {
  return healthstore::Error{healthstore::ErrorCode::databaseInaccessible,
                            "The local sample store did not take the samples."};
}

Converted convert(const healthstore::SampleList& objects, Kind kind) {
  Converted out;
  out.samples.reserve(objects.size());
  out.receivedUUIDs.reserve(objects.size());
  for (const auto& object : objects) {
    if (!object) continue;
    out.receivedUUIDs.push_back(upperCased(object->uuid()));
    if (auto sample = Coordinator::makeSample(*object, kind))
      out.samples.push_back(std::move(*sample));
  }
  return out;
}

// How many samples of a re-read window the local sample store takes at a time: few enough that
// a batch's lookups stay in the cache, many enough that each batch's look at the stored rows is
// one pass.
constexpr std::size_t kWindowBatch = 2048;

// How many days of a re-read window one query reads. The store reads half a month of a year's
// daily heart rates (some 4,500 samples) in a little less than the time this queue takes to
// convert and store them, so that this queue waits for the first piece's read and then never for
// the next. Two pieces of a kind are held converted at a time: longer pieces keep more of a long
// window in memory at once (a session's peak grew by some 12 MB with a month) and this queue
// waiting longer for the first; shorter ones add queries and part-filled batches for every kind,
// and the run ends no sooner. A window of less than half a month is one piece.
constexpr int kWindowPieceDays = 15;

// The uuids of every object a piece of a window brought, converted or not: what the platform
// still holds there. In start order, each with its start, so that a walk of the stored rows in
// start order finds each in turn; one text holds them all, each ending where `ends` says.
struct PieceUUIDs {
  std::string text;
  std::vector<std::size_t> ends;
  std::vector<double> starts;

  std::size_t size() const { return ends.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(from, ends[i] - from);
  }
  void add(std::string_view uuid, double start) {
    text.append(uuid);
    ends.push_back(text.size());
    starts.push_back(start);
  }
};

struct Stored {
  std::size_t converted = 0;
  // Every batch so far was taken.
  bool ok = true;
};

}  // namespace

// Batches of a kind's window the sync queue has stored, for the conversion of a later piece to
// write into: their samples' texts keep their storage, so that a window is converted into a few
// pieces' worth of memory instead of fresh memory for every piece.
class Tavrillon_HealthSyncCoordinator_QX::SpareBatches {
 public:
  // The largest spare batch, or a new one.
  std::vector<Tavrillon_HealthSample_QX> take() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    auto largest = std::max_element(spare_.begin(), spare_.end(), [](const auto& a, const auto& b) {
      return a.size() < b.size();
    });
    auto batch = std::move(*largest);
    spare_.erase(largest);
    return batch;
  }
  void give(std::vector<std::vector<Tavrillon_HealthSample_QX>> batches) {
    std::lock_guard lock(mutex_);
    for (auto& batch : batches) spare_.push_back(std::move(batch));
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<Tavrillon_HealthSample_QX>> spare_;
};

// One piece of a window as the local sample store takes it, converted where the store's answer
// arrives: off the sync queue, which meanwhile stores the piece before.
struct Tavrillon_HealthSyncCoordinator_QX::ConvertedPiece {
  // In start order, in batches of neighbouring starts, so that each batch's look at the stored
  // rows covers only its own stretch of the window. Samples that start together keep the
  // platform's order, as the rows they become.
  std::vector<std::vector<Tavrillon_HealthSample_QX>> batches;
  std::shared_ptr<PieceUUIDs> uuids = std::make_shared<PieceUUIDs>();
};

Tavrillon_HealthSyncCoordinator_QX::ConvertedPiece Tavrillon_HealthSyncCoordinator_QX::convertPiece(
    const healthstore::SampleList& objects, Kind kind, SpareBatches& spares) {
  std::vector<const healthstore::Sample*> order;
  order.reserve(objects.size());
  for (const auto& object : objects) {
    if (object) order.push_back(object.get());
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->startDate() < b->startDate(); });
  ConvertedPiece piece;
  auto& uuids = *piece.uuids;
  uuids.ends.reserve(order.size());
  uuids.starts.reserve(order.size());
  for (std::size_t first = 0; first < order.size(); first += kWindowBatch) {
    const std::size_t end = std::min(order.size(), first + kWindowBatch);
    auto batch = spares.take();
    batch.reserve(end - first);
    std::size_t used = 0;
    for (std::size_t i = first; i < end; ++i) {
      const double start = order[i]->startDate().secondsSince1970;
      if (used == batch.size()) batch.emplace_back();
      if (makeSampleInto(*order[i], kind, batch[used])) {
        uuids.add(batch[used++].uuid, start);
      } else {
        uuids.add(upperCased(order[i]->uuid()), start);
      }
    }
    batch.resize(used);
    piece.batches.push_back(std::move(batch));
  }
  return piece;
}

// The first error of a run, and how many kind steps are still to answer.
struct Tavrillon_HealthSyncCoordinator_QX::Run {
  std::size_t waiting = 0;
  std::optional<Failure> firstError;
};

// A kind's window as its pieces answer: what they brought so far, and how many are still to.
struct Tavrillon_HealthSyncCoordinator_QX::WindowPieces {
  std::vector<core::Date> starts;  // of each piece, the first at the window's start
  std::size_t asked = 0;           // of the store so far, oldest first
  std::size_t waiting = 0;
  std::size_t received = 0;
  Stored stored;
  // What each piece that answered brought, by its index.
  std::vector<std::shared_ptr<const PieceUUIDs>> uuids;
  // How far the stored rows, asked in start order, have come through each piece's uuids.
  std::vector<Tavrillon_HealthStartOrderWalk> walked;
  // Every uuid the pieces brought, made only when a row is not where the walk expects it.
  std::optional<std::unordered_set<std::string_view>> all;
  // Taken by the conversions, given back once stored.
  SpareBatches spares;

  // Whether a stored sample of the kind is among what the window's pieces brought: looked for
  // among those that start with it in the piece its end falls in, as the store split them, and
  // otherwise among all.
  bool holds(std::string_view uuid, core::Date startDate, core::Date endDate) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), endDate);
    if (after != starts.begin()) {
      const auto piece = static_cast<std::size_t>(after - starts.begin()) - 1;
      const auto& own = uuids[piece];
      if (own && walked[piece].find(
                     startDate.secondsSince1970, uuid, own->size(),
                     [&](std::size_t i) { return own->starts[i]; },
                     [&](std::size_t i) { return (*own)[i]; })) {
        return true;
      }
    }
    if (!all) {
      all.emplace();
      for (const auto& piece : uuids) {
        for (std::size_t i = 0; piece && i < piece->size(); ++i) all->insert((*piece)[i]);
      }
    }
    return all->contains(uuid);
  }
  // The first piece that could not be read.
  std::optional<healthstore::Error> error;
};

// One kind within a run: the reconcile, then the anchored query.
struct Tavrillon_HealthSyncCoordinator_QX::KindStep {
  Kind kind;
  healthstore::SampleType type;
  Tavrillon_HealthCompletion completion;
  std::optional<Failure> firstError;
  // When the reconcile's read began.
  WindowRead window{};

  void fail(const Failure& error) {
    if (!firstError) firstError = error;
  }
  void finish() {
    auto done = std::move(completion);
    completion = nullptr;
    if (done) done(firstError);
  }
};

Tavrillon_HealthSyncCoordinator_QX::Tavrillon_HealthSyncCoordinator_QX(std::weak_ptr<Host> host)
    : host_(std::move(host)), queue_(core::DispatchQueue::make(kQueueLabel)) {}

Tavrillon_HealthSyncCoordinator_QX::~Tavrillon_HealthSyncCoordinator_QX() {
  std::vector<Tavrillon_HealthCompletion> waiting = std::move(pendingCompletions_);
  for (auto& c : followUpCompletions_) waiting.push_back(std::move(c));
  for (auto& c : waiting) {
    if (c) c(Tavrillon_HealthKitError_QX::notConnected);
  }
}

void Tavrillon_HealthSyncCoordinator_QX::start() {
  std::weak_ptr<Coordinator> weak = weak_from_this();
  queue_->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    auto host = self->host_.lock();
    if (!host || !host->isHealthConnected()) return;
    self->startObserverQueries(*host);
    self->sync();
  });
}

void Tavrillon_HealthSyncCoordinator_QX::sync(Tavrillon_HealthCompletion completion) {
  std::weak_ptr<Coordinator> weak = weak_from_this();
  queue_->async([weak, completion = std::move(completion)]() mutable {
    if (auto self = weak.lock()) {
      self->performSync(std::move(completion));
    } else if (completion) {
      completion(Tavrillon_HealthKitError_QX::notConnected);
    }
  });
}

void Tavrillon_HealthSyncCoordinator_QX::startObserverQueries(Host& host) {
  if (!host.isHealthConnected()) return;
  std::weak_ptr<Coordinator> weak = weak_from_this();
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    if (observerQueries_.contains(kind)) continue;
    const auto types = sampleTypes(kind);
    if (types.empty()) continue;
    const auto& type = types.front();
    // The platform stops waking the application for a type whose updates go unanswered, so the
    // completion handler is called whatever becomes of the sync.
    auto query = std::make_shared<healthstore::ObserverQuery>(
        type, std::nullopt,
        [weak](std::shared_ptr<healthstore::ObserverQuery>, std::function<void()> done,
               std::optional<healthstore::Error>) {
          if (auto self = weak.lock()) {
            self->sync([done](const std::optional<Failure>&) { done(); });
          } else {
            done();
          }
        });
    observerQueries_[kind] = query;
    host.healthStore().execute(query);
    host.healthStore().enableBackgroundDelivery(
        type, healthstore::BackgroundFrequency::hourly,
        [kind](bool, std::optional<healthstore::Error> error) {
          if (error) {
            consoleLog("[HealthKit] Background delivery " + kindName(kind) +
                       " failed: " + error->localizedDescription);
          }
        });
  }
}

void Tavrillon_HealthSyncCoordinator_QX::performSync(Tavrillon_HealthCompletion completion) {
  auto host = host_.lock();
  if (!host || !host->isHealthConnected()) {
    if (completion) completion(Tavrillon_HealthKitError_QX::notConnected);
    return;
  }
  if (syncInProgress_ && queriesStarted_) {
    followUpRequested_ = true;
    if (completion) followUpCompletions_.push_back(std::move(completion));
    return;
  }
  if (completion) pendingCompletions_.push_back(std::move(completion));
  if (syncInProgress_) return;
  beginRun(*host);
}

void Tavrillon_HealthSyncCoordinator_QX::beginRun(Host& host) {
  syncInProgress_ = true;
  queriesStarted_ = false;
  if (!foreground_.isActive()) watchForReturns();
  // A file that was busy or found damaged since the last run gets its next chance here.
  Tavrillon_HealthDataStore_QX::shared()->reopenIfNeeded();
  startObserverQueries(host);
  auto run = std::make_shared<Run>();
  run->waiting = std::size(kTavrillon_HealthDataType_QX_allCases);
  std::weak_ptr<Coordinator> weak = weak_from_this();
  for (const Kind kind : kTavrillon_HealthDataType_QX_allCases) {
    queue_->async([weak, kind, run] {
      auto self = weak.lock();
      if (!self) return;
      self->syncKind(kind, [weak, run](const std::optional<Failure>& error) {
        if (error && !run->firstError) run->firstError = error;
        if (--run->waiting != 0) return;
        if (auto me = weak.lock()) me->finishSync(run->firstError);
      });
    });
  }
}

void Tavrillon_HealthSyncCoordinator_QX::finishSync(const std::optional<Failure>& error) {
  syncInProgress_ = false;
  queriesStarted_ = false;
  std::vector<Tavrillon_HealthCompletion> answered = std::move(pendingCompletions_);
  pendingCompletions_.clear();
  const bool again = followUpRequested_;
  followUpRequested_ = false;
  std::vector<Tavrillon_HealthCompletion> later = std::move(followUpCompletions_);
  followUpCompletions_.clear();
  for (auto& completion : answered) completion(error);
  if (!again) return;
  // Requests that came while this run was reading: one more run answers all of them.
  auto host = host_.lock();
  if (!host || !host->isHealthConnected()) {
    for (auto& completion : later) completion(Tavrillon_HealthKitError_QX::notConnected);
    return;
  }
  for (auto& completion : later) pendingCompletions_.push_back(std::move(completion));
  if (!syncInProgress_) beginRun(*host);
}

void Tavrillon_HealthSyncCoordinator_QX::syncKind(Kind kind,
                                                  Tavrillon_HealthCompletion completion) {
  auto host = host_.lock();
  auto types = sampleTypes(kind);
  if (!host || types.empty()) {
    completion(Tavrillon_HealthKitError_QX::unavailable);
    return;
  }
  queriesStarted_ = true;
  auto step = std::make_shared<KindStep>(
      KindStep{kind, std::move(types.front()), std::move(completion), std::nullopt, {}});
  if (needsWindowRead(kind, *host)) {
    reconcile(step, *host);
  } else {
    startAnchoredQuery(step, *host);
  }
}

void Tavrillon_HealthSyncCoordinator_QX::watchForReturns() {
  // While the user is in another application, read access can be withdrawn and samples deleted
  // out of an anchor's sight: the runs after coming back read every window again. The launch's
  // own entry to the foreground is no return.
  std::weak_ptr<Coordinator> weak = weak_from_this();
  auto onQueue = [weak](void (*step)(Coordinator&)) {
    return [weak, step](const core::Notification&) {
      auto self = weak.lock();
      if (!self) return;
      self->queue_->async([weak, step] {
        if (auto me = weak.lock()) step(*me);
      });
    };
  };
  auto& center = core::NotificationCenter::defaultCenter();
  background_ = center.addObserver(views::kApplicationDidEnterBackgroundNotification, nullptr,
                                   onQueue([](Coordinator& me) { me.away_ = true; }));
  foreground_ = center.addObserver(views::kApplicationWillEnterForegroundNotification, nullptr,
                                   onQueue([](Coordinator& me) {
                                     if (!me.away_) return;
                                     me.away_ = false;
                                     ++me.returns_;
                                   }));
}

Tavrillon_HealthSyncCoordinator_QX::WindowRead Tavrillon_HealthSyncCoordinator_QX::windowRead(
    Host& host) const {
  return {host.syncGeneration(), returns_};
}

bool Tavrillon_HealthSyncCoordinator_QX::needsWindowRead(Kind kind, Host& host) const {
  const auto read = windowsRead_.find(kind);
  if (read == windowsRead_.end() || read->second != windowRead(host)) return true;
  // A file that replaced a damaged one holds nothing of the kind yet; one that is not open cannot
  // take the read, and says so as it always has.
  const auto store = Tavrillon_HealthDataStore_QX::shared();
  return !store->isLoaded() || store->needsFullImport(kind);
}

core::Date Tavrillon_HealthSyncCoordinator_QX::reconcileWindowStart(core::Date importStart) {
  return std::max(Host::sixMonthStart(), importStart);
}

std::vector<core::Date> Tavrillon_HealthSyncCoordinator_QX::reconcilePieceStarts(
    core::Date windowStart) {
  constexpr double kPieceSeconds = kWindowPieceDays * 86400.0;
  const core::Date now = core::Date::now();
  std::vector<core::Date> starts{windowStart};
  for (int k = 1; windowStart.addingTimeInterval(k * kPieceSeconds) < now; ++k)
    starts.push_back(windowStart.addingTimeInterval(k * kPieceSeconds));
  return starts;
}

void Tavrillon_HealthSyncCoordinator_QX::reconcile(const std::shared_ptr<KindStep>& step,
                                                   Host& host) {
  const core::Date windowStart = reconcileWindowStart(host.importStartDate());
  step->window = windowRead(host);
  auto pieces = std::make_shared<WindowPieces>();
  pieces->starts = reconcilePieceStarts(windowStart);
  pieces->waiting = pieces->starts.size();
  pieces->uuids.resize(pieces->starts.size());
  pieces->walked.resize(pieces->starts.size());
  askReconcilePiece(step, pieces, 0, host);
  // The second once the kinds after this one have asked for their first: the store's queue holds
  // the kinds' pieces in turn, and this queue stores the smaller kinds' while the store reads the
  // next piece of the largest, instead of all of them after its last.
  std::weak_ptr<Coordinator> weak = weak_from_this();
  queue_->async([weak, step, pieces] {
    if (auto self = weak.lock()) self->askNextPiece(step, pieces);
  });
}

void Tavrillon_HealthSyncCoordinator_QX::askNextPiece(const std::shared_ptr<KindStep>& step,
                                                      const std::shared_ptr<WindowPieces>& pieces) {
  if (pieces->asked == pieces->starts.size()) return;
  if (auto host = host_.lock()) {
    askReconcilePiece(step, pieces, pieces->asked, *host);
    return;
  }
  // No one to ask any more: the pieces not asked for are not waited for.
  pieces->waiting -= pieces->starts.size() - pieces->asked;
  pieces->asked = pieces->starts.size();
  if (pieces->waiting == 0) finishReconcile(step, *pieces);
}

void Tavrillon_HealthSyncCoordinator_QX::askReconcilePiece(
    const std::shared_ptr<KindStep>& step, const std::shared_ptr<WindowPieces>& pieces,
    std::size_t index, Host& host) {
  const auto& starts = pieces->starts;
  pieces->asked = index + 1;
  std::weak_ptr<Coordinator> weak = weak_from_this();
  // The pieces queue on the store's queue oldest first, and the store reads the next while this
  // queue stores the one before. Split by end date, they hold every sample of the window once.
  const auto end = index + 1 < starts.size() ? std::optional(starts[index + 1]) : std::nullopt;
  host.healthStore().execute(std::make_shared<healthstore::SampleQuery>(
      step->type,
      healthstore::Predicate::samplesWithDates(starts[index], end,
                                               healthstore::kQueryOptionStrictEndDate),
      healthstore::kObjectQueryNoLimit, std::vector<healthstore::SortDescriptor>{},
      [weak, step, pieces, index](std::shared_ptr<healthstore::SampleQuery>,
                                  healthstore::SampleList samples,
                                  std::optional<healthstore::Error> error) {
        if (weak.expired()) return;
        // Converted here, on the thread the answer came on, while this queue stores the piece
        // before; the platform's objects go with this answer.
        auto piece = std::make_shared<ConvertedPiece>();
        const std::size_t received = samples.size();
        if (!error) *piece = convertPiece(samples, step->kind, pieces->spares);
        samples = {};
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([weak, step, pieces, index, piece, received, error] {
          if (auto me = weak.lock())
            me->applyReconcilePiece(step, pieces, index, *piece, received, error);
        });
      }));
}

void Tavrillon_HealthSyncCoordinator_QX::applyReconcilePiece(
    const std::shared_ptr<KindStep>& step, const std::shared_ptr<WindowPieces>& shared,
    std::size_t index, ConvertedPiece& piece, std::size_t received,
    const std::optional<healthstore::Error>& error) {
  WindowPieces& pieces = *shared;
  if (error) {
    if (!pieces.error) pieces.error = error;
  } else {
    pieces.received += received;
    // After a batch the store refused (or with no store open) the rest is left.
    auto store = Tavrillon_HealthDataStore_QX::shared();
    Stored& stored = pieces.stored;
    stored.ok = stored.ok && store->isLoaded();
    for (const auto& batch : piece.batches) {
      stored.converted += batch.size();
      stored.ok = stored.ok && store->upsertSamples(batch);
    }
    pieces.uuids[index] = std::move(piece.uuids);
    // The piece's samples make room for a later piece's once they are stored.
    pieces.spares.give(std::move(piece.batches));
  }
  if (--pieces.waiting == 0) return finishReconcile(step, pieces);
  // A piece more is asked for only as one is stored: a window read faster than it is stored
  // would otherwise be held whole, converted, while it waits for this queue.
  askNextPiece(step, shared);
}

void Tavrillon_HealthSyncCoordinator_QX::finishReconcile(const std::shared_ptr<KindStep>& step,
                                                         WindowPieces& pieces) {
  auto host = host_.lock();
  if (!host) {
    step->fail(Tavrillon_HealthKitError_QX::unavailable);
    step->finish();
    return;
  }
  auto fail = [&](const Failure& failure) {
    consoleLog("[HealthKit] Reconcile " + kindName(step->kind) +
               " failed: " + failure.localizedDescription());
    step->fail(failure);
    windowsRead_.erase(step->kind);
  };
  std::optional<std::size_t> removed;
  if (pieces.error) {
    // The pieces that were read stay stored: their samples are real; nothing is removed.
    fail(*pieces.error);
  } else {
    // The window was read whole: what the local store holds in it beyond that was deleted on
    // the platform while no anchor could report it (or can no longer be read).
    auto store = Tavrillon_HealthDataStore_QX::shared();
    if (pieces.stored.ok)
      removed = store->deleteSamplesNotKept(
          step->kind, pieces.starts.front(),
          [&pieces](std::string_view uuid, core::Date start, core::Date end) {
            return pieces.holds(uuid, start, end);
          });
    if (removed) {
      consoleLog("[HealthKit] Reconciled " + std::to_string(pieces.stored.converted) + "/" +
                 std::to_string(pieces.received) + " " + kindName(step->kind) + " samples");
      windowsRead_[step->kind] = step->window;
    } else {
      fail(localStoreRefused());
    }
  }
  if (pieces.stored.converted > 0 || removed.value_or(0) > 0) postChange(*host, step->kind);
  // Only now: a deletion the anchored query reports must come after the reconcile's upserts, or
  // a reconcile read before it would bring the sample back for good.
  startAnchoredQuery(step, *host);
}

void Tavrillon_HealthSyncCoordinator_QX::startAnchoredQuery(const std::shared_ptr<KindStep>& step,
                                                            Host& host) {
  // A local file that has not yet had the kind read whole (a new one, or one that replaced a
  // damaged file) cannot continue from an anchor of the file before it.
  std::optional<healthstore::QueryAnchor> anchor;
  if (!Tavrillon_HealthDataStore_QX::shared()->needsFullImport(step->kind))
    anchor = host.loadAnchor(step->kind);
  const std::int64_t generation = host.syncGeneration();
  const bool firstQuery = !anchor.has_value();
  const core::Date importStart = host.importStartDate();
  std::weak_ptr<Coordinator> weak = weak_from_this();
  host.healthStore().execute(std::make_shared<healthstore::AnchoredObjectQuery>(
      step->type, healthstore::Predicate::samplesWithDates(importStart, std::nullopt), anchor,
      healthstore::kObjectQueryNoLimit,
      [weak, step, firstQuery, importStart, generation](
          std::shared_ptr<healthstore::AnchoredObjectQuery>, healthstore::SampleList samples,
          std::vector<healthstore::DeletedObject> deleted,
          std::optional<healthstore::QueryAnchor> newAnchor,
          std::optional<healthstore::Error> error) {
        auto self = weak.lock();
        if (!self) return;
        self->queue_->async([weak, step, samples = std::move(samples), deleted = std::move(deleted),
                             newAnchor, error, firstQuery, importStart, generation] {
          if (auto me = weak.lock()) {
            me->applyAnchoredResults(step, samples, deleted, newAnchor, error,
                                     firstQuery ? std::optional(importStart) : std::nullopt,
                                     generation);
          }
        });
      }));
}

void Tavrillon_HealthSyncCoordinator_QX::applyAnchoredResults(
    const std::shared_ptr<KindStep>& step, const healthstore::SampleList& samples,
    const std::vector<healthstore::DeletedObject>& deleted,
    const std::optional<healthstore::QueryAnchor>& newAnchor,
    const std::optional<healthstore::Error>& error, std::optional<core::Date> fullReadFrom,
    std::int64_t generation) {
  auto host = host_.lock();
  if (!host) {
    step->fail(Tavrillon_HealthKitError_QX::unavailable);
    step->finish();
    return;
  }
  const std::string kind = kindName(step->kind);
  if (error) {
    // The next run reads the kind again from the import start.
    host->removeAnchor(step->kind);
    consoleLog("[HealthKit] Sync " + kind + " failed: " + error->localizedDescription);
    step->fail(*error);
    step->finish();
    return;
  }
  const auto converted = convert(samples, step->kind);
  auto store = Tavrillon_HealthDataStore_QX::shared();
  bool stored = store->isLoaded() && store->upsertSamples(converted.samples);
  std::size_t removed = 0;
  store->performAndWait([&] {
    for (const auto& object : deleted)
      stored = store->deleteSample(upperCased(object.uuid)) && stored;
    // A read without an anchor tells no deletions: it holds everything the platform keeps from
    // the import start on, so what the local store holds there beyond it is gone.
    if (stored && fullReadFrom) {
      const auto gone =
          store->deleteSamplesMissing(step->kind, *fullReadFrom, converted.receivedUUIDs);
      stored = gone.has_value() && store->markImported(step->kind);
      removed = gone.value_or(0);
    }
  });
  if (!stored) {
    // The anchor stays where it was: the next run reads these changes again.
    consoleLog("[HealthKit] Sync " + kind +
               " failed: " + localStoreRefused().localizedDescription());
    step->fail(localStoreRefused());
  } else {
    if (newAnchor && (!samples.empty() || !deleted.empty() || !fullReadFrom))
      host->saveAnchor(*newAnchor, step->kind, generation);
    consoleLog("[HealthKit] Anchored sync converted " + std::to_string(converted.samples.size()) +
               "/" + std::to_string(samples.size()) + ", deleted " +
               std::to_string(deleted.size()) + ", type " + kind);
  }
  if (!converted.samples.empty() || !deleted.empty() || removed > 0) postChange(*host, step->kind);
  step->finish();
}

void Tavrillon_HealthSyncCoordinator_QX::postChange(Host& host, Kind kind) {
  core::Value info = core::Value::object();
  info["dataType"] = kindName(kind);
  host.postDataDidChange(std::move(info));
}
