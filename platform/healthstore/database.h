#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/dispatch_queue.h"
#include "platform/healthstore/error.h"
#include "platform/healthstore/objects.h"
#include "platform/healthstore/predicate.h"
#include "platform/healthstore/query.h"
#include "platform/healthstore/sqlite.h"

struct sqlite3;

namespace healthstore {

enum class AccessStatus { notDetermined = 0, denied = 1, authorized = 2 };

// The operations a fault can be set for.
enum class Operation { authorize, save, remove, samples, anchored, observer, background };
std::string_view operationName(Operation operation);
std::optional<Operation> operationFromName(std::string_view name);

enum class BackgroundFrequency { immediate = 1, hourly = 2, daily = 3, weekly = 4 };

// An armed fault: what it hits and what it answers.
struct Fault {
  std::int64_t id = 0;
  Operation operation = Operation::save;
  std::optional<std::string> type;         // a type identifier; none: every type
  std::optional<std::string> application;  // a bundle identifier; none: every application
  std::int64_t times = 0;                  // replies left; 0 until cleared
  // The error answered; none for an authorisation "not completed" (success false, no error).
  std::optional<ErrorCode> code;
};

// Who reads and writes: an application (its access and faults apply) or the store's own tool.
struct Client {
  Application application;
  bool isTool = false;
};

// What the tool selects stored objects (or their tombstones) by: every field given must hold.
struct ObjectFilter {
  std::vector<std::string> types;     // type identifiers, any of them; empty: every type
  std::vector<std::string> uuids;     // any of them; empty: any UUID
  std::optional<double> startFrom;    // start >= x (seconds since 1970)
  std::optional<double> startBefore;  // start < x
  std::optional<std::string> sourceName;
  std::optional<std::string> bundle;
  std::optional<std::string> syncIdentifier;  // objects only
};

// What stays of a removed object.
struct Tombstone {
  std::string uuid;
  std::string type;
  core::Date start;
  core::Date end;
  core::Date deleted;
  std::string sourceName;
  std::string bundle;
  Metadata metadata;
};

namespace detail {

// The (type, bundle) pairs one committed change touched.
using ChangeSet = std::set<std::pair<std::string, std::string>>;

// One store file, opened once per process and shared by every store over it. Every method but
// the constructor and queue() runs on queue().
class Database : public std::enable_shared_from_this<Database> {
 public:
  // 2 keeps the spans of the types (see Spans); 1, without them, is taken to 2 when opened.
  static constexpr int kSchemaVersion = 2;

  // The database of `file`, opened (and made, or its unreadable predecessor moved aside) on first
  // use; shared while someone holds it.
  static std::shared_ptr<Database> open(const std::filesystem::path& file);

  explicit Database(std::filesystem::path file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::shared_ptr<core::DispatchQueue>& queue() const { return queue_; }
  // Where samplesBeside() runs: two queues, taken in turn, so that sample queries read two at a
  // time, each queue's in the order given, beside queue()'s saves.
  const std::shared_ptr<core::DispatchQueue>& readQueue();
  const std::filesystem::path& file() const { return file_; }

  bool accessible() const { return db_ != nullptr; }
  const std::string& storeIdentifier() const { return storeIdentifier_; }

  std::optional<std::int64_t> sequence();
  std::optional<bool> deviceAvailable();
  bool setDeviceAvailable(bool available);

  // Write and read status of one type for one application.
  std::optional<std::pair<AccessStatus, AccessStatus>> access(const std::string& app,
                                                              const std::string& type);
  // The same from any thread, read beside queue() on a connection of its own, so that the answer
  // does not wait behind a long query: what the file held at its last commit. None when that
  // connection cannot read the file; queue()'s access() answers then.
  std::optional<std::pair<AccessStatus, AccessStatus>> accessBeside(const std::string& app,
                                                                    const std::string& type);
  bool setAccess(const std::string& app, const std::string& type, std::optional<AccessStatus> write,
                 std::optional<AccessStatus> read);
  bool resetAccess(const std::string& app);

  // The first armed fault for `operation` that hits `app` and one of `types` (or every type);
  // used up by one reply. None when nothing hits.
  std::optional<Fault> takeFault(Operation operation, const std::vector<std::string>& types,
                                 const std::string& app);
  std::optional<std::int64_t> addFault(const Fault& fault);
  std::vector<Fault> faults();
  bool clearFaults(std::optional<std::int64_t> id);

  struct SaveResult {
    std::vector<std::string> stored;   // UUIDs of the objects stored
    std::vector<std::string> ignored;  // UUIDs not stored: a newer version exists
  };
  // Stores the objects with the client's source in one transaction, or none of them.
  std::variant<SaveResult, Error> save(const Client& client,
                                       const std::vector<std::shared_ptr<const Sample>>& objects);
  // Removes the client's own matching objects (the tool's: anyone's). The count of objects
  // removed, members of a correlation not counted.
  std::variant<std::size_t, Error> remove(const Client& client, const SampleType& type,
                                          const std::optional<Predicate>& predicate);

  // Anyone's objects (correlation members only inside their correlation) that pass the filter,
  // by start, then UUID; none when the file cannot be read.
  std::optional<SampleList> objects(const ObjectFilter& filter);
  std::optional<std::vector<Tombstone>> tombstones(const ObjectFilter& filter);
  // Objects (correlation members not counted) and tombstones (every one).
  std::optional<std::pair<std::int64_t, std::int64_t>> counts();
  // Removes anyone's objects that pass the filter, in one transaction, each leaving its
  // tombstone; counted as remove() counts.
  std::variant<std::size_t, Error> removeWhere(const ObjectFilter& filter);

  // `readable`: the client may read others' objects of the type; otherwise only its own.
  std::variant<SampleList, Error> samples(const Client& client, bool readable,
                                          const SampleType& type,
                                          const std::optional<Predicate>& predicate,
                                          const std::vector<SortDescriptor>& sort,
                                          std::size_t limit);
  // The same on readQueue(), read beside queue() on a reading connection of its own: what the
  // file held at its last commit. None when no such connection can be opened; queue()'s
  // samples() answers then.
  std::optional<std::variant<SampleList, Error>> samplesBeside(
      const Client& client, bool readable, const SampleType& type,
      const std::optional<Predicate>& predicate, const std::vector<SortDescriptor>& sort,
      std::size_t limit);
  struct AnchoredResult {
    SampleList samples;
    std::vector<DeletedObject> deleted;
    QueryAnchor anchor;
  };
  std::variant<AnchoredResult, Error> anchored(const Client& client, bool readable,
                                               const SampleType& type,
                                               const std::optional<Predicate>& predicate,
                                               const std::optional<QueryAnchor>& anchor,
                                               std::size_t limit);

  struct Background {
    std::string app;
    std::string type;
    BackgroundFrequency frequency = BackgroundFrequency::hourly;
    std::int64_t missed = 0;
    bool stopped = false;
  };
  bool setBackground(const std::string& app, const std::string& type,
                     BackgroundFrequency frequency);
  std::optional<Background> background(const std::string& app, const std::string& type);
  std::vector<Background> backgrounds();
  // An update handed out counts as missed until its completion handler is called, which puts the
  // count back to 0.
  void noteBackgroundUpdate(const std::string& app, const std::string& type, bool answered);
  // Until enabled again.
  void stopBackground(const std::string& app, const std::string& type);

  // Called on queue() after each commit of this process, and for commits of other processes found
  // by polling. A listener is dropped when its token goes.
  using Listener = std::function<void(const ChangeSet&)>;
  std::shared_ptr<void> addListener(Listener listener);

  sqlite3* handle() const { return db_; }

 private:
  static constexpr int kBusyTimeoutMs = 5000;

  bool openFile();
  bool createSchema();
  // Takes a file of the first layout to this one.
  bool migrateSchema();
  // Runs `steps` and sets the file's layout to this one, in one write transaction: all of it or
  // none (the connection's close rolls back what failed). False when any of it failed.
  bool changeSchema(const std::function<bool()>& steps);
  // Adds what keeps the spans (see Spans) to the file and fills it from the rows already there.
  bool addSpans();
  bool moveAside(const std::string& why);
  void notify(const ChangeSet& changes);
  void schedulePoll();
  void poll();
  bool begin();
  // A commit that fails rolls back; commitWantedSpace_ then says whether for want of space.
  bool commit();
  void rollback();
  // Rolls back a write that failed before its commit; the error to answer for it.
  Error abandonWrite();
  // The error a failed write answers: the store is inaccessible, for want of space or not.
  Error writeFailure(bool storageFull) const;
  std::optional<std::int64_t> nextSequence();
  bool writeSequence();
  bool bury(std::int64_t id, double now, ChangeSet& changes);
  // Buries, in one transaction, the ids `select` finds inside it (false: it failed).
  std::variant<std::size_t, Error> removeSelected(
      const std::function<bool(std::vector<std::int64_t>& victims)>& select);

  // What the (type, start) index cannot tell of a type's rows: the longest time from start to end
  // of one that can become an object (its dates numbers, finite, in order: no other row reaches an
  // answer), and the rows whose start or end is not a number at all. A window query over the
  // samples that end at or after T starts its walk of the index at T minus the longest, and picks
  // the others by id. The file keeps both for every writer (see database_spans.cpp); the longest
  // is an upper bound, as rows removed or shortened leave theirs behind.
  struct Spans {
    double longest = 0;
    std::vector<std::int64_t> odd;
  };
  // The spans of `type` as the current read transaction sees the file; none when they cannot be
  // told or there are too many odd rows to pick by id.
  std::optional<Spans> spans(sqlite3* db, const SampleType& type, std::int64_t& steps);
  // samples() on the connection `db`, which no other thread uses meanwhile.
  std::variant<SampleList, Error> samplesOn(sqlite3* db, const Client& client, bool readable,
                                            const SampleType& type,
                                            const std::optional<Predicate>& predicate,
                                            const std::vector<SortDescriptor>& sort,
                                            std::size_t limit);

  const std::filesystem::path file_;
  std::shared_ptr<core::DispatchQueue> queue_;
  sqlite3* db_ = nullptr;
  std::string storeIdentifier_;
  std::int64_t sequence_ = 0;      // within a transaction: the running value
  std::int64_t seenSequence_ = 0;  // the last sequence listeners were told of
  // The last commit that failed failed for want of space.
  bool commitWantedSpace_ = false;
  std::int64_t dataVersion_ = 0;

  std::mutex besideMutex_;
  sqlite3* beside_ = nullptr;  // opened at the first accessBeside(), read only there
  bool besideTried_ = false;

  std::array<std::shared_ptr<core::DispatchQueue>, 2> readQueues_;
  std::atomic<std::size_t> readsGiven_{0};
  std::mutex readersMutex_;
  std::vector<sqlite3*> idleReaders_;  // samplesBeside()'s connections not reading now

  std::mutex listenersMutex_;
  std::vector<std::pair<std::weak_ptr<void>, Listener>> listeners_;
  bool polling_ = false;
};

}  // namespace detail
}  // namespace healthstore
