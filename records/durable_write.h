#pragma once

#include <functional>
#include <optional>
#include <string>

namespace records {

// Why a change of the user's records did not reach the disk.
enum class WriteFailure {
  storageFull,  // no space (or quota) left
  notWritten,   // any other failure of the write
};

// What a screen tells the user when a save or a deletion could not be kept.
std::string saveFailureText(WriteFailure failure);
std::string deleteFailureText(WriteFailure failure);

// Makes `changes` (a record's append and its pending health write, say) reach the disk in one
// write of the standard store, and runs `then` on the main queue once they are there, with no
// failure: what follows a save (its result screen) never comes before the record is durable, yet
// the main thread never waits for the disk. `changes` may be empty when they were made in a
// transaction of their own.
//
// When the write fails, `undo` (if any) takes the changes back out of memory, in a transaction
// on the store's writer thread before any later write starts and before a flush waiting for this
// write returns: so no later write stores what the user was told is not saved, and the health
// queue, which writes only what is on disk, finds the record's entry gone. `then` is then told
// the failure.
void storeDurably(const std::function<void()>& changes, std::function<void()> undo,
                  std::function<void(std::optional<WriteFailure>)> then);

}  // namespace records
