#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "basics/health_vocabulary.h"
#include "records/durable_write.h"
#include "records/my_model_protocol.h"

namespace records {

// Deletions of records that also live in the health store, journaled so that a kill at any point
// neither brings a deleted record back nor leaves it half gone.
//
// A deletion takes the record out of its list and records a pending deletion (holding the
// record's stored form and place) in one write of the standard defaults; once that write is on
// disk the health store and its local copy are asked to drop the record. The entry goes when
// they have answered. A refusal puts the record back where it was and is told to the caller, as
// the history list shows it; an entry left by a kill is carried on at the next start, where a
// refusal puts the record back without a word but a log line.
class RecordDeletions {
 public:
  // Told the health store's refusal, if any, or why the deletion could not be written: in the
  // settings (nothing was then asked of the health store) or, for want of space, in the health
  // store. The record is back at its place either way.
  using Done = std::function<void(const std::optional<std::string>& refusal,
                                  std::optional<WriteFailure> notWritten)>;
  // Main thread. `done` runs on the main queue; it runs at once, with neither, when the list
  // holds no such record. `occurrence` picks among records that match alike (see
  // RecordCache::deleteRecord).
  static void start(const Tavrillon_MyModelProtocol& record, Tavrillon_HealthResultType type,
                    std::size_t occurrence, Done done);
  // The deletion of a record that never reaches the health store (BMI): taken out of its list at
  // once, and put back when the write fails; `done` runs on the main queue once the write has
  // ended (at once when the list holds no such record).
  static void removeStored(const Tavrillon_MyModelProtocol& record,
                           Tavrillon_HealthResultType type, std::size_t occurrence,
                           std::function<void(std::optional<WriteFailure>)> done);
  // At launch: carries on every deletion the journal still holds.
  static void resumeUnfinished();

  // The user-defaults key of the journal.
  static const std::string& journalKey();
};

}  // namespace records
