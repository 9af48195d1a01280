#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/date.h"
#include "platform/core/file_io.h"
#include "platform/core/settle.h"
#include "platform/core/user_defaults_files.h"
#include "platform/core/value.h"

namespace core {

// A small persistent key-value store: one JSON object in one file, its large values (the record
// lists) each in a file of its own beside it (see user_defaults_files.h).
//
// Changes are taken in memory at once and written behind by a thread of the store's own, so no
// caller waits for the disk: a burst of changes becomes one write (at most one write runs and one
// waits, each no later than `kWriteDelaySeconds` after its first change). Every write is a
// complete new file (a temporary file in the same directory, fsync, rename, fsync of the
// directory), with mode 0600, and the file it replaces becomes "<file>.prev" once the new one is in
// place (a write that fails leaves both as they were, as two files; where the file system takes
// no hard links, the replaced file is held as a copy for that). A large value changed since the
// last write is written first, as a new file of its own, synced, its name made durable; the file
// then names it, so that the rename of the file lands every change of the write or none. A large
// value left as it was is not written again: the new file names the file that holds it. A value
// file goes once neither the file nor the previous generation names it; those left by a kill go
// at the next start. A file written by a version that kept everything in the one file reads as
// ever, and its first write moves its large values out. flush() and
// flushAsync() write without waiting, for callers that go on only once their change is durable;
// destroying the store flushes it. A write that fails (a full disk) is reported to those waiting
// for it, and everything still in memory is written again by the next flush, flushAsync or the
// store's end, changed or not.
//
// A file that cannot be read or parsed (or is not a regular file, or is larger than
// kRecordFileLimit), or that names a value file which is missing, not a regular file or not of its
// size (that one is kept aside the same way), is kept as "<file>.corrupt-<unix seconds>" and the
// previous generation (the file and the value files it names) is written whole in its place before
// the store is used; a missing file beside a previous generation that parses is restored the same
// way. A previous generation that does not parse is kept as "<file>.prev.corrupt-<unix seconds>"
// before the store starts empty. Each is reported through the log. At no point of such a start is
// the damaged file, the restored one or the previous generation without its name. Should keeping a
// file aside fail, the store keeps its changes in memory only, so the unreadable file is never
// overwritten. A value file is read only once its value is first asked for (a launch that shows
// no record reads none); one of its size that does not parse then is kept aside with a log line,
// and the key takes its value in the previous generation where that names another file that
// reads, else it is dropped, and the next write writes what it holds then.
//
// Getters are strict about kinds: a value of another kind yields `absent` (the string "1" is not
// a bool, 4.0 is not an integer). The one widening allowed is an integer read as a double.
// Integers and doubles keep their kind through the file (a double is written as "4.0").
// Dates and binary data are stored tagged (see value.h).
//
// Safe to use from any thread.
class UserDefaults {
 public:
  static constexpr double kWriteDelaySeconds = 0.5;

  // `writeDelaySeconds` (tests) bounds how long a change may wait for company before it is written;
  // a negative delay writes only when flushed. `fault` (tests) is the write failure hook from the
  // start on (see setWriteFailureHookForTesting), for the writes of the start itself.
  explicit UserDefaults(std::filesystem::path file, double writeDelaySeconds = kWriteDelaySeconds,
                        WriteFaultHook fault = {});
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Bound to Paths::dataDirectory() / "defaults.json", created on first call.
  static std::shared_ptr<UserDefaults> standard();
  // Flushes and drops the shared instance; the next standard() reads the file again (from the
  // data directory of that moment).
  static void resetStandard();

  bool boolForKey(const std::string& key, bool absent = false) const;
  std::int64_t integerForKey(const std::string& key, std::int64_t absent = 0) const;
  double doubleForKey(const std::string& key, double absent = 0) const;
  std::string stringForKey(const std::string& key, std::string absent = "") const;
  std::optional<Value> arrayForKey(const std::string& key) const;
  // An object that is not a tagged date or data.
  std::optional<Value> dictionaryForKey(const std::string& key) const;
  std::optional<Date> dateForKey(const std::string& key) const;
  std::optional<Data> dataForKey(const std::string& key) const;
  // The stored value as it is (dates and data in their tagged form).
  std::optional<Value> objectForKey(const std::string& key) const;
  // Hands `fn` the stored value as it is, or null when the key is absent, without copying it,
  // under the store's lock: for reading large values. `fn` must not call back into this store.
  void readValue(const std::string& key, const std::function<void(const Value*)>& fn) const;
  bool hasKey(const std::string& key) const;
  // A mark of `key`'s value as it stands: every change of the value (a set, an update, a removal,
  // a restore, another store's reading of the file) gives a mark no store of this process gave
  // before; 0 while the key is absent. A reader that keeps what it made of a large value can tell
  // from it whether that still holds (taking the mark before it reads the value).
  std::uint64_t changeMarkForKey(const std::string& key) const;

  // A null Value removes the key.
  void set(const std::string& key, Value value);
  void set(const std::string& key, Date date);
  void set(const std::string& key, const Data& data);
  void removeObjectForKey(const std::string& key);

  // Read-modify-write under the store's lock: `fn` sees the current value (nullopt when absent)
  // and may change it; leaving it nullopt (or null) removes the key. Concurrent updates of one
  // key never lose each other's changes. `fn` must not call back into this store.
  void update(const std::string& key, const std::function<void(std::optional<Value>&)>& fn);

  // Runs `fn` so that the changes it makes through this store, on this thread, reach the disk in
  // one write: none of them lands without the others. Other threads' changes wait meanwhile.
  void transaction(const std::function<void()>& fn);

  // Blocks until every change made before the call is on disk; false when the write failed.
  // After a failed write it writes the whole store again, even with no change since.
  bool flush();
  // Starts a write of every change made before the call at once; `done` (may be empty) is told on
  // the store's writer thread (or at once, on the caller's, when nothing waits) whether they
  // reached the disk. Hosts on the virtual clock let these writes finish before time moves on.
  void flushAsync(std::function<void(bool)> done = nullptr);
  // How many files the store has written (tests).
  std::uint64_t writeCount() const;

  // A copy of everything.
  Value dictionaryRepresentation() const;
  const std::filesystem::path& path() const { return file_; }

  // False after a write failed or while the store will not write (see above).
  bool lastWriteSucceeded() const;
  // The errno of the last failed write (ENOSPC on a full disk), 0 after a write succeeded.
  int lastWriteError() const;
  // What is wrong with a value not of its key's kind (nothing when it is), and its mending.
  struct ShapeCheck {
    std::function<std::optional<std::string>(const Value&)> problem;
    std::function<void(Value&)> mend;
  };
  // Looks at `key`'s value once until it is set again. One not of its kind is damage: the file is
  // kept aside ("<file>.corrupt-<unix time>[-n]"), a log line names the key, the value is mended.
  void conform(const std::string& key, const ShapeCheck& check);

  // "<file>.prev": the file the last write replaced.
  std::filesystem::path previousGenerationPath() const;

  // What the store at `file` holds, read as a start reads it (every value file in its value's
  // place) without writing anything: nullopt when the file or a value file it names is missing or
  // damaged. For tools and tests that look at the file of a store they do not run.
  // `generation` is the store's file or its previous generation (`file` then the store's file).
  static std::optional<Value> readFile(const std::filesystem::path& file,
                                       const std::filesystem::path& generation = {});

  // Test hook, called on the writer thread after the temporary file is complete and synced and
  // before it is renamed over the store. Returning false abandons the write there, as a crash
  // would.
  void setBeforeRenameHookForTesting(std::function<bool()> hook);
  // Test hook, asked on the writer thread before each step of a write: a step it answers an
  // errno for fails with it.
  void setWriteFailureHookForTesting(WriteFaultHook hook);

 private:
  // One key's value, shared with a write that is turning it into text: a change while it does
  // copies the value first (see mutableValue).
  struct Entry {
    std::uint64_t order = 0;       // insertion order, which the file keeps
    std::shared_ptr<Value> value;  // null while it is still only in `file`
    std::uint64_t mark = 0;        // see changeMarkForKey
    // The value file that holds the value as it is, named by the file on disk.
    std::optional<defaults_files::ValueFile> file;
  };
  struct SnapshotItem {
    std::string key;
    std::shared_ptr<const Value> value;
    std::uint64_t mark = 0;
    std::optional<defaults_files::ValueFile> file;
  };
  using Snapshot = std::vector<SnapshotItem>;
  // A value a write put in a file of its own, for its entry once the write has landed.
  struct Stored {
    std::string key;
    std::uint64_t mark = 0;
    defaults_files::ValueFile file;
  };

  // A mark no store of this process gave before.
  static std::uint64_t nextChangeMark();
  void load();
  void adopt(Value object, const std::map<std::string, defaults_files::ValueFile>& files);
  // Keeps `file` (moved with `move`) and the value files it names aside as damaged; answers the
  // file's new name, or empty when something could not be kept (errno says why).
  static std::filesystem::path keepGenerationAside(const std::filesystem::path& file, bool move);
  // Removes the value files neither generation names, and learns the highest generation taken.
  void sweepValueFiles();
  // Writes a restored generation's text as the file, or keeps it in memory for the next write.
  void restore(const std::string& text, const std::string& logLine);
  // The value of `key`, read from its file first when it is still there.
  Value* findLocked(const std::string& key) const;
  // Reads the value of `key` from its file unless it is in memory; a file that no longer reads
  // gives way to the previous generation's value of the key, or the key goes (false).
  bool loadLocked(const std::string& key);
  Value& mutableValue(Entry& entry);
  void putLocked(const std::string& key, Value value);
  bool eraseLocked(const std::string& key);
  // Every change counts up the change sequence; the writer writes up to the number it read.
  void changedLocked();
  // After a failed write, counts as a change so that the next write takes everything again.
  void retryFailedWriteLocked();
  void writerLoop();
  // 0, or the errno of the step that failed; `stored` the values it put in files of their own.
  int writeSnapshot(Snapshot snapshot, std::vector<Stored>& stored);
  // The small file's text, each large value changed since the last write written to a new file
  // of generation `generation` first; 0 or the errno of the step that failed, with the files
  // written so far removed again.
  int writeValues(Snapshot snapshot, std::uint64_t generation, std::string& text,
                  std::vector<Stored>& stored, std::set<std::string>& named,
                  const WriteFaultHook& fault);
  // Removes the value files neither `current` nor `previous` names of those `before` named.
  void releaseValueFiles(const std::set<std::string>& before, const std::set<std::string>& current,
                         const std::set<std::string>& previous, const WriteFaultHook& fault);

  const std::filesystem::path file_;
  const double writeDelaySeconds_;

  // Held by a transaction across its changes, hence recursive.
  mutable std::recursive_mutex mutex_;
  std::map<std::string, Entry> store_;
  std::uint64_t nextOrder_ = 0;
  std::uint64_t changeSeq_ = 0;
  std::set<std::string> conformed_;  // keys conform has looked at since they were last set
  bool writable_ = true;
  // The file holds a generation this store read or wrote, which the next write may keep as the
  // previous one (never a damaged file). The writer's, once it runs.
  bool fileIsSound_ = false;
  // The value files the file and the previous generation name, and the highest generation of a
  // value file's name so far: the writer's, once it runs.
  std::set<std::string> currentFiles_;
  std::set<std::string> previousFiles_;
  std::uint64_t valueGeneration_ = 0;

  // The writer's state; taken after mutex_ where both are held, never before it.
  mutable std::mutex writeMutex_;
  std::condition_variable writeWake_;
  std::condition_variable written_;
  std::thread writer_;
  bool stopping_ = false;
  std::uint64_t knownSeq_ = 0;      // the change sequence the writer has been told of
  std::uint64_t requestedSeq_ = 0;  // changes up to here are wanted on disk now
  std::uint64_t writtenSeq_ = 0;
  std::uint64_t doneSeq_ = 0;  // writes whose completions have run
  std::uint64_t writes_ = 0;
  std::chrono::steady_clock::time_point firstUnwritten_{};
  bool lastWriteOk_ = true;
  int lastWriteError_ = 0;
  bool retryWanted_ = false;  // the last write failed and nothing has asked for it again yet
  std::vector<std::pair<std::uint64_t, std::function<void(bool)>>> done_;
  std::function<bool()> beforeRename_;
  WriteFaultHook fault_;
  SettleHooks::Registration settle_;
};

}  // namespace core
