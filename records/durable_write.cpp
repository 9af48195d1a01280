#include "records/durable_write.h"

#include <cerrno>
#include <utility>

#include "platform/core/dispatch_queue.h"
#include "platform/core/user_defaults.h"

namespace records {

namespace {

constexpr const char* kSaveFull = "Could not save: the phone's storage is full.";
constexpr const char* kSaveFailed = "Could not save: the phone's storage cannot be written.";
constexpr const char* kDeleteFull = "Could not delete: the phone's storage is full.";
constexpr const char* kDeleteFailed = "Could not delete: the phone's storage cannot be written.";

}  // namespace

std::string saveFailureText(WriteFailure failure) {
  return failure == WriteFailure::storageFull ? kSaveFull : kSaveFailed;
}

std::string deleteFailureText(WriteFailure failure) {
  return failure == WriteFailure::storageFull ? kDeleteFull : kDeleteFailed;
}

void storeDurably(const std::function<void()>& changes, std::function<void()> undo,
                  std::function<void(std::optional<WriteFailure>)> then) {
  auto defaults = core::UserDefaults::standard();
  if (changes) defaults->transaction(changes);
  std::weak_ptr<core::UserDefaults> weak = defaults;
  defaults->flushAsync([weak, undo = std::move(undo), then = std::move(then)](bool ok) {
    std::optional<WriteFailure> failure;
    if (!ok) {
      auto store = weak.lock();
      const int error = store ? store->lastWriteError() : 0;
      failure = error == ENOSPC || error == EDQUOT ? WriteFailure::storageFull
                                                   : WriteFailure::notWritten;
      if (store && undo) store->transaction(undo);
    }
    if (then) core::DispatchQueue::main()->async([then, failure] { then(failure); });
  });
}

}  // namespace records
