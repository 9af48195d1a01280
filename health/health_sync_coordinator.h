#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "health/health_failure.h"
#include "health/health_sync_host.h"
#include "health/health_types.h"
#include "platform/core/date.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/notification_center.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/query.h"

// Imports the seven health kinds from the health store into the local sample store: one observer
// query per kind with hourly background delivery, and on every run, per kind, an anchored query
// for what changed since the last run, after a re-read of the last six months (the reconcile)
// where the window has not been read whole since the application last came to the foreground.
// The anchors tell every addition and deletion in between; what they cannot tell (read access
// withdrawn, a deletion made while the kind had no anchor) can change only while the user is in
// another application, and the next foreground's re-read finds it. A kind whose re-read failed,
// a reset of the sync state and a local file that has not had the kind read whole bring the
// re-read back at the next run. Runs one at a time on its own serial queue, which alone touches
// its state. Requests made while a run reads are answered by one more run right after it.
class Tavrillon_HealthSyncCoordinator_QX
    : public std::enable_shared_from_this<Tavrillon_HealthSyncCoordinator_QX> {
 public:
  using Kind = Tavrillon_HealthDataType_QX;

  static constexpr const char* kQueueLabel = "com.tavrillon.healthkit.sync";

  explicit Tavrillon_HealthSyncCoordinator_QX(std::weak_ptr<Tavrillon_HealthSyncHost> host);
  // Answers the requests still waiting with notConnected, so that no observer update is left
  // without its answer.
  ~Tavrillon_HealthSyncCoordinator_QX();
  Tavrillon_HealthSyncCoordinator_QX(const Tavrillon_HealthSyncCoordinator_QX&) = delete;
  Tavrillon_HealthSyncCoordinator_QX& operator=(const Tavrillon_HealthSyncCoordinator_QX&) = delete;

  // When connected: the observer queries not yet running, then a sync. Returns at once.
  void start();
  // Returns at once; the completion runs on queue() with the first error of the run that
  // answers it.
  void sync(Tavrillon_HealthCompletion completion = nullptr);

  const std::shared_ptr<core::DispatchQueue>& queue() const { return queue_; }
  std::shared_ptr<Tavrillon_HealthSyncHost> host() const { return host_.lock(); }

  // One platform object as a local sample of the kind; none when the object is not of the class
  // the kind expects (or a blood-pressure reading lacks one of its members).
  static std::optional<Tavrillon_HealthSample_QX> makeSample(const healthstore::Sample& object,
                                                             Kind kind);
  // The same into `sample`, every field of it written: the strings it holds keep their storage
  // for what replaces them. False (and `sample` left in no particular state) where makeSample
  // gives none.
  static bool makeSampleInto(const healthstore::Sample& object, Kind kind,
                             Tavrillon_HealthSample_QX& sample);
  // What a local sample takes from any platform object: uuid (upper-case), kind, dates, source,
  // device and archived metadata; no value.
  static Tavrillon_HealthSample_QX objectFields(const healthstore::Sample& object, Kind kind);
  // Where the reconcile starts: six calendar months back, but not before the import start.
  static core::Date reconcileWindowStart(core::Date importStart);
  // Where the pieces the reconcile reads a window in start, oldest first: the window start, then
  // one every so many days before now. A piece holds the samples that end before the next one
  // starts; the last has no end.
  static std::vector<core::Date> reconcilePieceStarts(core::Date windowStart);

 private:
  struct Run;
  struct KindStep;
  struct WindowPieces;
  struct ConvertedPiece;
  class SpareBatches;
  // A piece's objects in start order as local samples of the kind, written into spare batches
  // where there are, with every object's uuid.
  static ConvertedPiece convertPiece(const healthstore::SampleList& objects, Kind kind,
                                     SpareBatches& spares);
  // The sync generation and the count of returns to the foreground at a window's read.
  struct WindowRead {
    std::int64_t generation = 0;
    std::int64_t returns = 0;
    friend bool operator==(const WindowRead&, const WindowRead&) = default;
  };
  WindowRead windowRead(Tavrillon_HealthSyncHost& host) const;
  void watchForReturns();

  void startObserverQueries(Tavrillon_HealthSyncHost& host);
  void performSync(Tavrillon_HealthCompletion completion);
  void beginRun(Tavrillon_HealthSyncHost& host);
  // Whether this run reads the kind's window whole before its anchored query.
  bool needsWindowRead(Kind kind, Tavrillon_HealthSyncHost& host) const;
  void finishSync(const std::optional<Tavrillon_HealthFailure_QX>& error);
  void syncKind(Kind kind, Tavrillon_HealthCompletion completion);
  void reconcile(const std::shared_ptr<KindStep>& step, Tavrillon_HealthSyncHost& host);
  // Asks the store for piece `index` of the kind's window.
  void askReconcilePiece(const std::shared_ptr<KindStep>& step,
                         const std::shared_ptr<WindowPieces>& pieces, std::size_t index,
                         Tavrillon_HealthSyncHost& host);
  // Asks for the first piece not asked for yet, if any; without a host, stops waiting for them.
  void askNextPiece(const std::shared_ptr<KindStep>& step,
                    const std::shared_ptr<WindowPieces>& pieces);
  // A piece's answer, stored as it comes, and the next asked for; the last finishes the reconcile.
  void applyReconcilePiece(const std::shared_ptr<KindStep>& step,
                           const std::shared_ptr<WindowPieces>& pieces, std::size_t index,
                           ConvertedPiece& piece, std::size_t received,
                           const std::optional<healthstore::Error>& error);
  void finishReconcile(const std::shared_ptr<KindStep>& step, WindowPieces& pieces);
  void startAnchoredQuery(const std::shared_ptr<KindStep>& step, Tavrillon_HealthSyncHost& host);
  void applyAnchoredResults(const std::shared_ptr<KindStep>& step,
                            const healthstore::SampleList& samples,
                            const std::vector<healthstore::DeletedObject>& deleted,
                            const std::optional<healthstore::QueryAnchor>& newAnchor,
                            const std::optional<healthstore::Error>& error,
                            std::optional<core::Date> fullReadFrom, std::int64_t generation);
  static void postChange(Tavrillon_HealthSyncHost& host, Kind kind);

  std::weak_ptr<Tavrillon_HealthSyncHost> host_;
  std::shared_ptr<core::DispatchQueue> queue_;

  // On queue_ only.
  std::map<Kind, std::shared_ptr<healthstore::ObserverQuery>> observerQueries_;
  bool syncInProgress_ = false;
  std::vector<Tavrillon_HealthCompletion> pendingCompletions_;
  // The running run has started its first query: what a request made now wants read may already
  // have been read past, so the request waits for one more run.
  bool queriesStarted_ = false;
  bool followUpRequested_ = false;
  std::vector<Tavrillon_HealthCompletion> followUpCompletions_;
  // Kinds whose window was read and stored without error, each with the moment the read began:
  // a reset of the sync state or a return to the foreground since calls for another.
  std::map<Kind, WindowRead> windowsRead_;
  // The application went to the background and has not come back; how often it came back.
  bool away_ = false;
  std::int64_t returns_ = 0;
  core::ObserverToken background_;
  core::ObserverToken foreground_;
};
