/*
 * Deletes a record in steps that can be undone or resumed. start() moves the record from its list
 * into a journal entry, makes that durable, then asks the health store; finish() drops the entry
 * and, on a refusal, returns the record to its list. resumeUnfinished() picks up entries left by
 * an earlier run and sends them through the same carryOut(). removeStored() is the shorter path,
 * with neither journal nor health store. The entry's id ties the steps together, and the journal
 * holds the whole record because its list no longer does.
 */
#include "records/record_deletion.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "health/health_kit_manager.h"
#include "platform/core/dispatch_queue.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"
#include "platform/system/uuid.h"
#include "records/durable_write.h"
#include "records/record_cache.h"

namespace records {

namespace {

constexpr const char* kTag = "[RecordDeletions]";
constexpr const char* kIdKey = "id";
constexpr const char* kListKey = "list";
constexpr const char* kIndexKey = "index";
constexpr const char* kRecordKey = "record";
constexpr const char* kRecordIdKey = "qxs_record_id";

struct Entry {
  std::string id;
  std::string list;
  std::size_t index = 0;
  core::Value record;
};

// Yields an entry only when all four members are present with the expected types; the index must
// be held as an unsigned integer, as start() writes it. Anything else in the journal is passed
// over by finish() and resumeUnfinished() and stays where it is.
std::optional<Entry> entryFrom(const core::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const auto id = value.find(kIdKey);
  const auto list = value.find(kListKey);
  const auto index = value.find(kIndexKey);
  const auto record = value.find(kRecordKey);
  if (id == value.end() || !id->is_string() || list == value.end() || !list->is_string() ||
      index == value.end() || !index->is_number_unsigned() || record == value.end() ||
      !record->is_object())
    return std::nullopt;
  return Entry{id->get<std::string>(), list->get<std::string>(), index->get<std::size_t>(),
               *record};
}

// A record without a string id gives an empty string, which is then what the health store is asked
// with.
std::string recordIdOf(const core::Value& record) {
  const auto id = record.find(kRecordIdKey);
  return id != record.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// Puts a record taken out of `list` back at its place.
void putBack(const std::string& listKey, std::size_t index, core::Value record) {
  core::UserDefaults::standard()->update(listKey, [&](std::optional<core::Value>& list) {
    if (!list || !list->is_array()) list = core::Value::array();
    // The list may have become shorter since the record was taken out: index 5 in a list of 3
    // becomes 3, the end, where an insert is still valid.
    const std::size_t at = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
  });
}

// The entry leaves the journal; a refused deletion puts its record back at its place, in the
// same write.
void finish(const std::string& id, bool refused) {
  auto defaults = core::UserDefaults::standard();
  // The journal and the list change in one transaction, so a record is not left in both or in
  // neither. An id that is no longer in the journal ends the work before putBack(), so finishing
  // the same deletion twice cannot insert the record twice.
  defaults->transaction([&] {
    std::optional<Entry> finished;
    defaults->update(RecordDeletions::journalKey(), [&](std::optional<core::Value>& journal) {
      if (!journal || !journal->is_array()) return;
      for (auto it = journal->begin(); it != journal->end(); ++it) {
        auto entry = entryFrom(*it);
        if (!entry || entry->id != id) continue;
        finished = std::move(entry);
        journal->erase(it);
        break;
      }
      // The last entry takes the journal value with it, instead of leaving an empty array.
      if (journal->empty()) journal.reset();
    });
    if (!finished || !refused) return;
    putBack(finished->list, finished->index, std::move(finished->record));
  });
}

// Asks the health store and the local copy, then finishes the entry on the main queue. A refusal
// for want of space is told as such, as a deletion the settings could not take is.
void carryOut(const std::string& id, const std::string& recordID, RecordDeletions::Done done) {
  Tavrillon_HealthKitManager_QX::shared()->deleteRecord(
      recordID, [id, done = std::move(done)](const std::optional<Tavrillon_HealthFailure_QX>& f) {
        std::optional<std::string> error;
        std::optional<WriteFailure> full;
        // Full storage is tested first, so at most one of the two results is set; with both empty
        // the deletion went through.
        if (f && f->isStorageFull()) {
          full = WriteFailure::storageFull;
        } else if (f) {
          error = f->localizedDescription();
        }
        core::DispatchQueue::main()->async([id, error, full, done] {
          // Finishing comes before the callback, so a caller that reloads the list in `done`
          // already sees a refused record back in it.
          finish(id, error.has_value() || full.has_value());
          if (done) done(error, full);
        });
      });
}

}  // namespace

const std::string& RecordDeletions::journalKey() {
  static const std::string key = "Tavrillon.pendingDeletions";
  return key;
}

void RecordDeletions::start(const Tavrillon_MyModelProtocol& record,
                            Tavrillon_HealthResultType type, std::size_t occurrence, Done done) {
  auto defaults = core::UserDefaults::standard();
  RecordCache cache(defaults);
  // Each deletion gets an id of its own, since the record's id can be empty and could not tell two
  // entries apart.
  const std::string id = sys::makeUUIDString();
  std::optional<RecordCache::Taken> taken;
  // Taking the record out and journalling it form one transaction; apart, an interruption between
  // them could lose the record from both places.
  defaults->transaction([&] {
    taken = cache.take(record, type, occurrence);
    if (!taken) return;
    core::Value entry = core::Value::object();
    entry[kIdKey] = id;
    entry[kListKey] = taken->list;
    entry[kIndexKey] = static_cast<std::uint64_t>(taken->index);
    // Copied, not moved: the record's id is still read from `taken` further down.
    entry[kRecordKey] = taken->record;
    defaults->update(journalKey(), [&](std::optional<core::Value>& journal) {
      if (!journal || !journal->is_array()) journal = core::Value::array();
      journal->push_back(std::move(entry));
    });
  });
  // Nothing matched, so there is nothing to undo. The callback still runs, later and on the main
  // queue, with the same empty results as a completed deletion.
  if (!taken) {
    core::DispatchQueue::main()->async([done = std::move(done)] {
      if (done) done(std::nullopt, std::nullopt);
    });
    return;
  }
  // The health store is asked only once the journal is on disk: a kill before then keeps the
  // record in its list, a kill after it finds the entry at the next start. A journal that could
  // not be written is taken back as a refusal is, and nothing is asked.
  storeDurably(
      nullptr, [id] { finish(id, true); },
      [id, recordID = recordIdOf(taken->record),
       done = std::move(done)](std::optional<WriteFailure> failure) {
        if (!failure) {
          carryOut(id, recordID, done);
        } else if (done) {
          // The write failure travels in the second argument; the first is for the health store's
          // own error text, and it was not asked.
          done(std::nullopt, failure);
        }
      });
}

void RecordDeletions::removeStored(const Tavrillon_MyModelProtocol& record,
                                   Tavrillon_HealthResultType type, std::size_t occurrence,
                                   std::function<void(std::optional<WriteFailure>)> done) {
  std::optional<RecordCache::Taken> taken = RecordCache::standard().take(record, type, occurrence);
  if (!taken) {
    core::DispatchQueue::main()->async([done = std::move(done)] {
      if (done) done(std::nullopt);
    });
    return;
  }
  // The undo step holds copies of the list key, position and record, because it can run after this
  // call has returned.
  storeDurably(
      nullptr,
      [list = taken->list, index = taken->index, stored = taken->record] {
        putBack(list, index, stored);
      },
      std::move(done));
}

// Entries are copied out first and carried out after the read has ended, so the health store is
// not called from inside the store's callback. Each stays in the journal until finish() removes
// it, so a run cut short again is resumed at the next call.
void RecordDeletions::resumeUnfinished() {
  std::vector<Entry> entries;
  core::UserDefaults::standard()->readValue(journalKey(), [&](const core::Value* journal) {
    if (!journal || !journal->is_array()) return;
    for (const auto& element : *journal)
      if (auto entry = entryFrom(element)) entries.push_back(std::move(*entry));
  });
  for (const auto& entry : entries) {
    core::log(std::string(kTag) + " finishing the deletion of a record of " + entry.list);
    carryOut(entry.id, recordIdOf(entry.record),
             [list = entry.list](const std::optional<std::string>& error,
                                 std::optional<WriteFailure> full) {
               if (error || full)
                 core::log(std::string(kTag) + " the health store refused it (" +
                           (error ? *error : deleteFailureText(*full)) +
                           "); the record is back in " + list);
             });
  }
}

}  // namespace records
