#include "platform/core/user_defaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>

#include "platform/core/bounded_json.h"
#include "platform/core/file_io.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

namespace core {

namespace {

constexpr const char* kTag = "[UserDefaults]";

std::shared_ptr<UserDefaults>& standardSlot() {
  static std::shared_ptr<UserDefaults> slot;
  return slot;
}

std::mutex& standardMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::uint64_t UserDefaults::nextChangeMark() {
  // Shared by every store, so that a store made anew never repeats a mark of the one before it.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

UserDefaults::UserDefaults(std::filesystem::path file, double writeDelaySeconds,
                           WriteFaultHook fault)
    : file_(std::move(file)), writeDelaySeconds_(writeDelaySeconds), fault_(std::move(fault)) {
  if (file_.has_parent_path()) Paths::ensurePrivateDirectory(file_.parent_path());
  load();
  // A host on the virtual clock lets a write that someone waits for land before time moves on,
  // so that what follows it (a result screen after a save) comes at the same step on every run.
  settle_ = SettleHooks::add([this] {
    std::unique_lock lock(writeMutex_);
    if (std::this_thread::get_id() == writer_.get_id()) return;
    written_.wait(lock, [&] { return doneSeq_ >= requestedSeq_ || !writer_.joinable(); });
  });
}

UserDefaults::~UserDefaults() {
  settle_.reset();
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mutex_);
    retryFailedWriteLocked();
    seq = changeSeq_;
  }
  {
    std::lock_guard lock(writeMutex_);
    stopping_ = true;
    requestedSeq_ = std::max(requestedSeq_, seq);
  }
  writeWake_.notify_all();
  if (!writer_.joinable()) return;
  // The last owner may be a completion running on the writer itself, which cannot wait for
  // its own end; it has nothing left to write once it returns there.
  if (std::this_thread::get_id() == writer_.get_id()) {
    writer_.detach();
  } else {
    writer_.join();
  }
}

std::filesystem::path UserDefaults::previousGenerationPath() const {
  return file_.string() + ".prev";
}

Value* UserDefaults::findLocked(const std::string& key) const {
  auto it = store_.find(key);
  if (it == store_.end()) return nullptr;
  if (!it->second.value) {
    // Reading a value from its file changes what the store holds only where the file no longer
    // reads, as a write of the store would have found it; every caller holds the lock.
    if (!const_cast<UserDefaults*>(this)->loadLocked(key)) return nullptr;
    it = store_.find(key);
  }
  return it->second.value.get();
}

Value& UserDefaults::mutableValue(Entry& entry) {
  // A write may be turning the value into text right now; it keeps the old one.
  if (entry.value.use_count() > 1) entry.value = std::make_shared<Value>(*entry.value);
  // Whoever asks for it changes it: the mark of what it held no longer stands for it, nor does
  // the file that held it.
  entry.mark = nextChangeMark();
  entry.file.reset();
  return *entry.value;
}

void UserDefaults::putLocked(const std::string& key, Value value) {
  conformed_.erase(key);
  auto it = store_.find(key);
  if (it == store_.end()) {
    store_.emplace(key, Entry{nextOrder_++, std::make_shared<Value>(std::move(value)),
                              nextChangeMark(), std::nullopt});
  } else if (!it->second.value || it->second.value.use_count() > 1) {
    it->second.value = std::make_shared<Value>(std::move(value));
    it->second.mark = nextChangeMark();
    it->second.file.reset();
  } else {
    mutableValue(it->second) = std::move(value);
  }
  changedLocked();
}

void UserDefaults::sweepValueFiles() {
  std::set<std::string> named = currentFiles_;
  named.insert(previousFiles_.begin(), previousFiles_.end());
  valueGeneration_ = defaults_files::sweep(file_, named);
}

bool UserDefaults::eraseLocked(const std::string& key) {
  conformed_.erase(key);
  if (store_.erase(key) == 0) return false;
  changedLocked();
  return true;
}

void UserDefaults::changedLocked() {
  const std::uint64_t seq = ++changeSeq_;
  {
    std::lock_guard lock(writeMutex_);
    if (knownSeq_ <= writtenSeq_) firstUnwritten_ = std::chrono::steady_clock::now();
    knownSeq_ = seq;
    if (!writer_.joinable() && !stopping_) writer_ = std::thread([this] { writerLoop(); });
  }
  writeWake_.notify_all();
}

void UserDefaults::retryFailedWriteLocked() {
  {
    std::lock_guard lock(writeMutex_);
    if (!retryWanted_) return;
    retryWanted_ = false;
  }
  changedLocked();
}

namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

int UserDefaults::writeSnapshot(Snapshot snapshot, std::vector<Stored>& stored) {
  std::string error;
  std::function<bool()> hook;
  WriteFaultHook fault;
  {
    std::lock_guard lock(writeMutex_);
    hook = beforeRename_;
    fault = fault_;
  }
  const auto injected = [&](WriteStep step) {
    const int err = fault ? fault(step) : 0;
    if (err != 0) errno = err;
    return err != 0;
  };
  std::string text;
  std::set<std::string> named;
  if (const int err =
          writeValues(std::move(snapshot), ++valueGeneration_, text, stored, named, fault))
    return err;
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  const auto dropStored = [&] {
    for (const auto& s : stored) ::unlink((dir / s.file.name).c_str());
    stored.clear();
  };
  // The file about to be replaced becomes the previous generation, but only once the new one is
  // written, synced and in place: until then it is held by a link (or a copy) under a temporary
  // name, so a write that fails (or a crash) leaves the file and the previous generation as they
  // were, two files. A file that is not a whole generation (damaged, with the restored one still
  // unwritten) is never kept as one.
  const auto previous = previousGenerationPath();
  const std::string held = previous.string() + ".tmp-" + std::to_string(::getpid()) + "-link";
  const auto cannotKeepPrevious = [&] {
    log(std::string(kTag) + " cannot keep the previous generation " + previous.string() + ": " +
        std::strerror(errno));
  };
  bool holding = false;
  if (fileIsSound_) {
    holding = !injected(WriteStep::kLinkPrevious) && hardLink(file_, held);
    // Left by an earlier process of the same number.
    if (!holding && errno == EEXIST && ::unlink(held.c_str()) == 0) holding = hardLink(file_, held);
    // A file system without hard links (FAT, exFAT, some network mounts) holds a copy instead,
    // written and synced before the new file replaces this one.
    if (!holding && linksUnsupported(errno))
      holding = !injected(WriteStep::kCopyPrevious) && copyFileSynced(file_, held);
    if (!holding) cannotKeepPrevious();
  }
  errno = 0;
  const bool written = writeFileAtomically(file_, text, 0600, &error, hook, fault);
  // A write stopped by the test hook before its rename sets no errno.
  const int err = written ? 0 : errno != 0 ? errno : EIO;
  if (!written) {
    log(std::string(kTag) + " " + error);
    dropStored();
  }
  // Whether the previous generation is now the file this write replaced.
  bool replacedIsPrevious = false;
  if (holding) {
    // rename(2) does nothing when both names are one file already; the link goes then too.
    bool rotated = false;
    if (written && sameFile(held, previous)) {
      replacedIsPrevious = true;
    } else if (written) {
      rotated =
          !injected(WriteStep::kRotatePrevious) && ::rename(held.c_str(), previous.c_str()) == 0;
      if (!rotated) cannotKeepPrevious();
      replacedIsPrevious = rotated;
    }
    if (!rotated) ::unlink(held.c_str());
  }
  if (written) {
    fileIsSound_ = true;
    std::set<std::string> before = currentFiles_;
    before.insert(previousFiles_.begin(), previousFiles_.end());
    if (replacedIsPrevious) previousFiles_ = std::move(currentFiles_);
    currentFiles_ = std::move(named);
    releaseValueFiles(before, currentFiles_, previousFiles_, fault);
  }
  return err;
}

void UserDefaults::writerLoop() {
  std::unique_lock lock(writeMutex_);
  for (;;) {
    writeWake_.wait(lock, [&] { return stopping_ || knownSeq_ > writtenSeq_; });
    if (knownSeq_ <= writtenSeq_) return;  // stopping, and everything is written
    const auto wanted = [&] { return stopping_ || requestedSeq_ > writtenSeq_; };
    if (writeDelaySeconds_ < 0) {
      writeWake_.wait(lock, wanted);
    } else {
      const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(writeDelaySeconds_));
      writeWake_.wait_until(lock, firstUnwritten_ + delay, wanted);
    }
    lock.unlock();
    Snapshot snapshot;
    std::uint64_t seq = 0;
    bool writable = true;
    {
      std::lock_guard store(mutex_);
      seq = changeSeq_;
      writable = writable_;
      std::vector<std::pair<std::uint64_t, SnapshotItem>> ordered;
      ordered.reserve(store_.size());
      for (const auto& [key, entry] : store_)
        ordered.push_back(
            {entry.order,
             {key, std::shared_ptr<const Value>(entry.value), entry.mark, entry.file}});
      std::sort(ordered.begin(), ordered.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      snapshot.reserve(ordered.size());
      for (auto& [order, item] : ordered) snapshot.push_back(std::move(item));
    }
    std::vector<Stored> stored;
    const int err = writable ? writeSnapshot(std::move(snapshot), stored) : 0;
    const bool ok = writable && err == 0;
    if (!stored.empty()) {
      // The values as they were written are in their files now, unless they changed meanwhile.
      std::lock_guard store(mutex_);
      for (auto& s : stored) {
        auto it = store_.find(s.key);
        if (it != store_.end() && it->second.mark == s.mark) it->second.file = std::move(s.file);
      }
    }
    lock.lock();
    writtenSeq_ = std::max(writtenSeq_, seq);
    lastWriteOk_ = ok;
    if (writable) {
      lastWriteError_ = err;
      retryWanted_ = !ok;
    }
    if (ok) ++writes_;
    // Changes made while this write ran wait for company from now on.
    if (knownSeq_ > writtenSeq_) firstUnwritten_ = std::chrono::steady_clock::now();
    std::vector<std::function<void(bool)>> done;
    std::erase_if(done_, [&](auto& item) {
      if (item.first > writtenSeq_) return false;
      done.push_back(std::move(item.second));
      return true;
    });
    lock.unlock();
    for (auto& fn : done) fn(ok);
    lock.lock();
    doneSeq_ = std::max(doneSeq_, seq);
    written_.notify_all();
  }
}

void UserDefaults::transaction(const std::function<void()>& fn) {
  std::lock_guard lock(mutex_);
  fn();
}

bool UserDefaults::flush() {
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mutex_);
    retryFailedWriteLocked();
    seq = changeSeq_;
  }
  std::unique_lock lock(writeMutex_);
  if (doneSeq_ >= seq || std::this_thread::get_id() == writer_.get_id()) return lastWriteOk_;
  requestedSeq_ = std::max(requestedSeq_, seq);
  writeWake_.notify_all();
  written_.wait(lock, [&] { return doneSeq_ >= seq; });
  return lastWriteOk_;
}

void UserDefaults::flushAsync(std::function<void(bool)> done) {
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mutex_);
    retryFailedWriteLocked();
    seq = changeSeq_;
  }
  std::unique_lock lock(writeMutex_);
  if (writtenSeq_ >= seq) {
    const bool ok = lastWriteOk_;
    lock.unlock();
    if (done) done(ok);
    return;
  }
  requestedSeq_ = std::max(requestedSeq_, seq);
  if (done) done_.emplace_back(seq, std::move(done));
  writeWake_.notify_all();
}

std::uint64_t UserDefaults::writeCount() const {
  std::lock_guard lock(writeMutex_);
  return writes_;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  std::lock_guard lock(standardMutex());
  auto& slot = standardSlot();
  if (!slot) slot = std::make_shared<UserDefaults>(Paths::dataDirectory() / "defaults.json");
  return slot;
}

void UserDefaults::resetStandard() {
  std::shared_ptr<UserDefaults> old;
  {
    std::lock_guard lock(standardMutex());
    old.swap(standardSlot());
  }
  // Someone may still hold it; the next standard() reads the file, which must be whole.
  if (old) old->flush();
}

void UserDefaults::set(const std::string& key, Value value) {
  if (value.is_null() || value.is_discarded()) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard lock(mutex_);
  putLocked(key, std::move(value));
}

void UserDefaults::set(const std::string& key, Date date) {
  set(key, toValue(date));
}

void UserDefaults::set(const std::string& key, const Data& data) {
  set(key, toValue(data));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  eraseLocked(key);
}

void UserDefaults::update(const std::string& key,
                          const std::function<void(std::optional<Value>&)>& fn) {
  std::lock_guard lock(mutex_);
  // A value still in its file is read first (one whose file no longer reads is gone then).
  findLocked(key);
  auto it = store_.find(key);
  if (it == store_.end()) {
    std::optional<Value> current;
    fn(current);
    if (current && !current->is_null() && !current->is_discarded())
      putLocked(key, std::move(*current));
    return;
  }
  // In place: a large list (the records) is neither copied nor compared.
  std::optional<Value> current(std::move(mutableValue(it->second)));
  fn(current);
  if (!current || current->is_null() || current->is_discarded()) {
    store_.erase(it);
  } else {
    *it->second.value = std::move(*current);
  }
  changedLocked();
}

Value UserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& item : store_) keys.push_back(item.first);
  for (const auto& key : keys) findLocked(key);
  std::vector<const std::pair<const std::string, Entry>*> ordered;
  for (const auto& item : store_) ordered.push_back(&item);
  std::sort(ordered.begin(), ordered.end(),
            [](const auto* a, const auto* b) { return a->second.order < b->second.order; });
  Value all = Value::object();
  for (const auto* item : ordered) all[item->first] = *item->second.value;
  return all;
}

bool UserDefaults::lastWriteSucceeded() const {
  std::lock_guard lock(writeMutex_);
  return lastWriteOk_;
}

int UserDefaults::lastWriteError() const {
  std::lock_guard lock(writeMutex_);
  return lastWriteError_;
}

void UserDefaults::setBeforeRenameHookForTesting(std::function<bool()> hook) {
  std::lock_guard lock(writeMutex_);
  beforeRename_ = std::move(hook);
}

void UserDefaults::setWriteFailureHookForTesting(WriteFaultHook hook) {
  std::lock_guard lock(writeMutex_);
  fault_ = std::move(hook);
}

}  // namespace core
